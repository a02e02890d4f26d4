// Welding a mesh's positions and attributes: what each corner shows stays
// bit for bit, only the indexing changes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <random>

#include "ZUNOSceneWeld.h"

namespace {

// The values every corner shows, attribute by attribute, as raw bits.
std::vector<uint32_t> CornerBits(const ZUNOSceneMesh& mesh) {
  std::vector<uint32_t> bits;
  auto add = [&](const std::vector<float>& values, const std::vector<uint32_t>& perCorner, size_t n, size_t c) {
    if (values.empty()) return;
    const uint32_t index = perCorner.empty() ? mesh.indices[c] : perCorner[c];
    for (size_t k = 0; k < n; ++k) {
      uint32_t b;
      std::memcpy(&b, &values[size_t(index) * n + k], 4);
      bits.push_back(b);
    }
  };
  for (size_t c = 0; c < mesh.indices.size(); ++c) {
    add(mesh.positions, {}, 3, c);
    add(mesh.normals, mesh.normalIndices, 3, c);
    add(mesh.colors, mesh.colorIndices, 4, c);
    add(mesh.texCoords, mesh.texCoordIndices, 2, c);
  }
  return bits;
}

// Two triangles of a square as an STL lists them: a position per corner,
// each with its facet's normal.
ZUNOSceneMesh Soup() {
  ZUNOSceneMesh mesh;
  mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
  mesh.indices = {0, 1, 2, 3, 4, 5};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
  return mesh;
}

TEST(SceneWeld, SharesPositionsAndValuesKeepingWhatEveryCornerShows) {
  struct Case {
    const char* name;
    ZUNOSceneMesh mesh;
    std::vector<uint32_t> indices;   // expected after welding
    size_t positions, normals, colors, texCoords;
  };
  Case cases[4] = {{"facet normals", Soup(), {0, 1, 2, 0, 2, 3}, 4, 2, 0, 0}};
  {
    // Signed zeros differ in their bits: welding them would change the file.
    Case c{"signed zero", Soup(), {0, 1, 2, 3, 2, 4}, 5, 2, 0, 0};
    c.mesh.positions[9] = -0.0f;
    cases[1] = c;
  }
  {
    // Colours and texture coordinates indexed per corner already.
    Case c{"per-corner attributes", Soup(), {0, 1, 2, 0, 2, 3}, 4, 2, 2, 3};
    c.mesh.colors = {1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1};
    c.mesh.colorIndices = {0, 0, 0, 1, 1, 2};
    c.mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 0};
    c.mesh.texCoordIndices = {0, 1, 2, 3, 2, 1};
    cases[2] = c;
  }
  {
    // Shared already: nothing to weld.
    ZUNOSceneMesh shared;
    shared.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    shared.indices = {2, 1, 0};
    cases[3] = Case{"shared", shared, {2, 1, 0}, 3, 0, 0, 0};
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> before = CornerBits(c.mesh);
    ZUNOSceneWeldMesh(c.mesh);
    EXPECT_EQ(CornerBits(c.mesh), before);
    EXPECT_EQ(c.mesh.indices, c.indices);
    EXPECT_EQ(c.mesh.PositionCount(), c.positions);
    EXPECT_EQ(c.mesh.normals.size() / 3, c.normals);
    EXPECT_EQ(c.mesh.colors.size() / 4, c.colors);
    EXPECT_EQ(c.mesh.texCoords.size() / 2, c.texCoords);
    if (c.normals > 0) {
      EXPECT_EQ(c.mesh.normalIndices.size(), c.mesh.indices.size());
    }
  }
}

TEST(SceneWeld, DistinctValuesKeepTheOrderOfTheirFirstUse) {
  ZUNOSceneMesh mesh;
  mesh.positions = {5, 5, 5, 1, 1, 1, 5, 5, 5, 2, 2, 2, 1, 1, 1, 3, 3, 3};
  mesh.indices = {0, 1, 2, 3, 4, 5};
  ZUNOSceneWeldMesh(mesh);
  EXPECT_EQ(mesh.positions, (std::vector<float>{5, 5, 5, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 0, 2, 1, 3}));
}

TEST(SceneWeld, ManyValuesInAnyOrderAreNumberedByFirstUse) {
  // Far more entries than the table's look-ahead, drawn at random from a
  // pool (with runs of repeats, as facet normals come): the numbering must
  // equal a plain first-use count, value by value.
  std::mt19937 random(5);
  std::vector<std::array<float, 3>> pool(3000);
  for (auto& value : pool)
    for (float& f : value) f = float(random() % 50) * 0.5f;
  ZUNOSceneMesh mesh;
  while (mesh.positions.size() < 60000 * 3) {
    const auto& value = pool[random() % pool.size()];
    for (size_t r = 1 + random() % 3; r > 0; --r) {
      mesh.positions.insert(mesh.positions.end(), value.begin(), value.end());
    }
  }
  mesh.positions.resize(60000 * 3);
  for (uint32_t c = 0; c < 60000; ++c) mesh.indices.push_back(c);
  std::map<std::array<uint32_t, 3>, uint32_t> firstUse;
  std::vector<uint32_t> expected;
  std::vector<float> expectedPositions;
  for (size_t c = 0; c < 60000; ++c) {
    std::array<uint32_t, 3> bits;
    std::memcpy(bits.data(), &mesh.positions[c * 3], sizeof(bits));
    const auto found = firstUse.emplace(bits, uint32_t(firstUse.size()));
    const float* value = &mesh.positions[c * 3];
    if (found.second) expectedPositions.insert(expectedPositions.end(), value, value + 3);
    expected.push_back(found.first->second);
  }
  ZUNOSceneWeldMesh(mesh);
  EXPECT_EQ(mesh.indices, expected);
  EXPECT_EQ(mesh.positions, expectedPositions);
}

TEST(SceneWeld, LeavesAMeshWithIndicesOutsideItsArraysAlone) {
  ZUNOSceneMesh broken = Soup();
  broken.indices[4] = 6;
  ZUNOSceneMesh normals = Soup();
  normals.normalIndices = {0, 1, 2, 3, 4, 9};
  for (ZUNOSceneMesh* mesh : {&broken, &normals}) {
    const ZUNOSceneMesh before = *mesh;
    ZUNOSceneWeldMesh(*mesh);
    EXPECT_EQ(mesh->positions, before.positions);
    EXPECT_EQ(mesh->indices, before.indices);
    EXPECT_EQ(mesh->normalIndices, before.normalIndices);
  }
}

}  // namespace
