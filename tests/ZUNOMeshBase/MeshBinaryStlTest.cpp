// Our own binary STL reader gives the scene assimp's reader gives, bit for
// bit, and leaves to assimp what it does not handle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MeshBinaryStlReader.h"
#include "MeshFileReader.h"
#include "MeshReadResultBytes.h"
#include "MeshTestFiles.h"

namespace {

struct Facet {
  float normal[3];
  float corners[9];
  uint16_t attribute;
};

std::string BinaryStl(const std::string& header, const std::vector<Facet>& facets) {
  std::string bytes = header;
  bytes.resize(80, ' ');
  const uint32_t count = uint32_t(facets.size());
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (const Facet& f : facets) {
    bytes.append(reinterpret_cast<const char*>(f.normal), 12);
    bytes.append(reinterpret_cast<const char*>(f.corners), 36);
    bytes.append(reinterpret_cast<const char*>(&f.attribute), 2);
  }
  return bytes;
}

// Two facets sharing an edge, with values whose bits must survive: a
// negative zero, a subnormal, a large and an odd coordinate.
std::vector<Facet> Facets() {
  return {{{0, 0, 1}, {0, 0, 0, 1.5f, -0.0f, 0, 0, 2.25f, 1e-40f}, 0},
          {{0, 0.6f, 0.8f}, {1.5f, -0.0f, 0, 3.1e12f, 2.25f, 0, 0, 2.25f, 1e-40f}, 0}};
}

std::string Encoded(const ZUNOScene& scene) {
  MeshReadResult result;
  result.ok = true;
  result.scene = scene;
  return MeshEncodeReadResult(result);
}

struct StlCase {
  const char* name;
  std::string bytes;
  MeshStlRead expected;
};

class MeshBinaryStl : public testing::TestWithParam<StlCase> {};

TEST_P(MeshBinaryStl, GivesTheSceneAssimpGives) {
  MeshTempFolder folder;
  const std::string path = folder.Write("part.stl", GetParam().bytes);
  MeshSceneFromAssimpOptions options;
  options.fileStem = "part";
  ZUNOScene ours;
  std::string error;
  EXPECT_EQ(MeshReadBinaryStl(path, options, ours, error), GetParam().expected) << error;
  ZUNOScene read, theirs;
  std::vector<std::string> warnings, theirWarnings;
  ASSERT_TRUE(MeshReadFile(path, options, read, warnings, error)) << error;
  ASSERT_TRUE(MeshReadFileWithAssimp(path, options, theirs, theirWarnings, error)) << error;
  // Computed normals may differ in their last bits (sums in another order).
  ASSERT_EQ(read.meshes.size(), theirs.meshes.size());
  for (size_t m = 0; m < read.meshes.size(); ++m) {
    std::vector<float>& ourNormals = read.meshes[m].normals;
    std::vector<float>& theirNormals = theirs.meshes[m].normals;
    ASSERT_EQ(ourNormals.size(), theirNormals.size());
    for (size_t i = 0; i < ourNormals.size(); ++i) EXPECT_NEAR(ourNormals[i], theirNormals[i], 1e-5f) << i;
    ourNormals.clear();
    theirNormals.clear();
  }
  EXPECT_EQ(Encoded(read), Encoded(theirs));
  EXPECT_EQ(warnings, theirWarnings);
}

// Past 500 bytes a header starting "solid" is taken as binary when a byte
// above 127 follows within them.
std::vector<Facet> TenFacets() {
  std::vector<Facet> facets;
  for (int i = 0; i < 5; ++i) {
    for (const Facet& f : Facets()) facets.push_back(f);
  }
  return facets;
}

std::vector<Facet> WithZeroNormal() {
  std::vector<Facet> facets = Facets();
  facets[1].normal[1] = facets[1].normal[2] = 0;
  return facets;
}

// A part of a cylinder (smooth across its edges) closed by a flat cap (a
// crease of 90 degrees), without normals.
std::vector<Facet> CurvedWithoutNormals() {
  std::vector<Facet> facets;
  const int steps = 6;
  for (int i = 0; i < steps; ++i) {
    const float a0 = 0.2f * float(i), a1 = 0.2f * float(i + 1);
    const float x0 = std::cos(a0), y0 = std::sin(a0), x1 = std::cos(a1), y1 = std::sin(a1);
    facets.push_back({{0, 0, 0}, {x0, y0, 0, x1, y1, 0, x1, y1, 1}, 0});
    facets.push_back({{0, 0, 0}, {x0, y0, 0, x1, y1, 1, x0, y0, 1}, 0});
    facets.push_back({{0, 0, 0}, {0, 0, 1, x0, y0, 1, x1, y1, 1}, 0});
  }
  return facets;
}

std::vector<Facet> WithFacetColour() {
  std::vector<Facet> facets = Facets();
  facets[0].attribute = 0x801F;
  return facets;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshBinaryStl,
    testing::Values(StlCase{"Plain", BinaryStl("exported part", Facets()), MeshStlRead::Read},
                    StlCase{"HeaderStartingWithSolid", BinaryStl("solid\xff part", TenFacets()), MeshStlRead::Read},
                    StlCase{"ShortFileStartingWithSolid", BinaryStl("solid part", Facets()), MeshStlRead::NotMine},
                    StlCase{"NormalsToCompute", BinaryStl("part", WithZeroNormal()), MeshStlRead::Read},
                    StlCase{"CurvedWithoutNormals", BinaryStl("part", CurvedWithoutNormals()), MeshStlRead::Read},
                    StlCase{"FacetColours", BinaryStl("part", WithFacetColour()), MeshStlRead::NotMine},
                    StlCase{"MaterialiseColours", BinaryStl("COLOR=\x80\x40\x20\xff", WithFacetColour()),
                            MeshStlRead::NotMine}),
    [](const testing::TestParamInfo<StlCase>& info) { return std::string(info.param.name); });

TEST(MeshBinaryStlFailures, NameWhatIsWrong) {
  MeshTempFolder folder;
  std::vector<Facet> far = Facets();
  far[1].corners[3] = -6.6e20f;
  std::vector<Facet> nan = Facets();
  std::memcpy(&nan[0].corners[7], "\x00\x00\xc0\x7f", 4);
  const std::pair<std::string, const char*> cases[] = {
      {BinaryStl("far", far), "vertex 5 of mesh 1 lies at (-6.6e+20, 2.25, 0), beyond the bound of 1e15 on coordinates"},
      {BinaryStl("nan", nan), "vertex 3 of mesh 1 has a coordinate that is not a finite number"},
  };
  for (const auto& c : cases) {
    ZUNOScene scene;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(MeshReadFile(folder.Write("bad.stl", c.first), MeshSceneFromAssimpOptions(), scene, warnings, error));
    EXPECT_EQ(error, c.second);
  }
}

}  // namespace
