// The public models of ../shared/fixtures/real through the translator: every
// triangle arrives in the 3D PDF and comes back out of it, models of +Y-up
// formats stand upright (+Z) in the PDF, and the model tree carries names a
// person can read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TranslatorRun.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSecondsPerRun = 300;

struct RealModel {
  const char* file;
  int64_t triangles;          // drawn, instances counted; -1 when the file states none (CAD)
  bool yUp;                   // its vertices are +Y up: the PDF's world is (x, -z, y) of them
  const char* name;           // a node name the tree must hold; empty for none
  const char* absent;         // a node name it must not hold; empty for none
  bool large;                 // left out of sanitizer builds
};

void PrintTo(const RealModel& model, std::ostream* os) { *os << model.file; }

// Figures from the fixtures' README.
const RealModel kModels[] = {
    {"igea.ply", 268686, true, "", "", true},
    {"stanford-bunny.obj", 69451, true, "", "", true},
    {"fandisk.obj", 12946, true, "", "", false},
    {"Duck.glb", 4212, false, "", "", false},
    {"BoxTextured.glb", 12, false, "BoxTextured 1", "", false},
    {"2CylinderEngine.glb", 121496, false, "Lifter_123-923_0_Parts_1 (2)", "", true},
    // Six bolts, each one entry of the tree (not a group and a model).
    {"as1_pe_203.stp", -1, false, "BOLT (6)", "BOLT (7)", false},
    {"splinecage.stp", -1, false, "", "", false},
};

using Box = std::array<float, 6>;   // min x y z, max x y z

void Extend(Box& box, const float p[3]) {
  for (int i = 0; i < 3; ++i) {
    box[i] = std::min(box[i], p[i]);
    box[i + 3] = std::max(box[i + 3], p[i]);
  }
}

Box EmptyBox() { return {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f}; }

// Triangle count and corner box of a binary STL.
bool ReadStl(const std::string& path, uint32_t& triangles, Box& box) {
  const std::string bytes = ReadBytes(path);
  if (bytes.size() < 84) return false;
  std::memcpy(&triangles, &bytes[80], 4);
  if (bytes.size() != 84 + size_t(triangles) * 50) return false;
  box = EmptyBox();
  for (size_t t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) {
      float p[3];
      std::memcpy(p, &bytes[84 + t * 50 + 12 + size_t(k) * 12], 12);
      Extend(box, p);
    }
  }
  return true;
}

// The box of a +Y-up file's vertices, turned as the reader turns them.
bool TurnedSourceBox(const std::string& path, Box& box) {
  const std::string bytes = ReadBytes(path);
  box = EmptyBox();
  auto add = [&](float x, float y, float z) {
    const float turned[3] = {x, -z, y};
    Extend(box, turned);
  };
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".obj") == 0) {
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.compare(0, 2, "v ") != 0) continue;
      std::istringstream words(line.substr(2));
      float x, y, z;
      if (words >> x >> y >> z) add(x, y, z);
    }
    return box[0] <= box[3];
  }
  // A binary little-endian PLY whose vertex element holds x y z floats only.
  const size_t end = bytes.find("end_header\n");
  const size_t count = bytes.find("element vertex ");
  if (end == std::string::npos || count == std::string::npos) return false;
  const size_t vertices = std::stoul(bytes.substr(count + 15));
  const size_t start = end + 11;
  if (bytes.size() < start + vertices * 12) return false;
  for (size_t v = 0; v < vertices; ++v) {
    float p[3];
    std::memcpy(p, &bytes[start + v * 12], 12);
    add(p[0], p[1], p[2]);
  }
  return true;
}

// Every node matrix of a glTF file as written, sorted.
std::vector<std::string> NodeMatrices(const std::string& gltf) {
  std::vector<std::string> matrices;
  const std::string key = "\"matrix\":";
  for (size_t at = gltf.find(key); at != std::string::npos; at = gltf.find(key, at + 1)) {
    matrices.push_back(gltf.substr(at, gltf.find(']', at) - at));
  }
  std::sort(matrices.begin(), matrices.end());
  EXPECT_FALSE(matrices.empty());
  return matrices;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class RealModels : public testing::TestWithParam<RealModel> {
 protected:
  void SetUp() override {
    source_ = std::string(ZUNO_FIXTURES_DIR) + "/real/" + GetParam().file;
    if (!fs::exists(source_)) GTEST_SKIP() << source_ << " absent";
#if defined(ZUNO_TEST_SMALL_MODELS_ONLY)
    if (GetParam().large) GTEST_SKIP() << "large model, left out of this build";
#endif
    folder_ = ScratchFolder();
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Runs the translator; expects success without warnings.
  void Translate(const std::vector<std::string>& arguments) {
    const TranslatorOutcome outcome = RunTranslator(folder_, arguments, "1", kSecondsPerRun);
    ASSERT_TRUE(outcome.exited && outcome.exitCode == 0) << Describe(outcome);
  }

  std::string source_;
  std::string folder_;
};

TEST_P(RealModels, ArriveWholeUprightAndNamed) {
  const RealModel& model = GetParam();
  const std::string pdf = folder_ + "/model.pdf";
  const std::string stl = folder_ + "/back.stl";
  ASSERT_NO_FATAL_FAILURE(Translate({"--no-poster", source_, pdf}));
  ASSERT_NO_FATAL_FAILURE(Translate({pdf, stl}));
  uint32_t triangles = 0;
  Box box;
  ASSERT_TRUE(ReadStl(stl, triangles, box));
  if (model.triangles >= 0) {
    EXPECT_EQ(int64_t(triangles), model.triangles);
  } else {
    EXPECT_GT(triangles, 0u);
  }
  if (model.yUp) {
    Box expected;
    ASSERT_TRUE(TurnedSourceBox(source_, expected));
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(box[i], expected[i]) << "box value " << i;
  }
  const std::string gltf = folder_ + "/back.gltf";
  ASSERT_NO_FATAL_FAILURE(Translate({pdf, gltf}));
  const std::string tree = ReadBytes(gltf);
  // assimp's placeholders for unnamed nodes are no names for a person.
  EXPECT_EQ(tree.find("\"nodes["), std::string::npos);
  if (model.name[0] != '\0') {
    EXPECT_NE(tree.find(std::string("\"") + model.name + "\""), std::string::npos) << model.name;
  }
  if (model.absent[0] != '\0') {
    EXPECT_EQ(tree.find(std::string("\"") + model.absent + "\""), std::string::npos) << model.absent;
  }
  if (EndsWith(source_, ".glb")) {
    // Turned to +Z up into the PDF and back to +Y up out of it: the node
    // transforms are those of a direct conversion.
    const std::string direct = folder_ + "/direct.gltf";
    ASSERT_NO_FATAL_FAILURE(Translate({source_, direct}));
    EXPECT_EQ(NodeMatrices(tree), NodeMatrices(ReadBytes(direct)));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealModels, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<RealModel>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
