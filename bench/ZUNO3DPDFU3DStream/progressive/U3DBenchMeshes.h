#ifndef ZUNO_BENCH_U3D_BENCH_MESHES_H
#define ZUNO_BENCH_U3D_BENCH_MESHES_H

#include <cstdint>
#include <string>

#include "U3DMeshDeclaration.h"

namespace u3dbench {

struct BenchMesh {
  u3d::U3DMeshDeclaration declaration;
  u3d::U3DMeshUnderConstruction mesh;
};

// A UV sphere of radius 50 with about `triangles` triangles and per position normals.
BenchMesh MakeSphere(uint32_t triangles);

// A binary STL file welded into an indexed mesh (equal positions merged)
// with area-weighted normals per position. False when the file is not a
// binary STL.
bool LoadStl(const std::string& path, BenchMesh* out);

// The first mesh of a U3D file, through the scene decoder. False when the
// file cannot be decoded.
bool LoadU3D(const std::string& path, BenchMesh* out);

// The data of the exact base mesh block a writer without progressive
// blocks would produce (raw positions and normals, indexed faces).
std::vector<uint8_t> BaseMeshBlockData(const BenchMesh& mesh);

}  // namespace u3dbench

#endif
