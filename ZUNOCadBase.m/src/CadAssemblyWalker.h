#ifndef ZUNO_CAD_ASSEMBLY_WALKER_H
#define ZUNO_CAD_ASSEMBLY_WALKER_H

#include <cstdint>
#include <string>
#include <vector>

#include <TDF_Label.hxx>

#include "CadColors.h"
#include "CadXdeDocument.h"
#include "ZUNOScene.h"

// One distinct thing to mesh and show: a part shape seen with one default
// colour (what its faces without a colour of their own take). Instances of
// the same part with the same colour share one.
struct CadPartUse {
  TDF_Label label;        // the part's shape label
  std::string name;       // the part's name
  bool hasColor = false;
  CadColor color;
};

// The node tree of an XCAF document, without geometry.
struct CadAssemblyTree {
  std::vector<ZUNOSceneNode> nodes;        // parents before children; no meshes yet
  std::vector<CadPartUse> parts;           // distinct part uses
  std::vector<int32_t> nodePart;           // per node: index into parts, -1 when it shows none
  // Per node: whether the file named neither the instance nor its part, so
  // that the node took the name of what encloses it (how STEP files hold a
  // product's own shape).
  std::vector<bool> nameFromParent;
  std::vector<std::string> skipped;        // names of what could not be placed (cycles, depth)
};

// Makes one node per free shape, per assembly instance and per part
// instance, with the instance placements as transforms (column-major,
// model units) and the instance names (the part's name where an instance
// has none). A part's default colour is the instance's colour, else the
// part's own, else that of the nearest enclosing instance or assembly.
CadAssemblyTree CadWalkAssembly(const CadXdeDocument& document);

#endif
