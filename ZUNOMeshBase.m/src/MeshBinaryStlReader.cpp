#include "MeshBinaryStlReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "MeshCoordinateCheck.h"
#include "MeshFileContent.h"
#include "MeshResourceFile.h"

namespace {

constexpr size_t kHeaderBytes = 84;
constexpr size_t kTriangleBytes = 50;
// Triangles read per block: 3.2 MB at a time.
constexpr size_t kBlockTriangles = 65536;

// Materialise's colour header ("COLOR=") and facet colours (bit 15 of the
// attribute) give vertex colours, which assimp's reader handles.
bool HeaderNamesColours(const char* header) {
  static const char kColour[] = "COLOR=";
  for (size_t i = 0; i + 6 <= 80; ++i) {
    if (std::memcmp(header + i, kColour, 6) == 0) return true;
  }
  return false;
}

float LittleFloat(const unsigned char* bytes) {
  uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool IsUsableNormal(const float n[3]) {
  return std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]) && n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > 0;
}

// Creases sharper than this keep separate normals when normals are computed
// (as for every other file, through assimp).
constexpr float kSmoothingAngleDegrees = 80.0f;
// Corners sharing one position beyond this many (a degenerate or hostile
// file) keep their facet's own normal instead of being weighed pairwise.
constexpr size_t kMostCornersWeighed = 64;

void FacetNormal(const float* p, float out[3]) {
  const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
  const float v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
  out[0] = u[1] * v[2] - u[2] * v[1];
  out[1] = u[2] * v[0] - u[0] * v[2];
  out[2] = u[0] * v[1] - u[1] * v[0];
  const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (length > 0) {
    for (int i = 0; i < 3; ++i) out[i] /= length;
  }
}

// Normals for a file that gives none: each corner gets the sum of the facet
// normals of the corners at exactly its position whose facets lie within the
// smoothing angle of its own, made unit length.
void ComputeSmoothNormals(ZUNOSceneMesh& mesh) {
  const size_t corners = mesh.PositionCount();
  std::vector<float> facets(corners);  // three per triangle: x y z
  for (size_t t = 0; t < corners / 3; ++t) FacetNormal(&mesh.positions[9 * t], &facets[3 * t]);
  std::vector<uint32_t> order(corners);
  for (size_t i = 0; i < corners; ++i) order[i] = uint32_t(i);
  const float* p = mesh.positions.data();
  const auto less = [p](uint32_t a, uint32_t b) {
    return std::lexicographical_compare(p + 3 * a, p + 3 * a + 3, p + 3 * b, p + 3 * b + 3);
  };
  std::sort(order.begin(), order.end(), less);
  const float limit = std::cos(kSmoothingAngleDegrees * 3.14159265358979f / 180.0f);
  for (size_t start = 0; start < corners;) {
    size_t end = start + 1;
    while (end < corners && !less(order[start], order[end])) ++end;
    for (size_t i = start; i < end; ++i) {
      const float* own = &facets[3 * (order[i] / 3)];
      float sum[3] = {own[0], own[1], own[2]};
      if (end - start <= kMostCornersWeighed) {
        sum[0] = sum[1] = sum[2] = 0;
        for (size_t j = start; j < end; ++j) {
          const float* other = &facets[3 * (order[j] / 3)];
          if (own[0] * other[0] + own[1] * other[1] + own[2] * other[2] < limit) continue;
          for (int k = 0; k < 3; ++k) sum[k] += other[k];
        }
      }
      const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      for (int k = 0; k < 3; ++k) mesh.normals[3 * size_t(order[i]) + size_t(k)] = length > 0 ? sum[k] / length : 0;
    }
    start = end;
  }
}

// assimp's default material of an STL file without colours.
ZUNOSceneMaterial DefaultStlMaterial() {
  ZUNOSceneMaterial material;
  material.name = "DefaultMaterial";
  for (int i = 0; i < 3; ++i) {
    material.diffuse[i] = 1.0f;
    material.specular[i] = 1.0f;
    material.ambient[i] = 0.05f;
  }
  return material;
}

}  // namespace

