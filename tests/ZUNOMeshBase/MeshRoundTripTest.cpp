// Writing scenes as mesh files and reading them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include "MeshFileFormats.h"
#include "MeshSceneToAssimp.h"
#include "MeshFileReader.h"
#include "MeshFileWriter.h"
#include "MeshOutputFiles.h"
#include "MeshTestFiles.h"
#include "ZUNOUpAxis.h"

namespace {

using Triangle = std::array<float, 9>;

std::vector<Triangle> SortedTriangles(const ZUNOScene& scene) {
  const std::vector<float> corners = MeshWorldTriangles(scene);
  std::vector<Triangle> triangles(corners.size() / 9);
  for (size_t t = 0; t < triangles.size(); ++t) std::copy_n(&corners[t * 9], 9, triangles[t].begin());
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

bool Write(const ZUNOScene& scene, const std::string& path, std::string& error) {
  const MeshWriteFormat* format = MeshFindWriteFormat(MeshFileExtension(path));
  if (format == nullptr) {
    error = "no format";
    return false;
  }
  MeshCapturedFiles files;
  return MeshExportScene(scene, *format, path, files, error) && MeshWriteCapturedFiles(files, path, error);
}

ZUNOScene ReadBack(const std::string& path) {
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(MeshReadFile(path, MeshSceneFromAssimpOptions(), scene, warnings, error)) << path << ": " << error;
  // Turned onto +Z up, as the reader document turns what it reads.
  double turn[16];
  ZUNOUpAxisToZ(MeshUpAxisOf(MeshFileExtension(path)), turn);
  ZUNOSceneTurnRoots(scene, turn);
  return scene;
}

const ZUNOSceneMaterial* MaterialOfNode(const ZUNOScene& scene, const std::string& name) {
  for (const ZUNOSceneNode& node : scene.nodes) {
    if (node.name != name || node.meshes.empty()) continue;
    const int32_t m = scene.meshes[node.meshes[0]].material;
    return m >= 0 ? &scene.materials[size_t(m)] : nullptr;
  }
  return nullptr;
}

struct FormatCase {
  const char* extension;
  std::vector<std::string> files;  // what lands in the folder
  bool exact;                      // coordinates bit for bit
  bool keepsParts;                 // names and colours survive
};

class MeshRoundTrip : public testing::TestWithParam<FormatCase> {};

TEST_P(MeshRoundTrip, KeepsEveryTriangleAndWhatTheFormatCanHold) {
  const FormatCase& c = GetParam();
  MeshTempFolder folder;
  const ZUNOScene scene = MeshTwoPartScene();
  std::string error;
  ASSERT_TRUE(Write(scene, folder.File(std::string("model.") + c.extension), error)) << error;
  EXPECT_EQ(folder.List(), c.files);

  const ZUNOScene back = ReadBack(folder.File(std::string("model.") + c.extension));
  const std::vector<Triangle> expected = SortedTriangles(scene);
  const std::vector<Triangle> actual = SortedTriangles(back);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t t = 0; t < expected.size(); ++t) {
    for (size_t k = 0; k < 9; ++k) {
      if (c.exact) {
        EXPECT_EQ(actual[t][k], expected[t][k]) << "triangle " << t;
      } else {
        EXPECT_NEAR(actual[t][k], expected[t][k], 1e-5f) << "triangle " << t;
      }
    }
  }
  if (!c.keepsParts) return;
  const ZUNOSceneMaterial* red = MaterialOfNode(back, "Left");
  const ZUNOSceneMaterial* blue = MaterialOfNode(back, "Right");
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(red->name, "Red");
  EXPECT_FLOAT_EQ(red->diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(blue->diffuse[1], 0.25f);
  EXPECT_FLOAT_EQ(blue->opacity, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MeshRoundTrip,
    testing::Values(FormatCase{"stl", {"model.stl"}, true, false},
                    FormatCase{"ply", {"model.ply"}, true, false},
                    FormatCase{"obj", {"model.mtl", "model.obj"}, false, true},
                    FormatCase{"gltf", {"model.bin", "model.gltf"}, true, true},
                    FormatCase{"glb", {"model.glb"}, true, true}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.extension); });

TEST(MeshRoundTrip, BinaryStlKeepsAwkwardFloatsBitForBit) {
  ZUNOScene scene;
  ZUNOSceneMesh mesh;
  for (uint32_t i = 0; i < 300; ++i) {
    const float a = float(i) * 0.7310585786f;
    mesh.positions.insert(mesh.positions.end(), {std::sin(a) * 123.456789f, std::cos(a) * 0.000123f, a * 1e5f});
  }
  for (uint32_t i = 0; i + 2 < 300; ++i) mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + 2});
  scene.meshes.push_back(mesh);
  MeshTempFolder folder;
  std::string error;
  ASSERT_TRUE(Write(scene, folder.File("awkward.stl"), error)) << error;
  const ZUNOScene back = ReadBack(folder.File("awkward.stl"));
  EXPECT_EQ(SortedTriangles(back), SortedTriangles([&] {
              ZUNOScene shown = scene;
              shown.nodes.emplace_back();
              shown.nodes[0].meshes = {0};
              return shown;
            }()));
}

