#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TestSha256.h"
#include "U3DBlockFraming.h"
#include "U3DCodec.h"
#include "U3DTestScenes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const ZUNOScene& scene, const U3DEncodeOptions& options = U3DEncodeOptions()) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(U3DEncodeScene(scene, options, out, error)) << error;
  return out;
}

ZUNOScene Decode(const Bytes& bytes, std::vector<std::string>* warningsOut = nullptr) {
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(U3DDecodeScene(bytes.data(), bytes.size(), scene, warnings, error)) << error;
  if (warningsOut) *warningsOut = warnings;
  return scene;
}

// Bytes -> list of (type, data) of every block, chains opened, for messages
// that say which block differs.
std::vector<std::pair<uint32_t, Bytes>> Blocks(const Bytes& file) {
  std::vector<std::pair<uint32_t, Bytes>> blocks;
  u3d::U3DBlockCursor cursor(file.data(), file.size());
  u3d::U3DBlockView block;
  std::string error;
  while (cursor.Next(block, error)) blocks.emplace_back(block.type, Bytes(block.data, block.data + block.dataSize));
  return blocks;
}

TEST(U3DSceneEncoderTest, ReferenceCubeIsWrittenByteForByte) {
  const Bytes file = Encode(MakeReferenceCube());
  EXPECT_EQ(file.size(), 828u);
  EXPECT_EQ(TestSha256Hex(file), "87abf0813779883ff3257b5a30d6b1f29db0f9d5a9dc0ec0829815efec9faf2f");
  const Bytes header(file.begin(), file.begin() + 36);
  const Bytes expectedHeader = {0x55, 0x33, 0x44, 0x00, 0x18, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0,
                                0,    0,    0x24, 0,    0,    0, 0x3C, 3, 0, 0, 0, 0, 0, 0, 0x6A, 0, 0, 0};
  EXPECT_EQ(header, expectedHeader);
}

TEST(U3DSceneEncoderTest, WithoutTheExtraZeroWordTheBaseMeshIsFourBytesShorter) {
  U3DEncodeOptions options;
  options.zeroWordAfterFaces = false;
  const auto blocks = Blocks(Encode(MakeReferenceCube(), options));
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back().first, 0xFFFFFF3Bu);
  EXPECT_EQ(blocks.back().second.size(), 240u);
}

// Files of the reference converter: decoded (their bytes dropped) and encoded
// again with that writer's settings, they come out the same, block for block.
TEST(U3DSceneEncoderTest, ReferenceConverterFilesReencodeBlockForBlock) {
  for (const char* name : {"cube.u3d", "scene.u3d"}) {
    const Bytes original = ReadBytes(U3DFixturePath(name));
    if (original.empty()) GTEST_SKIP() << "fixture " << name << " not found";
    const Bytes again = Encode(Decode(original), ReferenceConverterOptions());
    const auto want = Blocks(original);
    const auto got = Blocks(again);
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].first, want[i].first) << name << " block " << i;
      EXPECT_EQ(got[i].second, want[i].second) << name << " block " << i << " type " << std::hex << want[i].first;
    }
    EXPECT_EQ(again, original) << name;
  }
}

struct FixtureCase {
  const char* name;
  size_t triangles;
  size_t positions;  // summed over the distinct meshes
  double min[3];
  double max[3];
  double tolerance;
};

