#include <gtest/gtest.h>

#include "ZUNOScene.h"

namespace {

ZUNOSceneMesh Triangle(float x) {
  ZUNOSceneMesh mesh;
  mesh.positions = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
  mesh.indices = {0, 1, 2};
  return mesh;
}

ZUNOSceneNode Node(int32_t parent, std::vector<uint32_t> meshes, double tx, double ty, double tz) {
  ZUNOSceneNode node;
  node.parent = parent;
  node.meshes = std::move(meshes);
  node.transform[12] = tx;
  node.transform[13] = ty;
  node.transform[14] = tz;
  return node;
}

TEST(ZUNOSceneTest, WorldTransformMultipliesParentsFirst) {
  ZUNOScene scene;
  ZUNOSceneNode rotated = Node(-1, {}, 10, 0, 0);  // 90 degrees about z, then +10 in x
  rotated.transform[0] = 0;
  rotated.transform[1] = 1;
  rotated.transform[4] = -1;
  rotated.transform[5] = 0;
  scene.nodes = {rotated, Node(0, {}, 3, 0, 0)};
  double world[16];
  ZUNOSceneWorldTransform(scene, 1, world);
  // The child's offset (3, 0, 0) turns into (0, 3, 0), then moves by 10 in x.
  EXPECT_DOUBLE_EQ(world[12], 10);
  EXPECT_DOUBLE_EQ(world[13], 3);
  EXPECT_DOUBLE_EQ(world[1], 1);
}

TEST(ZUNOSceneTest, WorldTransformStopsAtADamagedParent) {
  ZUNOScene scene;
  scene.nodes = {Node(1, {}, 1, 0, 0), Node(0, {}, 2, 0, 0)};  // a cycle
  double world[16];
  ZUNOSceneWorldTransform(scene, 1, world);
  EXPECT_DOUBLE_EQ(world[12], 3);
  ZUNOSceneWorldTransform(scene, 7, world);  // no such node: identity
  EXPECT_DOUBLE_EQ(world[12], 0);
}

TEST(ZUNOSceneTest, WorldBoxCases) {
  struct Case {
    const char* name;
    ZUNOScene scene;
    bool ok;
    double min[3];
    double max[3];
  };
  ZUNOScene shownTwice;
  shownTwice.meshes = {Triangle(0), Triangle(100)};  // the second hangs under no node
  shownTwice.nodes = {Node(-1, {0}, 0, 0, 0), Node(0, {0}, 0, 0, 5)};
  ZUNOScene free;
  free.meshes = {Triangle(0), Triangle(4)};
  ZUNOScene empty;
  empty.nodes = {Node(-1, {}, 0, 0, 0)};
  ZUNOScene badIndex;
  badIndex.meshes = {Triangle(0)};
  badIndex.meshes[0].indices = {0, 1, 9};
  badIndex.nodes = {Node(-1, {0, 3}, 0, 0, 0)};
  const Case cases[] = {
      {"nodes show meshes; free ones do not count", shownTwice, true, {0, 0, 0}, {1, 1, 5}},
      {"only free meshes", free, true, {0, 0, 0}, {5, 1, 0}},
      {"no triangles", empty, false, {0, 0, 0}, {0, 0, 0}},
      {"indices outside the arrays are skipped", badIndex, true, {0, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    double min[3], max[3];
    ASSERT_EQ(ZUNOSceneWorldBox(c.scene, min, max), c.ok) << c.name;
    if (!c.ok) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(min[k], c.min[k]) << c.name;
      EXPECT_DOUBLE_EQ(max[k], c.max[k]) << c.name;
    }
  }
}

TEST(ZUNOSceneTest, FreePartsGoUnderOneTopNode) {
  ZUNOScene scene;
  scene.meshes = {Triangle(0), Triangle(1), Triangle(2)};
  scene.nodes = {Node(-1, {1}, 0, 0, 0)};
  ZUNOSceneAddTopNodeForFreeParts(scene, "model");
  ASSERT_EQ(scene.nodes.size(), 2u);
  EXPECT_EQ(scene.nodes[1].name, "model");
  EXPECT_EQ(scene.nodes[1].parent, -1);
  EXPECT_EQ(scene.nodes[1].meshes, (std::vector<uint32_t>{0, 2}));
  ZUNOSceneAddTopNodeForFreeParts(scene, "again");  // every mesh is shown now
  EXPECT_EQ(scene.nodes.size(), 2u);
}

TEST(ZUNOSceneTest, UnifyVerticesSplitsCornersThatDiffer) {
  ZUNOSceneMesh quad;
  quad.name = "Quad";
  quad.material = 2;
  quad.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  quad.indices = {0, 1, 2, 0, 2, 3, 0, 1, 7};  // the last triangle points outside
  quad.normals = {0, 0, 1, 0, 0, -1};
  quad.normalIndices = {0, 0, 0, 1, 1, 1, 0, 0, 0};  // the two triangles face apart
  quad.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};  // per position
  const ZUNOSceneMesh unified = ZUNOSceneUnifyVertices(quad);
  EXPECT_EQ(unified.name, "Quad");
  EXPECT_EQ(unified.material, 2);
  ASSERT_EQ(unified.TriangleCount(), 2u);
  EXPECT_EQ(unified.PositionCount(), 6u);  // corners 0 and 2 are split by their normals
  EXPECT_TRUE(unified.normalIndices.empty());
  ASSERT_EQ(unified.normals.size(), unified.positions.size());
  ASSERT_EQ(unified.texCoords.size(), unified.PositionCount() * 2);
  for (size_t c = 0; c < 6; ++c) {
    const uint32_t v = unified.indices[c];
    const uint32_t p = quad.indices[c];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(unified.positions[v * 3 + k], quad.positions[p * 3 + k]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(unified.normals[v * 3 + k], quad.normals[quad.normalIndices[c] * 3 + k]);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(unified.texCoords[v * 2 + k], quad.texCoords[p * 2 + k]);
  }
  // Corners that agree in everything share one vertex.
  quad.normalIndices = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ZUNOSceneUnifyVertices(quad).PositionCount(), 4u);
}

TEST(ZUNOSceneTest, TextureSizeLimits) {
  struct Row {
    uint64_t width, height, channels;
    bool allowed;
  };
  const Row rows[] = {{8192, 8192, 4, true},  {8193, 1, 3, false}, {1, 8193, 3, false},
                      {0, 4, 3, false},       {4, 4, 0, false},    {4, 4, 5, false},
                      {1u << 31, 1u << 31, 4, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + "x" + std::to_string(row.channels));
    std::string why;
    EXPECT_EQ(ZUNOTextureSizeAllowed(row.width, row.height, row.channels, why), row.allowed);
    EXPECT_EQ(why.empty(), row.allowed);
  }
}

TEST(ZUNOSceneTest, BaseColorImageFollowsValidIndicesOnly) {
  ZUNOScene scene;
  scene.images.resize(1);
  scene.materials.resize(3);
  scene.materials[0].baseColorTexture.image = 0;
  scene.materials[1].baseColorTexture.image = 5;  // points nowhere
  EXPECT_EQ(ZUNOSceneBaseColorImage(scene, 0), &scene.images[0]);
  EXPECT_EQ(ZUNOSceneBaseColorImage(scene, 1), nullptr);
  EXPECT_EQ(ZUNOSceneBaseColorImage(scene, 2), nullptr);
  EXPECT_EQ(ZUNOSceneBaseColorImage(scene, -1), nullptr);
  EXPECT_EQ(ZUNOSceneBaseColorImage(scene, 3), nullptr);
}

}  // namespace

TEST(ZUNOSceneTest, NodeNamesAreMadeUniqueWithAVisibleNumber) {
  ZUNOScene scene;
  for (const char* name : {"Bolt", "Nut", "Bolt", "Bolt (2)", "Bolt", "Nut"}) {
    ZUNOSceneNode node;
    node.name = name;
    scene.nodes.push_back(node);
  }
  ZUNOSceneMakeNodeNamesUnique(scene);
  std::vector<std::string> names;
  for (const ZUNOSceneNode& node : scene.nodes) names.push_back(node.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Bolt", "Nut", "Bolt (3)", "Bolt (2)", "Bolt (4)", "Nut (2)"}));
}
