#include "ZUNOScene.h"

#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace {

void SetIdentity(double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

using Box = ZUNOSceneBox;

// Adds the corners of every triangle of `mesh` that only uses valid indices;
// returns whether any triangle was added. A position that several corners
// share is transformed once: the box is the same.
bool AddMesh(const ZUNOSceneMesh& mesh, const double world[16], Box& box) {
  const size_t positionCount = mesh.PositionCount();
  std::vector<bool> used(positionCount, false);
  bool added = false;
  const size_t corners = mesh.TriangleCount() * 3;
  for (size_t c = 0; c < corners; ++c) {
    const uint32_t index = mesh.indices[c];
    if (index >= positionCount) continue;
    used[index] = true;
    added = true;
  }
  for (size_t p = 0; p < positionCount; ++p) {
    if (!used[p]) continue;
    double w[3];
    ZUNOSceneTransformPoint(world, &mesh.positions[p * 3], w);
    box.Add(w);
  }
  return added;
}

}  // namespace

void ZUNOSceneWorldTransform(const ZUNOScene& scene, int32_t index, double out[16]) {
  ZUNOSceneNodeWorldTransform(scene.nodes, index, out);
}

bool ZUNOSceneWorldBox(const ZUNOScene& scene, double min[3], double max[3]) {
  if (scene.meshes.empty() && scene.hasMeasuredBox) {
    for (int i = 0; i < 3; ++i) {
      min[i] = scene.measuredMin[i];
      max[i] = scene.measuredMax[i];
    }
    return true;
  }
  Box box;
  bool anyShown = false;
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    const ZUNOSceneNode& node = scene.nodes[n];
    if (node.meshes.empty()) continue;
    double world[16];
    ZUNOSceneWorldTransform(scene, int32_t(n), world);
    for (uint32_t m : node.meshes) {
      if (m >= scene.meshes.size()) continue;
      anyShown = true;
      AddMesh(scene.meshes[m], world, box);
    }
  }
  if (!anyShown) {
    double identity[16];
    SetIdentity(identity);
    for (const ZUNOSceneMesh& mesh : scene.meshes) AddMesh(mesh, identity, box);
  }
  if (box.empty) return false;
  for (int i = 0; i < 3; ++i) {
    min[i] = box.min[i];
    max[i] = box.max[i];
  }
  return true;
}

void ZUNOSceneAddTopNodeForFreeParts(ZUNOScene& scene, const std::string& name) {
  std::vector<bool> shown(scene.meshes.size(), false);
  for (const ZUNOSceneNode& node : scene.nodes) {
    for (uint32_t m : node.meshes) {
      if (m < shown.size()) shown[m] = true;
    }
  }
  ZUNOSceneNode top;
  for (size_t m = 0; m < shown.size(); ++m) {
    if (!shown[m]) top.meshes.push_back(static_cast<uint32_t>(m));
  }
  if (top.meshes.empty()) return;
  top.name = name;
  // A root may go last: only children must come after their parents.
  scene.nodes.push_back(std::move(top));
}

void ZUNOSceneMakeNodeNamesUnique(ZUNOScene& scene) {
  std::set<std::string> taken;
  for (const ZUNOSceneNode& node : scene.nodes) taken.insert(node.name);
  std::map<std::string, size_t> uses;
  for (ZUNOSceneNode& node : scene.nodes) {
    size_t& count = uses[node.name];
    if (++count == 1) continue;
    std::string unique;
    do {
      unique = node.name + " (" + std::to_string(count++) + ")";
    } while (taken.count(unique) != 0);
    --count;
    taken.insert(unique);
    node.name = unique;
  }
}

namespace {

// The attribute index of corner `c`: its own index array when that is per
// corner, else the position index; UINT32_MAX when the attribute is absent or
// the index points outside its array.
uint32_t CornerIndex(const std::vector<uint32_t>& perCorner, const std::vector<uint32_t>& indices, size_t c,
                     size_t count) {
  if (count == 0) return std::numeric_limits<uint32_t>::max();
  const uint32_t i = perCorner.size() == indices.size() ? perCorner[c] : indices[c];
  return i < count ? i : std::numeric_limits<uint32_t>::max();
}

template <size_t N>
void Append(std::vector<float>& to, const std::vector<float>& from, uint32_t index) {
  if (index == std::numeric_limits<uint32_t>::max()) {
    for (size_t k = 0; k < N; ++k) to.push_back(0.0f);
    return;
  }
  for (size_t k = 0; k < N; ++k) to.push_back(from[size_t(index) * N + k]);
}

}  // namespace

ZUNOSceneMesh ZUNOSceneUnifyVertices(const ZUNOSceneMesh& mesh) {
  ZUNOSceneMesh out;
  out.name = mesh.name;
  out.material = mesh.material;

  const size_t positionCount = mesh.PositionCount();
  const size_t normalCount = mesh.normals.size() / 3;
  const size_t colorCount = mesh.colors.size() / 4;
  const size_t texCount = mesh.texCoords.size() / 2;
  const bool hasNormals = normalCount > 0;
  const bool hasColors = colorCount > 0;
  const bool hasTex = texCount > 0;

  using Key = std::array<uint32_t, 4>;
  std::map<Key, uint32_t> seen;
  const size_t corners = mesh.TriangleCount() * 3;
  out.indices.reserve(corners);

  for (size_t t = 0; t < corners; t += 3) {
    Key keys[3];
    bool valid = true;
    for (size_t k = 0; k < 3; ++k) {
      const size_t c = t + k;
      const uint32_t p = mesh.indices[c];
      if (p >= positionCount) valid = false;
      keys[k] = {p, CornerIndex(mesh.normalIndices, mesh.indices, c, normalCount),
                 CornerIndex(mesh.colorIndices, mesh.indices, c, colorCount),
                 CornerIndex(mesh.texCoordIndices, mesh.indices, c, texCount)};
    }
    if (!valid) continue;  // a triangle pointing outside the positions is dropped
    for (const Key& key : keys) {
      auto found = seen.find(key);
      if (found == seen.end()) {
        const uint32_t next = uint32_t(out.positions.size() / 3);
        found = seen.emplace(key, next).first;
        Append<3>(out.positions, mesh.positions, key[0]);
        if (hasNormals) Append<3>(out.normals, mesh.normals, key[1]);
        if (hasColors) Append<4>(out.colors, mesh.colors, key[2]);
        if (hasTex) Append<2>(out.texCoords, mesh.texCoords, key[3]);
      }
      out.indices.push_back(found->second);
    }
  }
  return out;
}

const ZUNOSceneImage* ZUNOSceneBaseColorImage(const ZUNOScene& scene, int32_t material) {
  if (material < 0 || size_t(material) >= scene.materials.size()) return nullptr;
  const int32_t image = scene.materials[size_t(material)].baseColorTexture.image;
  if (image < 0 || size_t(image) >= scene.images.size()) return nullptr;
  return &scene.images[size_t(image)];
}
