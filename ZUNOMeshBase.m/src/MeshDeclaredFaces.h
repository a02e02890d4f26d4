#ifndef ZUNO_MESH_DECLARED_FACES_H
#define ZUNO_MESH_DECLARED_FACES_H

#include <cstdint>
#include <string>
#include <vector>

#include "MeshPlyFaces.h"
#include "ZUNOScene.h"

struct aiScene;

// What a mesh file states about its faces, counted as triangles (n - 2 per
// polygon of n corners), where the format states it: a binary STL's count, a
// PLY's face and strip elements, an OBJ's faces.
struct MeshDeclaredFaces {
  bool known = false;
  uint64_t triangles = 0;
  MeshPlyFaces ply;   // for PLY files: their faces, kept when they hold strips
};

// Reads what the file at `path` (of `extension`) declares. Formats that state
// nothing, and files whose statement cannot be read, leave `known` false.
MeshDeclaredFaces MeshReadDeclaredFaces(const std::string& path, const std::string& extension);

// assimp keeps a single triangle of a PLY's strips: gives its one mesh the
// faces the file holds instead (before triangulation). Does nothing when the
// file has no strips; false with `error` when the faces do not fit the mesh.
bool MeshPutPlyFaces(aiScene& scene, const MeshPlyFaces& ply, std::string& error);

// Compares the triangles that reached `scene` with what the file declares: a
// warning with both numbers when triangles were lost; false with `error`
// when nothing of a file that declares triangles arrived.
bool MeshCheckArrivedFaces(const MeshDeclaredFaces& declared, const ZUNOScene& scene,
                           std::vector<std::string>& warnings, std::string& error);

#endif