TEST(U3DSceneDecoderTest, FixturesDecodeToTheirStatedContent) {
  const FixtureCase cases[] = {
      {"cube.u3d", 12, 8, {0, 0, 0}, {1, 1, 1}, 0},
      {"scene.u3d", 18, 16, {-5, -5, -1}, {10, 5, 1}, 1e-6},
      {"dice.u3d", 4716, 0, {-5, -5, -5}, {5, 5, 5}, 1e-4},
      {"cube_progressive.u3d", 12, 8, {0, 0, 0}, {0.9995, 0.9995, 0.9995}, 1e-3},
      {"scene_progressive.u3d", 18, 16, {-4.99798, -4.99798, -1}, {10, 4.99798, 0.999528}, 1e-5},
      {"sphere_progressive.u3d", 200000, 100002, {-49.9869, -49.9869, -49.9869}, {49.9869, 49.9869, 49.9869}, 1e-4},
  };
  for (const FixtureCase& c : cases) {
    const Bytes bytes = ReadBytes(U3DFixturePath(c.name));
    if (bytes.empty()) GTEST_SKIP() << "fixture " << c.name << " not found";
    const ZUNOScene scene = Decode(bytes);
    size_t triangles = 0;
    for (const ZUNOSceneNode& node : scene.nodes) {
      for (uint32_t m : node.meshes) triangles += scene.meshes[m].TriangleCount();
    }
    EXPECT_EQ(triangles, c.triangles) << c.name;
    if (c.positions != 0) {
      size_t positions = 0;
      for (const ZUNOSceneMesh& mesh : scene.meshes) positions += mesh.PositionCount();
      EXPECT_EQ(positions, c.positions) << c.name;
    }
    double min[3], max[3];
    ASSERT_TRUE(ZUNOSceneWorldBox(scene, min, max)) << c.name;
    // Measured without decoding the faces (or, for progressive meshes, the
    // normals' values), the file gives the same box.
    U3DFileMeasure measure;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(U3DMeasureFile(bytes.data(), bytes.size(), measure, warnings, error)) << c.name << ": " << error;
    ASSERT_TRUE(measure.hasBox) << c.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(min[k], c.min[k], c.tolerance) << c.name << " axis " << k;
      EXPECT_NEAR(max[k], c.max[k], c.tolerance) << c.name << " axis " << k;
      EXPECT_EQ(measure.min[k], min[k]) << c.name << " axis " << k;
      EXPECT_EQ(measure.max[k], max[k]) << c.name << " axis " << k;
    }
  }
}

TEST(U3DSceneDecoderTest, SceneFixtureKeepsNamesHierarchyAndMaterials) {
  const Bytes bytes = ReadBytes(U3DFixturePath("scene.u3d"));
  if (bytes.empty()) GTEST_SKIP() << "fixture scene.u3d not found";
  const ZUNOScene scene = Decode(bytes);
  ASSERT_EQ(scene.nodes.size(), 4u);
  EXPECT_EQ(scene.nodes[0].name, "Assembly");
  EXPECT_EQ(scene.nodes[1].name, "Box");
  EXPECT_EQ(scene.nodes[1].parent, 0);
  EXPECT_EQ(scene.nodes[2].name, "Tetra");
  EXPECT_EQ(scene.nodes[3].name, "Plate");
  EXPECT_EQ(scene.nodes[3].parent, -1);
  ASSERT_EQ(scene.materials.size(), 3u);
  const ZUNOSceneMaterial& blue = scene.materials[size_t(scene.meshes[scene.nodes[2].meshes[0]].material)];
  EXPECT_FLOAT_EQ(blue.diffuse[2], 0.9f);
  EXPECT_FLOAT_EQ(blue.opacity, 0.75f);
}

// --- round trips -----------------------------------------------------------

struct Instance {
  std::string mesh;
  std::vector<float> world;
  bool operator<(const Instance& o) const { return mesh != o.mesh ? mesh < o.mesh : world < o.world; }
  bool operator==(const Instance& o) const { return mesh == o.mesh && world == o.world; }
};

std::vector<Instance> Instances(const ZUNOScene& scene) {
  std::vector<Instance> all;
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    double world[16];
    ZUNOSceneWorldTransform(scene, int32_t(n), world);
    for (uint32_t m : scene.nodes[n].meshes) {
      all.push_back({scene.meshes[m].name, std::vector<float>(world, world + 16)});
    }
  }
  std::sort(all.begin(), all.end());
  return all;
}

void ExpectSameMaterial(const ZUNOSceneMaterial& a, const ZUNOSceneMaterial& b, const std::string& what) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a.diffuse[k], b.diffuse[k]) << what;
    EXPECT_EQ(a.ambient[k], b.ambient[k]) << what;
    EXPECT_EQ(a.specular[k], b.specular[k]) << what;
    EXPECT_EQ(a.emissive[k], b.emissive[k]) << what;
  }
  EXPECT_EQ(a.opacity, b.opacity) << what;
  EXPECT_EQ(a.shininess, b.shininess) << what;
}

