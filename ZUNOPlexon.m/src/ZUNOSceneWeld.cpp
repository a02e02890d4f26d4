#include "ZUNOSceneWeld.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#if defined(ZUNO_HAVE_MESHOPTIMIZER)
#include <meshoptimizer.h>
#endif

namespace {

// remap[i] is the new index of entry i of `data` (`count` entries of
// `components` floats): equal bytes share one index, numbered in the order
// of their first entry. Returns the number of distinct entries.
size_t DistinctEntries(const std::vector<float>& data, size_t components, std::vector<uint32_t>& remap) {
  const size_t count = data.size() / components;
  remap.assign(count, 0);
  if (count == 0) return 0;
#if defined(ZUNO_HAVE_MESHOPTIMIZER)
  return meshopt_generateVertexRemap(remap.data(), nullptr, count, data.data(), count, components * sizeof(float));
#else
  // Sorted by bytes (then by entry), each run of equal entries starts with
  // its first; numbering the runs' first entries in entry order gives the
  // same indices as the hash above.
  const size_t bytes = components * sizeof(float);
  const float* base = data.data();
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = std::memcmp(base + size_t(a) * components, base + size_t(b) * components, bytes);
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<uint32_t> first(count);
  for (size_t i = 0; i < count; ++i) {
    const bool sameAsBefore =
        i > 0 && std::memcmp(base + size_t(order[i]) * components, base + size_t(order[i - 1]) * components,
                             bytes) == 0;
    first[order[i]] = sameAsBefore ? first[order[i - 1]] : order[i];
  }
  uint32_t next = 0;
  for (size_t i = 0; i < count; ++i) remap[i] = first[i] == i ? next++ : remap[first[i]];
  return next;
#endif
}

// Keeps the distinct entries of `data` in place, in remap order.
void Compact(std::vector<float>& data, size_t components, const std::vector<uint32_t>& remap, size_t distinct) {
  std::vector<float> out(distinct * components);
  for (size_t i = 0; i < remap.size(); ++i) {
    std::memcpy(&out[size_t(remap[i]) * components], &data[i * components], components * sizeof(float));
  }
  data.swap(out);
}

bool AllBelow(const std::vector<uint32_t>& indices, size_t count) {
  return std::all_of(indices.begin(), indices.end(), [count](uint32_t i) { return i < count; });
}

// An attribute of `components` floats per entry, indexed per position (no
// index array of its own) or per corner: usable when its array and indices
// fit the mesh.
bool Fits(const std::vector<float>& values, const std::vector<uint32_t>& perCorner, size_t components,
          const ZUNOSceneMesh& mesh) {
  if (values.empty()) return perCorner.empty();
  if (values.size() % components != 0) return false;
  if (perCorner.empty()) return values.size() / components == mesh.PositionCount();
  return perCorner.size() == mesh.indices.size() && AllBelow(perCorner, values.size() / components);
}

// Gives the attribute per-corner indices of its distinct values.
void WeldAttribute(std::vector<float>& values, std::vector<uint32_t>& perCorner, size_t components,
                   const std::vector<uint32_t>& positionIndices) {
  if (values.empty()) return;
  if (perCorner.empty()) perCorner = positionIndices;
  std::vector<uint32_t> remap;
  const size_t distinct = DistinctEntries(values, components, remap);
  Compact(values, components, remap, distinct);
  for (uint32_t& index : perCorner) index = remap[index];
}

}  // namespace

void ZUNOSceneWeldMesh(ZUNOSceneMesh& mesh) {
  if (mesh.positions.size() % 3 != 0 || mesh.indices.size() % 3 != 0 ||
      !AllBelow(mesh.indices, mesh.PositionCount()) || !Fits(mesh.normals, mesh.normalIndices, 3, mesh) ||
      !Fits(mesh.colors, mesh.colorIndices, 4, mesh) || !Fits(mesh.texCoords, mesh.texCoordIndices, 2, mesh)) {
    return;
  }
  WeldAttribute(mesh.normals, mesh.normalIndices, 3, mesh.indices);
  WeldAttribute(mesh.colors, mesh.colorIndices, 4, mesh.indices);
  WeldAttribute(mesh.texCoords, mesh.texCoordIndices, 2, mesh.indices);
  std::vector<uint32_t> remap;
  const size_t distinct = DistinctEntries(mesh.positions, 3, remap);
  Compact(mesh.positions, 3, remap, distinct);
  for (uint32_t& index : mesh.indices) index = remap[index];
}

void ZUNOSceneWeld(ZUNOScene& scene) {
  for (ZUNOSceneMesh& mesh : scene.meshes) ZUNOSceneWeldMesh(mesh);
}
