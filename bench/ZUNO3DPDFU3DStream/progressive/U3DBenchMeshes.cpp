/*
 * Supplies the benchmarks with indexed triangle meshes from a generated sphere, a binary STL file
 * or a U3D file, and can lay such a mesh out as an exact base mesh block for size comparisons. The
 * three sources fill the same structure: flat x, y, z arrays, three corner indices per face and a
 * single shading, number 0, used by each face. The STL loader appends to the mesh it is given, so
 * callers must pass an empty one. Normals have their own corner indices, which equal the position
 * indices unless a U3D file brings separate ones.
 */
#include "U3DBenchMeshes.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>
#include <vector>

#include "U3DBitWriter.h"
#include "U3DCodec.h"
#include "U3DContexts.h"

namespace u3dbench {

BenchMesh MakeSphere(uint32_t triangles) {
  BenchMesh b;
  b.declaration.name = "Sphere";
  b.declaration.shadings.resize(1);
  // The sphere has 4 * rings * (rings - 1) triangles. For 10000 wanted, rings = 50 + 1 = 51 and
  // segments = 102, which gives 10200 triangles and 2 + 50 * 102 = 5102 positions. Fewer than 4
  // wanted gives one ring and no faces.
  const uint32_t rings = static_cast<uint32_t>(std::sqrt(triangles / 4.0)) + 1;
  const uint32_t segments = 2 * rings;
  u3d::U3DMeshUnderConstruction& m = b.mesh;
  const double pi = 3.14159265358979323846;
  for (uint32_t r = 0; r <= rings; ++r) {
    const double theta = pi * r / rings;
    for (uint32_t s = 0; s < segments; ++s) {
      const double phi = 2 * pi * s / segments;
      const double n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
      for (int c = 0; c < 3; ++c) {
        m.positions.push_back(static_cast<float>(50 * n[c]));
        m.normals.push_back(static_cast<float>(n[c]));
      }
      // Each pole is stored once, not once per segment; the index lambda below counts on it.
      if (r == 0 || r == rings) break;
    }
  }
  auto index = [segments, rings](uint32_t r, uint32_t s) -> uint32_t {
    if (r == 0) return 0;
    if (r == rings) return 1 + (rings - 1) * segments;
    // Wrapping s closes the seam, as the last segment reuses the first position of its ring. With
    // 102 segments ring 1 starts at 1 and ring 2 at 103.
    return 1 + (r - 1) * segments + s % segments;
  };
  auto face = [&m](uint32_t a, uint32_t b2, uint32_t c) {
    m.faceShading.push_back(0);
    m.facePositions.insert(m.facePositions.end(), {a, b2, c});
    m.faceNormals.insert(m.faceNormals.end(), {a, b2, c});
  };
  for (uint32_t r = 0; r < rings; ++r) {
    for (uint32_t s = 0; s < segments; ++s) {
      const uint32_t a = index(r, s), bb = index(r + 1, s), c = index(r + 1, s + 1), d = index(r, s + 1);
      // At the top pole a and d are the same position, and at the bottom bb and c are, so the
      // triangle that would collapse there is left out.
      if (r != 0) face(a, bb, d);
      if (r != rings - 1) face(bb, c, d);
    }
  }
  return b;
}

bool LoadStl(const std::string& path, BenchMesh* out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 84) return false;
  uint32_t count;
  std::memcpy(&count, bytes.data() + 80, 4);
  // The size must match to the byte: 2 triangles need 84 + 100 = 184. The 64 bit factor keeps a
  // huge count from wrapping around to a plausible size.
  if (84 + 50ull * count != bytes.size()) return false;
  out->declaration.name = "Scan";
  out->declaration.shadings.resize(1);
  u3d::U3DMeshUnderConstruction& m = out->mesh;
  std::map<std::tuple<float, float, float>, uint32_t> welded;
  for (uint32_t t = 0; t < count; ++t) {
    // Skips the 12 bytes of the stored facet normal; normals are computed from the welded corners
    // instead.
    const char* record = bytes.data() + 84 + 50ull * t + 12;
    uint32_t corner[3];
    for (int c = 0; c < 3; ++c) {
      float p[3];
      std::memcpy(p, record + 12 * c, 12);
      auto key = std::make_tuple(p[0], p[1], p[2]);
      auto it = welded.find(key);
      if (it == welded.end()) {
        // The new index is the number of positions so far, so it has to be taken before the
        // coordinates are appended.
        it = welded.emplace(key, static_cast<uint32_t>(m.positions.size() / 3)).first;
        m.positions.insert(m.positions.end(), p, p + 3);
      }
      corner[c] = it->second;
    }
    // Triangles with corners welded together are dropped, so there may be fewer faces than
    // `count`, and positions no face uses.
    if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2]) continue;
    m.faceShading.push_back(0);
    m.facePositions.insert(m.facePositions.end(), corner, corner + 3);
  }
  // Area-weighted normals per position.
  std::vector<double> sum(m.positions.size(), 0.0);
  for (size_t f = 0; f < m.faceShading.size(); ++f) {
    const float* a = &m.positions[3 * m.facePositions[3 * f]];
    const float* b = &m.positions[3 * m.facePositions[3 * f + 1]];
    const float* c = &m.positions[3 * m.facePositions[3 * f + 2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product is left unnormalized: its length is twice the triangle's area, which gives
    // the weighting when summed.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) sum[3 * m.facePositions[3 * f + k] + j] += n[j];
  }
  m.normals.resize(m.positions.size());
  for (size_t p = 0; p < sum.size(); p += 3) {
    double l = std::sqrt(sum[p] * sum[p] + sum[p + 1] * sum[p + 1] + sum[p + 2] * sum[p + 2]);
    // A zero sum, from an unused position or faces that cancel out, becomes the normal (0, 0, 1)
    // instead of a division by zero.
    if (!(l > 0)) l = 1, sum[p + 2] = 1;
    for (int j = 0; j < 3; ++j) m.normals[p + j] = static_cast<float>(sum[p + j] / l);
  }
  m.faceNormals = m.facePositions;
  return true;
}

bool LoadU3D(const std::string& path, BenchMesh* out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  // A file that cannot be opened yields no bytes and is turned away here too.
  if (bytes.empty() || !U3DDecodeScene(bytes.data(), bytes.size(), scene, warnings, error) || scene.meshes.empty())
    return false;
  const ZUNOSceneMesh& mesh = scene.meshes[0];
  out->declaration.name = mesh.name.empty() ? "Mesh" : mesh.name;
  out->declaration.shadings.resize(1);
  u3d::U3DMeshUnderConstruction& m = out->mesh;
  m.positions = mesh.positions;
  m.facePositions = mesh.indices;
  m.faceShading.assign(mesh.TriangleCount(), 0);
  if (mesh.normals.empty()) {
    // Without normals faceNormals stays empty, and the declaration has to say so.
    out->declaration.attributes = u3d::kMeshExcludeNormals;
  } else {
    m.normals = mesh.normals;
    m.faceNormals = mesh.normalIndices.empty() ? mesh.indices : mesh.normalIndices;
  }
  return true;
}

std::vector<uint8_t> BaseMeshBlockData(const BenchMesh& b) {
  const u3d::U3DMeshUnderConstruction& m = b.mesh;
  u3d::U3DBitWriter w;
  const uint32_t positions = m.ResolutionNow(), normals = static_cast<uint32_t>(m.normals.size() / 3);
  w.WriteString(b.declaration.name);
  for (uint32_t v : {0u, m.FaceCount(), positions, normals, 0u, 0u, 0u}) w.WriteU32(v);
  for (float x : m.positions) w.WriteF32(x);
  for (float x : m.normals) w.WriteF32(x);
  for (uint32_t f = 0; f < m.FaceCount(); ++f) {
    w.WriteCompressedU32(u3d::kShadingIdContext, m.faceShading[f]);
    for (int c = 0; c < 3; ++c) {
      // The context depends on how many entries are indexed, so a reader needs the counts written
      // above before it can decode a face.
      w.WriteCompressedU32(u3d::IndexContext(positions), m.facePositions[3 * f + c]);
      if (normals > 0) w.WriteCompressedU32(u3d::IndexContext(normals), m.faceNormals[3 * f + c]);
    }
  }
  w.WriteU32(0);
  return w.Finish();
}

}  // namespace u3dbench