void ExpectSameScene(const ZUNOScene& original, const ZUNOScene& decoded) {
  EXPECT_EQ(Instances(decoded), Instances(original));
  std::map<std::string, const ZUNOSceneMesh*> byName;
  for (const ZUNOSceneMesh& mesh : decoded.meshes) byName[mesh.name] = &mesh;
  for (const ZUNOSceneMesh& want : original.meshes) {
    ASSERT_TRUE(byName.count(want.name)) << want.name;
    const ZUNOSceneMesh& got = *byName[want.name];
    EXPECT_EQ(got.positions, want.positions) << want.name;  // bit for bit: floats compared exactly
    EXPECT_EQ(got.indices, want.indices) << want.name;
    EXPECT_EQ(got.normals, want.normals) << want.name;
    EXPECT_EQ(got.normalIndices, want.normalIndices) << want.name;
    EXPECT_EQ(got.colors, want.colors) << want.name;
    EXPECT_EQ(got.colorIndices, want.colorIndices) << want.name;
    EXPECT_EQ(got.texCoords, want.texCoords) << want.name;
    EXPECT_EQ(got.texCoordIndices, want.texCoordIndices) << want.name;
    const ZUNOSceneMaterial none;
    ExpectSameMaterial(decoded.materials.at(size_t(got.material)),
                       want.material >= 0 ? original.materials[size_t(want.material)] : none, want.name);
  }
}

TEST(U3DSceneRoundTripTest, CubeAndMultiPartScene) {
  for (const ZUNOScene& scene : {MakeReferenceCube(), MakeMultiPartScene()}) {
    const ZUNOScene decoded = Decode(Encode(scene));
    ExpectSameScene(scene, decoded);
  }
}

TEST(U3DSceneRoundTripTest, NamesParentsAndSharedMeshes) {
  const ZUNOScene scene = MakeMultiPartScene();
  const ZUNOScene decoded = Decode(Encode(scene));
  std::map<std::string, const ZUNOSceneNode*> nodes;
  for (const ZUNOSceneNode& node : decoded.nodes) nodes[node.name] = &node;
  for (const char* name : {"Assembly", "Left", "Right", "Sub", "Panel", "Floor", "Pair"}) {
    EXPECT_TRUE(nodes.count(name)) << name;
  }
  ASSERT_TRUE(nodes.count("Panel") && nodes.count("Sub"));
  EXPECT_EQ(decoded.nodes[size_t(nodes["Panel"]->parent)].name, "Sub");
  // A mesh that two nodes show is written once and decoded as one mesh.
  ASSERT_EQ(nodes["Left"]->meshes.size(), 1u);
  EXPECT_EQ(nodes["Left"]->meshes, nodes["Right"]->meshes);
  size_t tetras = 0;
  for (const ZUNOSceneMesh& mesh : decoded.meshes) tetras += mesh.name == "Tetra" ? 1 : 0;
  EXPECT_EQ(tetras, 1u);
}

TEST(U3DSceneRoundTripTest, MillionTriangles) {
  const ZUNOScene scene = MakeGridScene(1000000);
  ASSERT_GE(scene.meshes[0].TriangleCount(), 1000000u);
  const Bytes bytes = Encode(scene);
  const ZUNOScene decoded = Decode(bytes);
  ASSERT_EQ(decoded.meshes.size(), 1u);
  EXPECT_EQ(decoded.meshes[0].positions, scene.meshes[0].positions);
  EXPECT_EQ(decoded.meshes[0].indices, scene.meshes[0].indices);
  EXPECT_EQ(decoded.meshes[0].normals, scene.meshes[0].normals);
  EXPECT_TRUE(decoded.meshes[0].normalIndices.empty());
}

