// Which files a model may make the reader open besides itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "MeshFileReader.h"
#include "MeshResourceFile.h"
#include "MeshTestFiles.h"

namespace {

namespace fs = std::filesystem;

std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// One triangle whose 36 bytes of positions come from the buffer `uri`.
std::string GltfWithBuffer(const std::string& uri) {
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],
"bufferViews":[{"buffer":0,"byteLength":36}],
"buffers":[{"byteLength":36,"uri":")" +
         uri + R"("}]})";
}

std::string TriangleBytes() {
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return std::string(reinterpret_cast<const char*>(corners), sizeof(corners));
}

// A model folder `model` inside a scratch folder, with a sibling file
// `outside.bin` that no model inside may read.
struct ResourceTree {
  MeshTempFolder scratch;
  std::string model = scratch.File("model");
  std::string sibling = scratch.Write("outside.bin", TriangleBytes());
  ResourceTree() {
    fs::create_directories(model + "/sub");
    WriteFile(model + "/sub/tri.bin", TriangleBytes());
    WriteFile(model + "/tri.bin", TriangleBytes());
    fs::create_symlink(sibling, model + "/out-link.bin");
    fs::create_symlink("/dev/zero", model + "/zero-link.bin");
    fs::create_symlink("sub/tri.bin", model + "/in-link.bin");
    fs::create_directory_symlink(scratch.Path(), model + "/up");
    ::mkfifo((model + "/pipe.bin").c_str(), 0600);
  }
};

struct ResourceCase {
  const char* name;
  std::string resource;  // as the model names it
  std::string refusal;   // empty: read
};

class MeshResourceRule : public testing::TestWithParam<ResourceCase> {};

TEST_P(MeshResourceRule, ReadsOnlyRegularFilesInsideTheModelsFolder) {
  ResourceTree tree;
  const std::string modelPath = tree.model + "/m.gltf";
  std::string bytes;
  std::string error;
  const bool read = MeshReadResource(modelPath, tree.model + "/" + GetParam().resource, 1 << 20, bytes, error);
  if (GetParam().refusal.empty()) {
    EXPECT_TRUE(read) << error;
    EXPECT_EQ(bytes, TriangleBytes());
  } else {
    EXPECT_FALSE(read);
    EXPECT_EQ(error, "resource " + GetParam().resource + " " + GetParam().refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshResourceRule,
    testing::Values(ResourceCase{"Beside", "tri.bin", ""}, ResourceCase{"Below", "sub/tri.bin", ""},
                    ResourceCase{"LinkStayingInside", "in-link.bin", ""},
                    ResourceCase{"DownAndBack", "sub/../tri.bin", ""},
                    ResourceCase{"ClimbingOut", "../outside.bin", "lies outside the model's folder"},
                    ResourceCase{"FarOut", "../../../../etc/passwd", "lies outside the model's folder"},
                    ResourceCase{"Absolute", "/etc/passwd", "lies outside the model's folder"},
                    ResourceCase{"LinkToASibling", "out-link.bin", "leads outside the model's folder through a link"},
                    ResourceCase{"LinkToADevice", "zero-link.bin", "leads outside the model's folder through a link"},
                    ResourceCase{"FolderLinkLeadingUp", "up/outside.bin",
                                 "leads outside the model's folder through a link"},
                    ResourceCase{"Fifo", "pipe.bin", "is not a regular file"},
                    ResourceCase{"Folder", "sub", "is not a regular file"},
                    ResourceCase{"Missing", "none.bin", "not found"}),
    [](const testing::TestParamInfo<ResourceCase>& info) { return std::string(info.param.name); });

bool ReadModel(const std::string& path, std::vector<std::string>& warnings, std::string& error) {
  ZUNOScene scene;
  return MeshReadFile(path, MeshSceneFromAssimpOptions(), scene, warnings, error);
}

// A refused resource is refused at once: a FIFO or a device never makes the
// reader wait for its time limit.
TEST(MeshResource, RefusedGltfBufferFailsTheReadNamingIt) {
  ResourceTree tree;
  for (const char* uri : {"../../../../etc/passwd", "pipe.bin", "zero-link.bin", "out-link.bin"}) {
    SCOPED_TRACE(uri);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(ReadModel(WriteFile(tree.model + "/m.gltf", GltfWithBuffer(uri)), warnings, error));
    EXPECT_EQ(error.find("resource " + std::string(uri) + " "), 0u) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(ReadModel(WriteFile(tree.model + "/m.gltf", GltfWithBuffer("sub/tri.bin")), warnings, error))
      << error;
}

TEST(MeshResource, RefusedObjMaterialLibraryWarnsAndTheModelGoesOn) {
  ResourceTree tree;
  for (const char* library : {"../../etc/passwd", "pipe.bin", "zero-link.bin"}) {
    SCOPED_TRACE(library);
    const std::string obj = std::string("mtllib ") + library + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_TRUE(ReadModel(WriteFile(tree.model + "/m.obj", obj), warnings, error)) << error;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find(std::string("material library not read: resource ") + library + " "), 0u)
        << warnings[0];
  }
}

TEST(MeshResource, ModelThatIsNotARegularFileFailsAtOnce) {
  ResourceTree tree;
  for (const std::string& path : {tree.model + "/pipe.bin", tree.model + "/zero-link.bin"}) {
    SCOPED_TRACE(path);
    const std::string named = path + ".stl";
    fs::create_symlink(path, named);
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(ReadModel(named, warnings, error));
    EXPECT_EQ(error, "not a regular file");
  }
}

}  // namespace
