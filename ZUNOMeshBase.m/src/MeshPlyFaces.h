#ifndef ZUNO_MESH_PLY_FACES_H
#define ZUNO_MESH_PLY_FACES_H

#include <cstdint>
#include <string>
#include <vector>

// What a PLY file says about its faces, read from the file itself: assimp's
// reader keeps a single triangle of a `tristrips` element, and the counts let
// the caller tell whether every face arrived.
struct MeshPlyFaces {
  uint64_t vertexCount = 0;         // entries of the `vertex` element
  // n - 2 per face of n >= 3 corners, plus the strips' triangles.
  uint64_t declaredTriangles = 0;
  bool hasStrips = false;
  // Only when the file has strips: every face of the `face` element and then
  // every strip triangle, in file order, as `faceSizes` corner counts over
  // the `corners` list.
  std::vector<uint32_t> faceSizes;
  std::vector<uint32_t> corners;
};

// Reads the header and the face and strip elements of the PLY file at `path`
// (ASCII or binary of either byte order). Strips restart at index -1; the
// triangles of a strip alternate their winding, and a triangle with a
// repeated corner (how strips join) is no triangle. False with `error` when
// the file cannot be read that far; the caller then has no counts.
bool MeshReadPlyFaces(const std::string& path, MeshPlyFaces& out, std::string& error);

#endif
