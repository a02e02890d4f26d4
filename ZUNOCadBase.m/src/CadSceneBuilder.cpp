#include "CadSceneBuilder.h"

#include <algorithm>
#include <chrono>
#include <map>

#include <BRep_Builder.hxx>
#include <TDF_LabelSequence.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Compound.hxx>

#include "CadAssemblyWalker.h"
#include "CadFailureGuard.h"
#include "CadLabelText.h"
#include "CadPartTriangles.h"
#include "CadShapeMesher.h"
#include "CadTerminalProgress.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every free shape, placed: what the model's size is measured on.
TopoDS_Compound FreeShapes(const CadXdeDocument& document) {
  TDF_LabelSequence roots;
  document.Shapes()->GetFreeShapes(roots);
  TopoDS_Compound all;
  BRep_Builder builder;
  builder.MakeCompound(all);
  for (Standard_Integer i = 1; i <= roots.Length(); ++i) {
    const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(roots.Value(i));
    if (!shape.IsNull()) builder.Add(all, shape);
  }
  return all;
}

// Materials by colour, made on first use.
class MaterialTable {
 public:
  explicit MaterialTable(ZUNOScene& scene) : scene_(scene) {}

  int32_t For(bool hasColor, const CadColor& color) {
    const unsigned long long key = hasColor ? color.Key() + 1ull : 0ull;
    const auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    ZUNOSceneMaterial material;
    if (hasColor) {
      material.name = "Colour " + color.Hex();
      for (int i = 0; i < 3; ++i) {
        material.diffuse[i] = color.rgba[i];
        material.ambient[i] = 0.2f * color.rgba[i];
      }
      material.opacity = color.rgba[3];
    } else {
      material.name = "Default";
      for (float& channel : material.ambient) channel = 0.16f;
    }
    material.specular[0] = material.specular[1] = material.specular[2] = 0.2f;
    material.shininess = 0.2f;
    scene_.materials.push_back(material);
    const int32_t index = static_cast<int32_t>(scene_.materials.size() - 1);
    index_.emplace(key, index);
    return index;
  }

 private:
  ZUNOScene& scene_;
  std::map<unsigned long long, int32_t> index_;
};

bool IsEmpty(const TopoDS_Shape& shape) {
  return !TopExp_Explorer(shape, TopAbs_VERTEX).More();
}

std::string PartLabelText(const CadPartUse& part) {
  return part.name.empty() ? std::string("unnamed part") : part.name;
}

bool MeshDistinctShapes(const CadAssemblyTree& tree, double deflection, const CadSceneOptions& options,
                        std::string& error) {
  std::vector<TopoDS_Shape> shapes;
  std::map<std::string, bool> seen;
  for (const CadPartUse& part : tree.parts) {
    // A part seen with several colours is still one shape to mesh.
    if (!seen.emplace(CadLabelEntry(part.label), true).second) continue;
    const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(part.label);
    if (!shape.IsNull()) shapes.push_back(shape);
  }
  CadTerminalProgress progress(options.progress, options.progressLabel);
  return CadMeshShapes(shapes, deflection, options.mesh.angularDeflection, &progress, error);
}

// Per part use: the mesh indices it shows, and whether it has anything to
// show at all (shapes without faces, such as axes and sketches, do not).
struct PartMeshes {
  std::vector<uint32_t> meshes;
  bool hasFaces = true;
};

// Fills the scene's meshes from the triangulated parts.
std::vector<PartMeshes> ConvertParts(const CadXdeDocument& document, const CadAssemblyTree& tree,
                                                ZUNOScene& scene, CadSceneReport& report) {
  MaterialTable materials(scene);
  std::vector<PartMeshes> partMeshes(tree.parts.size());
  for (size_t p = 0; p < tree.parts.size(); ++p) {
    const CadPartUse& part = tree.parts[p];
    const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(part.label);
    if (shape.IsNull()) {
      report.failed.push_back(PartLabelText(part) + " (no shape)");
      continue;
    }
    CadFaceColors faceColors;
    faceColors.Collect(document.Shapes(), document.Colors(), part.label);
    CadPartTriangles triangles = CadCollectPartTriangles(shape, faceColors);
    if (triangles.groups.empty()) {
      partMeshes[p].hasFaces = triangles.faces > 0;
      if (triangles.faces > 0) {
        report.failed.push_back(PartLabelText(part) + " (could not be meshed)");
      } else if (IsEmpty(shape)) {
        // Not even a point: the reader dropped what the file had for it.
        report.failed.push_back(PartLabelText(part) + " (could not be read)");
      }
      continue;
    }
    if (triangles.facesWithoutTriangles > 0) {
      report.failed.push_back(PartLabelText(part) + " (" + std::to_string(triangles.facesWithoutTriangles) + " of " +
                              std::to_string(triangles.faces) + " faces could not be meshed)");
    }
    for (CadTriangleGroup& group : triangles.groups) {
      group.mesh.name = part.name;
      group.mesh.material =
          group.hasColor ? materials.For(true, group.color) : materials.For(part.hasColor, part.color);
      scene.meshes.push_back(std::move(group.mesh));
      partMeshes[p].meshes.push_back(static_cast<uint32_t>(scene.meshes.size() - 1));
    }
    ++report.distinctParts;
  }
  return partMeshes;
}

