#include "ZUNOSceneWeld.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
// Table slots are fetched this many entries ahead of their use.
constexpr size_t kLookAhead = 16;

template <size_t N>
struct Key {
  uint32_t words[N];
  bool operator==(const Key& other) const { return std::memcmp(words, other.words, sizeof(words)) == 0; }
};

template <size_t N>
Key<N> KeyAt(const float* data, size_t entry) {
  Key<N> key;
  std::memcpy(key.words, data + entry * N, sizeof(key.words));
  return key;
}

template <size_t N>
uint64_t Hash(const Key<N>& key) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (uint32_t word : key.words) h = (h ^ word) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 29);
}

// remap[i] is the new index of entry i of `data` (`count` entries of N
// floats): equal bytes share one index, numbered in the order of their first
// entry. Each entry is hashed once into an open table of first entries; an
// entry equal to the one before it (the corners of a facet normal) is not
// looked up at all. Returns the number of distinct entries.
template <size_t N>
size_t DistinctEntriesOf(const float* data, size_t count, uint32_t* remap) {
  size_t buckets = 16;
  while (buckets < count + count / 4) buckets *= 2;
  const size_t mask = buckets - 1;
  std::vector<uint32_t> table(buckets, kNoEntry);
  uint64_t ahead[kLookAhead];
  for (size_t i = 0; i < kLookAhead && i < count; ++i) ahead[i] = Hash(KeyAt<N>(data, i));
  uint32_t next = 0;
  for (size_t i = 0; i < count; ++i) {
    const Key<N> key = KeyAt<N>(data, i);
    size_t slot = ahead[i % kLookAhead] & mask;
    if (i + kLookAhead < count) {
      const uint64_t later = Hash(KeyAt<N>(data, i + kLookAhead));
      ahead[i % kLookAhead] = later;
#if defined(__GNUC__)
      __builtin_prefetch(&table[later & mask]);
#endif
    }
    if (i > 0 && key == KeyAt<N>(data, i - 1)) {
      remap[i] = remap[i - 1];
      continue;
    }
    for (;; slot = (slot + 1) & mask) {
      const uint32_t first = table[slot];
      if (first == kNoEntry) {
        table[slot] = static_cast<uint32_t>(i);
        remap[i] = next++;
        break;
      }
      if (KeyAt<N>(data, first) == key) {
        remap[i] = remap[first];
        break;
      }
    }
  }
  return next;
}

size_t DistinctEntries(const std::vector<float>& data, size_t components, std::vector<uint32_t>& remap) {
  const size_t count = data.size() / components;
  remap.assign(count, 0);
  if (count == 0) return 0;
  switch (components) {
    case 2:
      return DistinctEntriesOf<2>(data.data(), count, remap.data());
    case 3:
      return DistinctEntriesOf<3>(data.data(), count, remap.data());
    default:
      return DistinctEntriesOf<4>(data.data(), count, remap.data());
  }
}

// Keeps the distinct entries of `data`, in remap order. Entry i is the first
// of its value exactly when its new index is the count of firsts before it,
// so the firsts move down in place.
void Compact(std::vector<float>& data, size_t components, const std::vector<uint32_t>& remap, size_t distinct) {
  size_t next = 0;
  for (size_t i = 0; i < remap.size(); ++i) {
    if (remap[i] != next) continue;
    if (next != i) std::memmove(&data[next * components], &data[i * components], components * sizeof(float));
    ++next;
  }
  data.resize(distinct * components);
  data.shrink_to_fit();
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