TEST(U3DSceneEncoderTest, RefusesWhatItCannotWrite) {
  ZUNOScene empty;
  ZUNOScene badIndex = MakeReferenceCube();
  badIndex.meshes[0].indices[5] = 8;
  ZUNOScene badNormals = MakeReferenceCube();
  badNormals.meshes[0].normalIndices.pop_back();
  ZUNOScene notFinite = MakeReferenceCube();
  notFinite.meshes[0].positions[4] = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    const ZUNOScene* scene;
  } cases[] = {{"empty", &empty}, {"index", &badIndex}, {"normals", &badNormals}, {"infinite", &notFinite}};
  for (const auto& c : cases) {
    Bytes out{1, 2, 3};
    std::string error;
    EXPECT_FALSE(U3DEncodeScene(*c.scene, U3DEncodeOptions(), out, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

TEST(U3DSceneEncoderTest, MeshesUnderNoNodeBecomeTopLevelModels) {
  ZUNOScene scene = MakeReferenceCube();
  scene.nodes.clear();
  const ZUNOScene decoded = Decode(Encode(scene));
  ASSERT_EQ(decoded.nodes.size(), 1u);
  EXPECT_EQ(decoded.nodes[0].name, "CubeMesh");
  EXPECT_EQ(decoded.meshes.at(decoded.nodes[0].meshes.at(0)).TriangleCount(), 12u);
  // With a model name, the model is called after it.
  U3DEncodeOptions named;
  named.modelName = "part";
  EXPECT_EQ(Decode(Encode(scene, named)).nodes.at(0).name, "part");
}

}  // namespace

namespace {

// Progressive writing keeps faces and hierarchy; positions move by at most
// the quantisation step (checked closely by the progressive encoder's own
// tests), here through the scene's world box.
TEST(U3DSceneProgressiveTest, CompactScenesDecodeToTheSameModel) {
  for (uint32_t bits : {20u, 12u}) {
    const ZUNOScene scene = MakeMultiPartScene();
    U3DEncodeOptions options;
    options.progressivePositionBits = bits;
    const Bytes compact = Encode(scene, options);
    const Bytes exact = Encode(scene);
    const ZUNOScene decoded = Decode(compact);
    size_t wantTriangles = 0, gotTriangles = 0;
    for (const ZUNOSceneMesh& mesh : scene.meshes) wantTriangles += mesh.TriangleCount();
    for (const ZUNOSceneMesh& mesh : decoded.meshes) gotTriangles += mesh.TriangleCount();
    EXPECT_EQ(gotTriangles, wantTriangles) << bits;
    EXPECT_EQ(decoded.nodes.size(), Decode(exact).nodes.size()) << bits;
    double wantMin[3], wantMax[3], gotMin[3], gotMax[3];
    ASSERT_TRUE(ZUNOSceneWorldBox(scene, wantMin, wantMax));
    ASSERT_TRUE(ZUNOSceneWorldBox(decoded, gotMin, gotMax));
    const double step = 20.0 / double(1u << bits);  // the scene's diagonal is below 20
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(gotMin[k], wantMin[k], step) << bits;
      EXPECT_NEAR(gotMax[k], wantMax[k], step) << bits;
    }
  }
}

TEST(U3DSceneProgressiveTest, AMeshTheCompactCodingCannotTakeStaysExact) {
  ZUNOScene scene = MakeMultiPartScene();
  for (size_t i = 0; i < scene.meshes[3].positions.size(); i += 3) scene.meshes[3].positions[i] += 1e6f;  // far out
  U3DEncodeOptions options;
  options.progressivePositionBits = 24;
  Bytes out;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(U3DEncodeScene(scene, options, out, warnings, error)) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Tetra"), std::string::npos) << warnings[0];
  const ZUNOScene decoded = Decode(out);
  bool found = false;
  for (const ZUNOSceneMesh& mesh : decoded.meshes) {
    if (mesh.name != "Tetra") continue;
    found = true;
    EXPECT_EQ(mesh.positions, scene.meshes[3].positions);  // exact: a base mesh
  }
  EXPECT_TRUE(found);
}

TEST(U3DSceneProgressiveTest, PositionBitsOutsideTheirRangeAreRefused) {
  for (uint32_t bits : {1u, 7u, 25u, 100u}) {
    U3DEncodeOptions options;
    options.progressivePositionBits = bits;
    Bytes out;
    std::string error;
    EXPECT_FALSE(U3DEncodeScene(MakeReferenceCube(), options, out, error)) << bits;
    EXPECT_NE(error.find("bits"), std::string::npos) << error;
  }
}

}  // namespace

namespace {

TEST(U3DSceneEncoderTest, OverlongNamesAreCutBetweenCharacters) {
  ZUNOScene scene = MakeReferenceCube();
  std::string longName;
  while (longName.size() < 70000) longName += "\xC3\xA9";  // e with acute accent
  scene.nodes[0].name = longName;
  scene.meshes[0].name = longName;
  const ZUNOScene decoded = Decode(Encode(scene));
  ASSERT_EQ(decoded.nodes.size(), 1u);
  const std::string& name = decoded.nodes[0].name;
  EXPECT_LE(name.size(), 0xFFFFu);
  EXPECT_EQ(name.size() % 2, 0u);
  EXPECT_EQ(name, longName.substr(0, name.size()));
}

}  // namespace