// Moves the nodes into the scene with the meshes they show, leaving out
// leaves whose part has no faces. Part nodes are leaves, so dropping them
// only renumbers the nodes after them. A leaf named after what encloses it
// (the file named neither it nor its shape) that is the only thing left
// under an instance is that instance's shape: the instance shows its meshes
// itself, one tree entry rather than two of one name.
void PlaceParts(CadAssemblyTree& tree, const std::vector<PartMeshes>& partMeshes, ZUNOScene& scene,
                CadSceneReport& report) {
  const size_t count = tree.nodes.size();
  std::vector<bool> kept(count, false);
  std::vector<size_t> keptChildren(count, 0);
  for (size_t n = 0; n < count; ++n) {
    const int32_t part = tree.nodePart[n];
    kept[n] = part < 0 || partMeshes[static_cast<size_t>(part)].hasFaces;
    const int32_t parent = tree.nodes[n].parent;
    if (kept[n] && parent >= 0) ++keptChildren[static_cast<size_t>(parent)];
  }
  std::vector<int32_t> newIndex(count, -1);
  for (size_t n = 0; n < count; ++n) {
    if (!kept[n]) continue;
    const int32_t part = tree.nodePart[n];
    ZUNOSceneNode node = std::move(tree.nodes[n]);
    if (part >= 0) node.meshes = partMeshes[static_cast<size_t>(part)].meshes;
    const int32_t parent = node.parent;
    const bool foldIntoParent = part >= 0 && tree.nameFromParent[n] && parent >= 0 &&
                                keptChildren[static_cast<size_t>(parent)] == 1 &&
                                tree.nodePart[static_cast<size_t>(parent)] < 0 &&
                                newIndex[static_cast<size_t>(parent)] >= 0;
    if (foldIntoParent) {
      ZUNOSceneNode& instance = scene.nodes[static_cast<size_t>(newIndex[static_cast<size_t>(parent)])];
      double placed[16];
      ZUNOSceneMultiplyTransforms(instance.transform, node.transform, placed);
      std::copy(placed, placed + 16, instance.transform);
      instance.meshes = std::move(node.meshes);
      if (!instance.meshes.empty()) ++report.instances;
      newIndex[n] = newIndex[static_cast<size_t>(parent)];
      continue;
    }
    if (parent >= 0) node.parent = newIndex[static_cast<size_t>(parent)];
    if (!node.meshes.empty()) ++report.instances;
    newIndex[n] = static_cast<int32_t>(scene.nodes.size());
    scene.nodes.push_back(std::move(node));
  }
}

bool Build(const CadXdeDocument& document, const CadSceneOptions& options, ZUNOScene& scene, CadSceneReport& report,
           std::string& error) {
  CadAssemblyTree tree = CadWalkAssembly(document);
  report.failed.insert(report.failed.end(), tree.skipped.begin(), tree.skipped.end());
  if (tree.parts.empty()) {
    error = "the file holds no parts";
    return false;
  }

  const auto meshStart = std::chrono::steady_clock::now();
  report.deflection = CadAbsoluteDeflection(CadQuickBox(FreeShapes(document)), options.mesh.relativeDeflection);
  if (!(report.deflection > 0.0)) {
    error = "no shape of the file could be read (" + std::to_string(tree.parts.size()) + " part(s) left empty)";
    return false;
  }
  if (!MeshDistinctShapes(tree, report.deflection, options, error)) return false;
  report.meshSeconds = SecondsSince(meshStart);

  const auto convertStart = std::chrono::steady_clock::now();
  const std::vector<PartMeshes> partMeshes = ConvertParts(document, tree, scene, report);
  if (scene.meshes.empty()) {
    error = "no part could be meshed";
    return false;
  }
  PlaceParts(tree, partMeshes, scene, report);
  report.convertSeconds = SecondsSince(convertStart);
  return true;
}

}  // namespace

bool CadBuildScene(const CadXdeDocument& document, const CadSceneOptions& options, ZUNOScene& scene,
                   CadSceneReport& report, std::string& error) {
  if (!document.Valid()) {
    error = "no CAD document";
    return false;
  }
  CadPrepareOcct();
  ZUNOScene built;
  if (!CadGuarded([&] { return Build(document, options, built, report, error); }, error)) return false;
  scene = std::move(built);
  return true;
}