TEST(MeshRoundTrip, ExampleAssemblyAsGlbKeepsTreeAndColours) {
  const ZUNOScene truck = ReadBack(std::string(ZUNO_EXAMPLES_DIR) + "/assembly.gltf");
  MeshTempFolder folder;
  std::string error;
  ASSERT_TRUE(Write(truck, folder.File("truck.glb"), error)) << error;
  const ZUNOScene back = ReadBack(folder.File("truck.glb"));

  auto tree = [](const ZUNOScene& s) {
    std::map<std::string, std::string> parentOf;
    for (const ZUNOSceneNode& node : s.nodes) parentOf[node.name] = node.parent < 0 ? "" : s.nodes[size_t(node.parent)].name;
    return parentOf;
  };
  EXPECT_EQ(tree(back), tree(truck));
  for (const char* part : {"Chassis", "Cab", "Windscreen", "Wheel_FL", "Crate_2"}) {
    const ZUNOSceneMaterial* before = MaterialOfNode(truck, part);
    const ZUNOSceneMaterial* after = MaterialOfNode(back, part);
    ASSERT_NE(after, nullptr) << part;
    EXPECT_EQ(after->name, before->name);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(after->diffuse[k], before->diffuse[k]) << part;
  }
  EXPECT_EQ(SortedTriangles(back).size(), SortedTriangles(truck).size());
}

// 3MF is read but not written by the plug-in; assimp's own exporter makes one.
TEST(MeshRoundTrip, ThreeMfFromAnotherWriterReadsWithItsTriangles) {
  MeshTempFolder folder;
  const ZUNOScene scene = MeshTwoPartScene();
  std::string error;
  MeshAssimpScenePtr converted = MeshSceneToAssimp(scene, MeshSceneToAssimpOptions(), error);
  ASSERT_NE(converted, nullptr) << error;
  Assimp::Exporter exporter;
  ASSERT_EQ(exporter.Export(converted.get(), "3mf", folder.File("parts.3mf")), aiReturn_SUCCESS)
      << exporter.GetErrorString();
  const ZUNOScene back = ReadBack(folder.File("parts.3mf"));
  EXPECT_EQ(SortedTriangles(back).size(), SortedTriangles(scene).size());
}

TEST(MeshOutputFiles, FailureLeavesNothingBehind) {
  MeshTempFolder folder;
  const ZUNOScene scene = MeshTwoPartScene();
  std::string error;
  // The folder does not exist.
  EXPECT_FALSE(Write(scene, folder.File("missing/model.gltf"), error));
  EXPECT_NE(error.find("missing/model"), std::string::npos) << error;
  // The target is a folder.
  ASSERT_TRUE(Write(scene, folder.File("first.stl"), error)) << error;
  EXPECT_FALSE(Write(scene, folder.Path(), error));
  EXPECT_EQ(folder.List(), std::vector<std::string>{"first.stl"});
}

}  // namespace
