#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "U3DProgressiveArithmetic.h"
#include "U3DTestFileWalker.h"

namespace {

using u3dtest::DecodedMesh;

std::string FixturePath(const char* name) { return std::string(ZUNO_U3D_FIXTURES) + "/" + name; }

bool LoadFixture(const char* name, std::vector<uint8_t>* bytes) {
  *bytes = u3dtest::ReadFileBytes(FixturePath(name));
  return !bytes->empty();
}

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
float FromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct MeshExpectation {
  const char* name;
  uint32_t positions;
  uint32_t faces;
  uint32_t normals;
};

struct FixtureCase {
  const char* file;
  std::vector<MeshExpectation> meshes;
  const char* sha256;  // of the model-space triangle text; null when not published
  float boxMin;        // model-space box over all meshes, every axis
  float boxMax;
  // Of the normal used at every face corner (index and bit patterns): the
  // values of the reference writer's arithmetic model with correctly rounded
  // acos and sin, recorded from a straightforward evaluation of every
  // normal, so that shortcuts in the decoder or another platform's maths
  // library cannot change them unnoticed.
  const char* cornerNormalSha256;
};
// Shown by its file, not its bytes (addresses and padding).
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

std::string CornerNormalText(const std::vector<DecodedMesh>& meshes) {
  std::string text;
  char line[64];
  for (const DecodedMesh& m : meshes) {
    for (uint32_t n : m.mesh.faceNormals) {
      const float* v = &m.mesh.normals[3 * static_cast<size_t>(n)];
      std::snprintf(line, sizeof line, "%u %08x %08x %08x\n", n, Bits(v[0]), Bits(v[1]), Bits(v[2]));
      text += line;
    }
  }
  return text;
}

class ProgressiveFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ProgressiveFixtureTest, DecodesToTheSourceGeometry) {
  const FixtureCase& c = GetParam();
  std::vector<uint8_t> bytes;
  if (!LoadFixture(c.file, &bytes)) GTEST_SKIP() << "fixture missing: " << c.file;
  std::vector<DecodedMesh> meshes;
  std::string error;
  ASSERT_TRUE(u3dtest::DecodeMeshes(bytes, &meshes, &error)) << error;
  ASSERT_EQ(meshes.size(), c.meshes.size());
  for (size_t i = 0; i < meshes.size(); ++i) {
    const MeshExpectation& want = c.meshes[i];
    const DecodedMesh& got = meshes[i];
    EXPECT_EQ(got.declaration.name, want.name);
    EXPECT_EQ(got.mesh.ResolutionNow(), want.positions) << want.name;
    EXPECT_EQ(got.mesh.FaceCount(), want.faces) << want.name;
    EXPECT_EQ(got.mesh.normals.size() / 3, want.normals) << want.name;
    for (uint32_t f = 0; f < got.mesh.FaceCount(); ++f) {
      const uint32_t* p = &got.mesh.facePositions[3 * f];
      EXPECT_TRUE(p[0] != p[1] && p[1] != p[2] && p[0] != p[2]) << want.name << " face " << f;
      for (int k = 0; k < 3; ++k) {
        EXPECT_LT(got.mesh.faceNormals[3 * f + k], got.mesh.normals.size() / 3);
      }
    }
  }
  float lo = 1e30f, hi = -1e30f;
  for (const DecodedMesh& m : meshes) {
    for (float v : m.mesh.positions) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  EXPECT_NEAR(lo, c.boxMin, 1e-4);
  EXPECT_NEAR(hi, c.boxMax, 1e-4);
  if (c.sha256) {
    EXPECT_EQ(u3dtest::Sha256Hex(u3dtest::TriangleText(meshes)), c.sha256);
  }
  EXPECT_EQ(u3dtest::Sha256Hex(CornerNormalText(meshes)), c.cornerNormalSha256);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProgressiveFixtureTest,
    ::testing::Values(
        FixtureCase{"cube_progressive.u3d", {{"CubeMesh", 8, 12, 65}}, nullptr, 0.0f, 0.999528f,
                    "55134afe32f455729b0ec09bd4c5ec27ca731a11e3ceadc2b0bf266dc5456208"},
        FixtureCase{"scene_progressive.u3d",
                    {{"BoxMesh", 8, 12, 70}, {"TetraMesh", 4, 4, 18}, {"PlateMesh", 4, 2, 6}},
                    "40ee25095cde9baad641ad8545e909df645fbb519bf6a28eb819b36b89d86533", -4.99798f,
                    4.99798f, "b41d3fe25617f45d84585bc6a3ec41187051c27e7c5b399f817b24854e2ee70f"},
        FixtureCase{"sphere_progressive.u3d",
                    {{"SphereMesh", 100002, 200000, 718237}},
                    "57f5d3e52974206ec32e47e4307207a4c21d19a35e4631cc4f56bd37d5386751", -49.9869f,
                    49.9869f, "1e62f9d87e74e16f44255fb98158cf1f243e9a1142ef2d424a4c62dc7435ae55"}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(ProgressiveFixtureTest, CubeCornersAtZeroKeepTheWritersResidue) {
  // The writer's double rounding leaves -2.86e-8 where the source has 0;
  // plain binary32 arithmetic would give exactly 0.
  std::vector<uint8_t> bytes;
  if (!LoadFixture("cube_progressive.u3d", &bytes)) GTEST_SKIP();
  std::vector<DecodedMesh> meshes;
  std::string error;
  ASSERT_TRUE(u3dtest::DecodeMeshes(bytes, &meshes, &error)) << error;
  bool residueSeen = false;
  for (float v : meshes[0].mesh.positions) residueSeen |= Bits(v) == 0xB2F60000u;
  EXPECT_TRUE(residueSeen);
}

TEST(ProgressiveArithmeticTest, RebuildRoundsTwiceLikeTheReferenceWriter) {
  struct Case {
    uint32_t prediction, step;
    bool negative;
    uint32_t magnitude;
    uint32_t expected;
  };
  const Case cases[] = {
      {0x3F7FE10C, 0x3AB4B41E, true, 725, 0xB2F60000},   // 0.99952769 - 725 steps
      {0x00000000, 0x3AB4B41E, false, 725, 0x3F7FE10C},  // first position, absolute
      {0x3F800000, 0x3F800000, false, 0, 0x3F800000},    // zero magnitude keeps the prediction
      {0x00000000, 0x3F800000, true, 1, 0xBF800000},
      // 1 + 2^-24 + 2^-60: above the halfway point only when the sum keeps
      // 64 bits; at 53 bits it becomes a tie and rounds down to 1.
      {0x3F800000, 0x27800800, false, 16773121, 0x3F800001},
  };
  const u3d::U3DExtendedPrecisionScope precision;
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(u3d::U3DRebuildQuantised(FromBits(c.prediction), FromBits(c.step), c.negative,
                                            c.magnitude)),
              c.expected)
        << std::hex << c.prediction << " " << c.magnitude;
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
TEST(ProgressiveArithmeticTest, FullPrecisionEvenWhenTheSystemStartsAt53Bits) {
  uint16_t saved, reduced;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved));
  reduced = static_cast<uint16_t>((saved & ~0x0300) | 0x0200);
  __asm__ __volatile__("fldcw %0" : : "m"(reduced));
  uint32_t result;
  {
    const u3d::U3DExtendedPrecisionScope precision;
    result = Bits(u3d::U3DRebuildQuantised(1.0f, FromBits(0x27800800), false, 16773121));
  }
  uint16_t after;
  __asm__ __volatile__("fnstcw %0" : "=m"(after));
  __asm__ __volatile__("fldcw %0" : : "m"(saved));
  EXPECT_EQ(result, 0x3F800001u);
  EXPECT_EQ(after, reduced);  // the caller's setting comes back
}
#endif

}  // namespace
