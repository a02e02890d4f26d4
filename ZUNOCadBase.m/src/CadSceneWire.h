#ifndef ZUNO_CAD_SCENE_WIRE_H
#define ZUNO_CAD_SCENE_WIRE_H

#include <string>
#include <vector>

#include "ZUNOScene.h"

// The outcome of reading a CAD file, as bytes: how the reader process hands
// its result to the host process. Either a scene with the names of what was
// left out, or an error. Host-endian (both ends are the same program).
struct CadReadOutcome {
  bool ok = false;
  std::string error;                 // when not ok: one line, without the path
  // What the CAD reader fills and what travels: nodes, meshes (name,
  // positions, normals per position, indices, material) and materials.
  ZUNOScene scene;
  std::vector<std::string> leftOut;  // names of the shapes that could not be converted
  std::vector<std::string> damage;   // what was found damaged in the file, one line each
};

std::string CadEncodeOutcome(const CadReadOutcome& outcome);

// Reads what CadEncodeOutcome wrote. False for bytes that are cut short or
// do not hold a well-formed outcome (every count is checked against what is
// left, every index against its array).
bool CadDecodeOutcome(const std::string& bytes, CadReadOutcome& outcome);

#endif
