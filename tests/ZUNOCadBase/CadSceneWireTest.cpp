// The reader process's result survives the trip as bytes, and bytes that
// are cut or damaged are refused rather than trusted.
#include <string>

#include <gtest/gtest.h>

#include "CadSceneWire.h"

namespace {

CadReadOutcome SmallOutcome() {
  CadReadOutcome outcome;
  outcome.ok = true;
  ZUNOSceneMaterial red;
  red.name = "Colour #ff0000";
  red.diffuse[0] = 1.0f;
  red.opacity = 0.5f;
  outcome.scene.materials.push_back(red);
  ZUNOSceneMesh mesh;
  mesh.name = "Kappe ø16";
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.indices = {0, 1, 2};
  mesh.material = 0;
  outcome.scene.meshes.push_back(mesh);
  ZUNOSceneNode root;
  root.name = "Säule";
  ZUNOSceneNode child;
  child.name = "Pillar";
  child.parent = 0;
  child.transform[12] = 75.0;
  child.meshes = {0};
  outcome.scene.nodes = {root, child, child};
  outcome.leftOut = {"nut (could not be read)"};
  outcome.damage = {"the file is damaged: 3 of 9 entities could not be read (cut short?)"};
  return outcome;
}

TEST(CadSceneWireTest, AnOutcomeComesBackAsItWent) {
  const CadReadOutcome sent = SmallOutcome();
  CadReadOutcome got;
  ASSERT_TRUE(CadDecodeOutcome(CadEncodeOutcome(sent), got));
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.leftOut, sent.leftOut);
  EXPECT_EQ(got.damage, sent.damage);
  ASSERT_EQ(got.scene.nodes.size(), 3u);
  EXPECT_EQ(got.scene.nodes[0].name, "Säule");
  EXPECT_EQ(got.scene.nodes[2].parent, 0);
  EXPECT_EQ(got.scene.nodes[2].transform[12], 75.0);
  EXPECT_EQ(got.scene.nodes[2].meshes, std::vector<uint32_t>{0});
  ASSERT_EQ(got.scene.meshes.size(), 1u);
  EXPECT_EQ(got.scene.meshes[0].name, "Kappe ø16");
  EXPECT_EQ(got.scene.meshes[0].positions, sent.scene.meshes[0].positions);
  EXPECT_EQ(got.scene.meshes[0].normals, sent.scene.meshes[0].normals);
  EXPECT_EQ(got.scene.meshes[0].indices, sent.scene.meshes[0].indices);
  EXPECT_EQ(got.scene.meshes[0].material, 0);
  EXPECT_EQ(got.scene.materials[0].name, "Colour #ff0000");
  EXPECT_EQ(got.scene.materials[0].opacity, 0.5f);

  CadReadOutcome failure;
  failure.error = "the file is empty";
  ASSERT_TRUE(CadDecodeOutcome(CadEncodeOutcome(failure), got));
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, "the file is empty");
}

TEST(CadSceneWireTest, CutBytesAreRefused) {
  const std::string bytes = CadEncodeOutcome(SmallOutcome());
  for (size_t length = 0; length < bytes.size(); ++length) {
    CadReadOutcome got;
    EXPECT_FALSE(CadDecodeOutcome(bytes.substr(0, length), got)) << "cut at " << length;
  }
  CadReadOutcome got;
  EXPECT_FALSE(CadDecodeOutcome(bytes + "x", got)) << "trailing bytes";
}

TEST(CadSceneWireTest, OutOfRangeReferencesAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(CadReadOutcome&);
  };
  const Case cases[] = {
      {"triangle past the positions", [](CadReadOutcome& o) { o.scene.meshes[0].indices[2] = 3; }},
      {"node showing no such mesh", [](CadReadOutcome& o) { o.scene.nodes[1].meshes = {1}; }},
      {"parent after its child", [](CadReadOutcome& o) { o.scene.nodes[1].parent = 2; }},
      {"no such material", [](CadReadOutcome& o) { o.scene.meshes[0].material = 1; }},
      {"normals not per position", [](CadReadOutcome& o) { o.scene.meshes[0].normals.resize(6); }},
  };
  for (const Case& c : cases) {
    CadReadOutcome outcome = SmallOutcome();
    c.damage(outcome);
    CadReadOutcome got;
    EXPECT_FALSE(CadDecodeOutcome(CadEncodeOutcome(outcome), got)) << c.what;
  }
}

}  // namespace
