#include "MeshBinaryStlReader.h"

#include <sys/stat.h>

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
  std::vector<unsigned char> block(kBlockTriangles * kTriangleBytes);
  float* position = mesh.positions.data();
  float* normal = mesh.normals.data();
  for (uint64_t done = 0; done < triangles;) {
    const size_t count = size_t(std::min<uint64_t>(kBlockTriangles, triangles - done));
    if (std::fread(block.data(), kTriangleBytes, count, file.get()) != count) {
      error = "the file could not be read to its end";
      return MeshStlRead::Failed;
    }
    for (size_t t = 0; t < count; ++t) {
      const unsigned char* record = block.data() + t * kTriangleBytes;
      const float facet[3] = {LittleFloat(record), LittleFloat(record + 4), LittleFloat(record + 8)};
      // Normals to compute, or facet colours: assimp's reader does those.
      if (!IsUsableNormal(facet) || (record[49] & 0x80) != 0) return MeshStlRead::NotMine;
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