MeshStlRead MeshReadBinaryStl(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                              std::string& error) {
  MeshResourceFileHandle file = MeshOpenModelFile(path, error);
  if (file == nullptr) return MeshStlRead::Failed;
  struct stat status;
  if (::fstat(::fileno(file.get()), &status) != 0) return MeshStlRead::NotMine;
  const uint64_t size = uint64_t(status.st_size);
  std::string head(kHeaderBytes, '\0');
  if (size < kHeaderBytes || std::fread(&head[0], 1, kHeaderBytes, file.get()) != kHeaderBytes) {
    return MeshStlRead::NotMine;
  }
  if (MeshStlLooksAscii(head, size) || HeaderNamesColours(head.data())) return MeshStlRead::NotMine;
  const unsigned char* countBytes = reinterpret_cast<const unsigned char*>(head.data()) + 80;
  const uint64_t triangles = uint64_t(countBytes[0]) | uint64_t(countBytes[1]) << 8 | uint64_t(countBytes[2]) << 16 |
                             uint64_t(countBytes[3]) << 24;
  // MeshCheckInput refused files too short for their count; a file without
  // triangles is left to the reader that says so.
  if (triangles == 0 || kHeaderBytes + kTriangleBytes * triangles > size) return MeshStlRead::NotMine;

  ZUNOSceneMesh mesh;
  mesh.positions.resize(size_t(triangles) * 9);
  mesh.normals.resize(size_t(triangles) * 9);
  mesh.indices.resize(size_t(triangles) * 3);
  // No more room than the file's triangles need: a small file's block is not
  // the 3 MiB a large one reads through.
  std::vector<unsigned char> block(size_t(std::min<uint64_t>(kBlockTriangles, triangles)) * kTriangleBytes);
  float* position = mesh.positions.data();
  float* normal = mesh.normals.data();
  bool normalsUsable = true;
  for (uint64_t done = 0; done < triangles;) {
    const size_t count = size_t(std::min<uint64_t>(kBlockTriangles, triangles - done));
    if (std::fread(block.data(), kTriangleBytes, count, file.get()) != count) {
      error = "the file could not be read to its end";
      return MeshStlRead::Failed;
    }
    for (size_t t = 0; t < count; ++t) {
      const unsigned char* record = block.data() + t * kTriangleBytes;
      const float facet[3] = {LittleFloat(record), LittleFloat(record + 4), LittleFloat(record + 8)};
      // Facet colours: assimp's reader does those.
      if ((record[49] & 0x80) != 0) return MeshStlRead::NotMine;
      normalsUsable = normalsUsable && IsUsableNormal(facet);
      for (int corner = 0; corner < 3; ++corner) {
        for (int axis = 0; axis < 3; ++axis) {
          *position++ = LittleFloat(record + 12 + 12 * corner + 4 * axis);
          *normal++ = facet[axis];
        }
      }
    }
    done += count;
  }
  for (size_t i = 0; i < mesh.indices.size(); ++i) mesh.indices[i] = uint32_t(i);
  if (!MeshCheckCoordinates(mesh.positions.data(), mesh.PositionCount(), "1", error)) return MeshStlRead::Failed;
  // Many writers leave every facet normal at zero: one that cannot shade
  // anything has all of them computed, as for files without normals.
  if (!normalsUsable) ComputeSmoothNormals(mesh);
  mesh.material = 0;

  out = ZUNOScene();
  out.materials.push_back(DefaultStlMaterial());
  out.meshes.push_back(std::move(mesh));
  ZUNOSceneNode root;
  root.name = options.fileStem;
  ZUNOSceneNode part;
  part.name = options.fileStem + " 1";
  part.parent = 0;
  part.meshes = {0};
  out.nodes = {root, part};
  return MeshStlRead::Read;
}
