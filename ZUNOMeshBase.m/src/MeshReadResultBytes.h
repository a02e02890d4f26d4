#ifndef ZUNO_MESH_READ_RESULT_BYTES_H
#define ZUNO_MESH_READ_RESULT_BYTES_H

#include <string>
#include <vector>

#include "ZUNOScene.h"

// What a mesh read produced, as it travels from the reader process to the
// host: whether it worked, the scene's nodes, meshes and materials (the
// fields a mesh file fills), the warnings and the error text.
struct MeshReadResult {
  bool ok = false;
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
};

std::string MeshEncodeReadResult(const MeshReadResult& result);

// False when `bytes` is not a whole encoded result (a reader that died while
// writing) or holds an index outside its array (a mesh index beyond the
// positions, a per-corner attribute index beyond its values, a node's parent
// after it, a mesh, material or image that is not there); `out` is then
// unspecified.
bool MeshDecodeReadResult(const std::string& bytes, MeshReadResult& out);

#endif
