#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "U3DProgressiveEncoder.h"
#include "U3DTestFileWalker.h"
#include "U3DTestMeshes.h"

namespace {

using u3dtest::DecodedMesh;
using u3dtest::TestMesh;

constexpr uint32_t kDeclarationBlock = 0xFFFFFF31;
constexpr uint32_t kProgressiveBlock = 0xFFFFFF3C;

std::vector<uint8_t> FileOf(const u3d::U3DProgressiveEncoding& encoding) {
  std::vector<uint8_t> file;
  u3dtest::AppendBlock(&file, kDeclarationBlock, u3dtest::DeclarationData(encoding.declaration));
  for (const u3d::U3DProgressiveBlockData& block : encoding.blocks)
    u3dtest::AppendBlock(&file, kProgressiveBlock, block.data);
  return file;
}

// A face as its rotation that starts with the smallest corner; winding kept.
std::array<uint32_t, 3> Canonical(uint32_t a, uint32_t b, uint32_t c, int* rotation) {
  *rotation = (a < b && a < c) ? 0 : (b < c ? 1 : 2);
  const uint32_t p[3] = {a, b, c};
  return {p[*rotation], p[(*rotation + 1) % 3], p[(*rotation + 2) % 3]};
}

double Diagonal(const std::vector<float>& positions) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (size_t i = 0; i < positions.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3], static_cast<double>(positions[i]));
    hi[i % 3] = std::max(hi[i % 3], static_cast<double>(positions[i]));
  }
  return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                   (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

struct RoundTripCase {
  const char* name;
  TestMesh (*make)();
  uint32_t bits;
  uint32_t expectedDropped;
};
// Test lists and logs show the case by its name, not its bytes (which hold
// addresses).
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

TestMesh Sphere() { return u3dtest::MakeSphere(40, 60, 50.0f); }
// The sphere as a triangle soup: every face has positions of its own, as
// files that split vertices by normal or colour have them.
TestMesh Soup() {
  TestMesh t = u3dtest::MakeSphere(10, 16, 2.0f);
  std::vector<float> positions;
  for (uint32_t& p : t.mesh.facePositions) {
    positions.insert(positions.end(), &t.mesh.positions[3 * p], &t.mesh.positions[3 * p] + 3);
    p = static_cast<uint32_t>(positions.size() / 3 - 1);
  }
  t.mesh.positions = positions;
  return t;
}
TestMesh Grid() { return u3dtest::MakeAwkwardGrid(24); }

class ProgressiveRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ProgressiveRoundTripTest, DecodesToTheSameFacesWithinTheQuantisation) {
  const RoundTripCase& c = GetParam();
  const TestMesh source = c.make();
  u3d::U3DProgressiveEncodeOptions options;
  options.positionBits = c.bits;
  options.updatesPerBlock = 500;  // several blocks, so that state carries over
  u3d::U3DProgressiveEncoding encoding;
  std::string error;
  ASSERT_TRUE(u3d::U3DEncodeProgressiveMesh(source.declaration, source.mesh, options, &encoding, error)) << error;
  EXPECT_EQ(encoding.droppedFaces, c.expectedDropped);
  EXPECT_EQ(encoding.blocks.size(), (encoding.declaration.finalMaximumResolution + 499) / 500);

  std::vector<DecodedMesh> decoded;
  ASSERT_TRUE(u3dtest::DecodeMeshes(FileOf(encoding), &decoded, &error)) << error;
  ASSERT_EQ(decoded.size(), 1u);
  const u3d::U3DMeshUnderConstruction& out = decoded[0].mesh;
  const u3d::U3DMeshUnderConstruction& in = source.mesh;
  const std::vector<uint32_t>& from = encoding.sourcePosition;
  // Positions at the same place are written once; compare faces through
  // the first source position at each place.
  std::map<std::array<float, 3>, uint32_t> firstAt;
  std::vector<uint32_t> rep(in.ResolutionNow());
  for (uint32_t v = 0; v < in.ResolutionNow(); ++v) {
    rep[v] = firstAt.emplace(std::array<float, 3>{in.positions[3 * v], in.positions[3 * v + 1], in.positions[3 * v + 2]}, v)
                 .first->second;
  }
  // Each place once, except where a face has two corners there.
  ASSERT_GE(out.ResolutionNow(), firstAt.size());
  ASSERT_LE(out.ResolutionNow(), firstAt.size() + 2);
  ASSERT_EQ(out.FaceCount(), in.FaceCount() - c.expectedDropped);

  // Every position within the diagonal / 2^bits of its source.
  const double bound = Diagonal(in.positions) / std::ldexp(1.0, static_cast<int>(c.bits));
  for (uint32_t i = 0; i < out.ResolutionNow(); ++i) {
    double e = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = static_cast<double>(out.positions[3 * i + k]) - in.positions[3 * from[i] + k];
      e += d * d;
    }
    ASSERT_LE(std::sqrt(e), bound) << "position " << i;
  }

  // The same faces, winding kept; matched face by face, their attributes.
  std::multimap<std::array<uint32_t, 3>, uint32_t> sourceFaces;
  for (uint32_t f = 0; f < in.FaceCount(); ++f) {
    int r;
    sourceFaces.emplace(Canonical(rep[in.facePositions[3 * f]], rep[in.facePositions[3 * f + 1]],
                                  rep[in.facePositions[3 * f + 2]], &r), f);
  }
  const u3d::U3DMeshDeclaration& d = encoding.declaration;
  const uint32_t layers = d.MaxTextureLayers();
  for (uint32_t f = 0; f < out.FaceCount(); ++f) {
    int r;
    const auto key = Canonical(rep[from[out.facePositions[3 * f]]], rep[from[out.facePositions[3 * f + 1]]],
                               rep[from[out.facePositions[3 * f + 2]]], &r);
    auto it = sourceFaces.find(key);
    ASSERT_NE(it, sourceFaces.end()) << "decoded face " << f << " has no source face";
    const uint32_t g = it->second;
    sourceFaces.erase(it);
    int sr;
    Canonical(rep[in.facePositions[3 * g]], rep[in.facePositions[3 * g + 1]], rep[in.facePositions[3 * g + 2]], &sr);
    EXPECT_EQ(out.faceShading[f], in.faceShading[g]);
    // A face with two corners at one place has no area, and a position with
    // only such faces has nothing to predict its normal from (it comes back
    // as zero): nothing of it can be seen, so its corners are not compared.
    if (key[0] == key[1] || key[1] == key[2] || key[0] == key[2]) continue;
    for (int k = 0; k < 3; ++k) {
      const uint32_t oc = 3 * f + (k + r) % 3, sc = 3 * g + (k + sr) % 3;
      const float* n = &out.normals[3 * out.faceNormals[oc]];
      const float* m = &in.normals[3 * in.faceNormals[sc]];
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      double e = 0;
      for (int j = 0; j < 3; ++j) e += (n[j] / length - m[j]) * (n[j] / length - m[j]);
      EXPECT_LE(std::sqrt(e), 4 * d.inverseQuant[1]) << "normal of face " << f << " corner " << k;
      if (in.faceShading[g] == 0 && layers) {
        const float* t = &out.texCoords[4 * out.faceTexCoords[3 * layers * f + (k + r) % 3]];
        const float* s = &in.texCoords[4 * in.faceTexCoords[3 * layers * g + (k + sr) % 3]];
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(t[j], s[j], d.inverseQuant[2] * 0.51) << "face " << f;
      }
      if (!out.faceDiffuse.empty()) {
        const float* cd = &out.diffuse[4 * out.faceDiffuse[oc]];
        const float* cs = &in.diffuse[4 * in.faceDiffuse[sc]];
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(cd[j], cs[j], d.inverseQuant[3] * 0.51) << "face " << f;
      }
      if (in.faceShading[g] == 1 && !out.faceSpecular.empty()) {
        const float* cd = &out.specular[4 * out.faceSpecular[oc]];
        const float* cs = &in.specular[4 * in.faceSpecular[sc]];
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(cd[j], cs[j], d.inverseQuant[4] * 0.51) << "face " << f;
      }
    }
  }
  EXPECT_EQ(sourceFaces.size(), c.expectedDropped);
}

INSTANTIATE_TEST_SUITE_P(Meshes, ProgressiveRoundTripTest,
                         ::testing::Values(RoundTripCase{"Sphere20", Sphere, 20, 0},
                                           RoundTripCase{"Soup16", Soup, 16, 0},
                                           RoundTripCase{"Sphere12", Sphere, 12, 0},
                                           RoundTripCase{"Grid20", Grid, 20, 1},
                                           RoundTripCase{"Grid12", Grid, 12, 1},
                                           RoundTripCase{"Grid8", Grid, 8, 1}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(ProgressiveEncoderTest, RejectsBadInputWithAMessage) {
  struct Case {
    const char* what;
    void (*spoil)(TestMesh*, u3d::U3DProgressiveEncodeOptions*);
  };
  const Case cases[] = {
      {"bits below 8", [](TestMesh*, u3d::U3DProgressiveEncodeOptions* o) { o->positionBits = 7; }},
      {"bits above 24", [](TestMesh*, u3d::U3DProgressiveEncodeOptions* o) { o->positionBits = 25; }},
      {"corner past the positions", [](TestMesh* t, u3d::U3DProgressiveEncodeOptions*) { t->mesh.facePositions[4] = 1u << 30; }},
      {"shading id out of range", [](TestMesh* t, u3d::U3DProgressiveEncodeOptions*) { t->mesh.faceShading[0] = 9; }},
      {"normal index out of range", [](TestMesh* t, u3d::U3DProgressiveEncodeOptions*) { t->mesh.faceNormals[0] = 1u << 30; }},
      {"not a number", [](TestMesh* t, u3d::U3DProgressiveEncodeOptions*) { t->mesh.positions[3] = std::nanf(""); }},
      {"far from the origin", [](TestMesh* t, u3d::U3DProgressiveEncodeOptions* o) {
         for (size_t i = 0; i < t->mesh.positions.size(); i += 3) t->mesh.positions[i] += 1e9f;
         o->positionBits = 24;
       }},
  };
  for (const Case& c : cases) {
    TestMesh mesh = u3dtest::MakeSphere(4, 6, 1.0f);
    u3d::U3DProgressiveEncodeOptions options;
    c.spoil(&mesh, &options);
    u3d::U3DProgressiveEncoding encoding;
    std::string error;
    EXPECT_FALSE(u3d::U3DEncodeProgressiveMesh(mesh.declaration, mesh.mesh, options, &encoding, error)) << c.what;
    EXPECT_NE(error.find("Sphere"), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace

// Normals are as precise as the geometry they sit on: a normal that differs
// from what the decoded faces predict by less than their corners'
// quantisation can tell is sent as the prediction, and the corners of a
// position whose normals differ that little share one, so noise below that
// precision costs nothing, while a normal turned well past it is kept.
TEST(ProgressiveEncoderTest, NormalNoiseBelowThePositionPrecisionCostsNothing) {
  auto encodedSize = [](const TestMesh& mesh) {
    u3d::U3DProgressiveEncodeOptions options;
    options.positionBits = 12;
    u3d::U3DProgressiveEncoding encoding;
    std::string error;
    EXPECT_TRUE(u3d::U3DEncodeProgressiveMesh(mesh.declaration, mesh.mesh, options, &encoding, error)) << error;
    size_t size = 0;
    for (const u3d::U3DProgressiveBlockData& block : encoding.blocks) size += block.data.size();
    return size;
  };
  auto turned = [](TestMesh mesh, double angle) {
    // Each normal tipped by `angle` about an axis across it, alternating in
    // direction, then made unit length again.
    for (size_t i = 0; i + 2 < mesh.mesh.normals.size(); i += 3) {
      float* n = &mesh.mesh.normals[i];
      const double sign = (i / 3) % 2 ? 1 : -1;
      const double t[3] = {-n[1], n[0], 0};  // across n (for the poles: any small turn)
      double m[3];
      for (int k = 0; k < 3; ++k) m[k] = n[k] + sign * angle * t[k];
      const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
      for (int k = 0; k < 3; ++k) n[k] = static_cast<float>(m[k] / length);
    }
    return mesh;
  };
  // Every corner with a normal of its own, as facet normals come: those
  // that the geometry cannot tell apart are sent as one.
  auto perCorner = [](TestMesh mesh) {
    std::vector<float> normals;
    for (uint32_t& n : mesh.mesh.faceNormals) {
      normals.insert(normals.end(), &mesh.mesh.normals[3 * n], &mesh.mesh.normals[3 * n] + 3);
      n = static_cast<uint32_t>(normals.size() / 3 - 1);
    }
    mesh.mesh.normals = normals;
    return mesh;
  };
  const TestMesh sphere = u3dtest::MakeSphere(40, 60, 50.0f);
  const size_t clean = encodedSize(sphere);
  EXPECT_EQ(encodedSize(turned(sphere, 0.001)), clean);
  EXPECT_EQ(encodedSize(turned(perCorner(sphere), 0.001)), clean);
  EXPECT_GT(encodedSize(turned(sphere, 0.2)), clean + 1000);
}

namespace {

// A closed cylinder as flat-shaded formats give it: every corner carries its
// face's own normal. Its side turns 15 degrees from facet to facet; its rims
// are 90-degree creases.
TestMesh FacetedCylinder() {
  TestMesh t;
  t.declaration.name = "Cylinder";
  t.declaration.shadings.resize(1);
  u3d::U3DMeshUnderConstruction& m = t.mesh;
  constexpr uint32_t kSegments = 24, kRings = 4;
  const double pi = 3.14159265358979323846;
  for (uint32_t r = 0; r <= kRings; ++r) {
    for (uint32_t s = 0; s < kSegments; ++s) {
      const double phi = 2 * pi * s / kSegments;
      m.positions.insert(m.positions.end(), {static_cast<float>(10 * std::cos(phi)),
                                             static_cast<float>(10 * std::sin(phi)), 5.0f * r});
    }
  }
  const uint32_t bottom = (kRings + 1) * kSegments, top = bottom + 1;
  m.positions.insert(m.positions.end(), {0, 0, 0, 0, 0, 5.0f * kRings});
  auto add = [&m](uint32_t a, uint32_t b, uint32_t c) {
    const float* p[3] = {&m.positions[3 * a], &m.positions[3 * b], &m.positions[3 * c]};
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) u[i] = p[1][i] - p[0][i], v[i] = p[2][i] - p[0][i];
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const uint32_t normal = static_cast<uint32_t>(m.normals.size() / 3);
    for (double x : n) m.normals.push_back(static_cast<float>(x / l));
    m.faceShading.push_back(0);
    m.facePositions.insert(m.facePositions.end(), {a, b, c});
    m.faceNormals.insert(m.faceNormals.end(), {normal, normal, normal});
  };
  auto at = [](uint32_t r, uint32_t s) { return r * kSegments + s % kSegments; };
  for (uint32_t s = 0; s < kSegments; ++s) {
    for (uint32_t r = 0; r < kRings; ++r) {
      add(at(r, s), at(r, s + 1), at(r + 1, s + 1));
      add(at(r, s), at(r + 1, s + 1), at(r + 1, s));
    }
    add(bottom, at(0, s + 1), at(0, s));
    add(top, at(kRings, s), at(kRings, s + 1));
  }
  return t;
}

double AngleDegrees(const float* a, const float* b) {
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / 3.14159265358979323846;
}

// Facet normals give way to one smooth normal per position where the faces
// turn gently, within the stated angle of every facet; creases keep a normal
// for each side. Without the angle, facet normals come back as they were.
TEST(ProgressiveEncoderTest, FacetNormalsShadeSmoothExceptAcrossCreases) {
  const TestMesh source = FacetedCylinder();
  const u3d::U3DMeshUnderConstruction& in = source.mesh;
  std::map<std::array<uint32_t, 3>, uint32_t> sourceFace;
  for (uint32_t f = 0; f < in.FaceCount(); ++f) {
    int r;
    sourceFace[Canonical(in.facePositions[3 * f], in.facePositions[3 * f + 1], in.facePositions[3 * f + 2], &r)] = f;
  }
  std::map<double, size_t> bytes;
  for (const double angle : {20.0, 0.0}) {
    SCOPED_TRACE(angle);
    u3d::U3DProgressiveEncodeOptions options;
    options.positionBits = 16;
    options.facetSmoothingDegrees = angle;
    u3d::U3DProgressiveEncoding encoding;
    std::string error;
    ASSERT_TRUE(u3d::U3DEncodeProgressiveMesh(source.declaration, in, options, &encoding, error)) << error;
    for (const u3d::U3DProgressiveBlockData& block : encoding.blocks) bytes[angle] += block.data.size();
    std::vector<DecodedMesh> decoded;
    ASSERT_TRUE(u3dtest::DecodeMeshes(FileOf(encoding), &decoded, &error)) << error;
    const u3d::U3DMeshUnderConstruction& out = decoded.at(0).mesh;
    ASSERT_EQ(out.FaceCount(), in.FaceCount());
    // Per decoded position: the normals its side corners and its cap corners
    // come back with.
    std::map<uint32_t, std::vector<const float*>> side, cap;
    for (uint32_t f = 0; f < out.FaceCount(); ++f) {
      int r, sr;
      const uint32_t* p = &out.facePositions[3 * f];
      const auto key = Canonical(encoding.sourcePosition[p[0]], encoding.sourcePosition[p[1]],
                                 encoding.sourcePosition[p[2]], &r);
      ASSERT_EQ(sourceFace.count(key), 1u) << "decoded face " << f;
      const uint32_t g = sourceFace[key];
      Canonical(in.facePositions[3 * g], in.facePositions[3 * g + 1], in.facePositions[3 * g + 2], &sr);
      const float* facet = &in.normals[3 * in.faceNormals[3 * g]];
      const bool isCap = std::fabs(facet[2]) > 0.5f;
      for (int k = 0; k < 3; ++k) {
        const float* n = &out.normals[3 * out.faceNormals[3 * f + (k + r) % 3]];
        EXPECT_LE(AngleDegrees(n, facet), angle > 0 ? angle : 1.0) << "face " << f << " corner " << k;
        (isCap ? cap : side)[p[(k + r) % 3]].push_back(n);
      }
    }
    size_t smooth = 0, faceted = 0;
    for (const auto& [position, normals] : side) {
      for (const float* n : normals) (AngleDegrees(n, normals[0]) < 1e-3 ? smooth : faceted)++;
      for (const float* c : cap[position]) EXPECT_GT(AngleDegrees(c, normals[0]), 50) << "rim " << position;
    }
    if (angle > 0) {
      EXPECT_EQ(faceted, 0u);
    } else {
      EXPECT_GT(faceted, smooth / 2);
    }
  }
  EXPECT_LT(bytes[20.0], bytes[0.0]);
}

}  // namespace

// Large enough for the updates to be walked and the blocks coded on worker
// threads (several walkers, each starting from the mesh the blocks before
// its own leave, when no colours or texture coordinates are numbered as the
// walk goes): the bytes are those of a single thread (which the round trips
// above check), for every kind of data the blocks carry.
TEST(ProgressiveEncoderTest, WorkerThreadsWriteTheSameBytes) {
  TestMesh faceted = u3dtest::MakeSphere(90, 140, 50.0f);
  {
    u3d::U3DMeshUnderConstruction& m = faceted.mesh;
    m.normals.clear();
    m.faceNormals.clear();
    for (uint32_t f = 0; f < m.FaceCount(); ++f) {
      const float* p[3];
      for (int c = 0; c < 3; ++c) p[c] = &m.positions[3 * m.facePositions[3 * f + c]];
      double u[3], v[3];
      for (int i = 0; i < 3; ++i) u[i] = p[1][i] - p[0][i], v[i] = p[2][i] - p[0][i];
      const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (double x : n) m.normals.push_back(static_cast<float>(x / l));
      m.faceNormals.insert(m.faceNormals.end(), 3, f);
    }
  }
  struct Case {
    const char* name;
    TestMesh mesh;
    uint32_t bits;
    double smoothing;
  };
  const Case cases[] = {
      {"faceted sphere smoothed", faceted, 16, 20},
      // Its few normals take the unsmoothed path.
      {"grid with colours and texture coordinates", u3dtest::MakeAwkwardGrid(120), 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.mesh.mesh.ResolutionNow(), 3u * 4096);
    u3d::U3DProgressiveEncoding encodings[3];
    const uint32_t threads[3] = {1, 3, 8};
    for (int i = 0; i < 3; ++i) {
      u3d::U3DProgressiveEncodeOptions options;
      options.positionBits = c.bits;
      options.facetSmoothingDegrees = c.smoothing;
      options.updatesPerBlock = 1000;
      options.threads = threads[i];
      std::string error;
      ASSERT_TRUE(u3d::U3DEncodeProgressiveMesh(c.mesh.declaration, c.mesh.mesh, options, &encodings[i], error))
          << error;
    }
    for (int i = 1; i < 3; ++i) {
      SCOPED_TRACE(threads[i]);
      EXPECT_EQ(encodings[0].declaration.normalCount, encodings[i].declaration.normalCount);
      EXPECT_EQ(encodings[0].declaration.diffuseCount, encodings[i].declaration.diffuseCount);
      ASSERT_EQ(encodings[0].blocks.size(), encodings[i].blocks.size());
      for (size_t b = 0; b < encodings[0].blocks.size(); ++b) {
        EXPECT_EQ(encodings[0].blocks[b].start, encodings[i].blocks[b].start);
        ASSERT_EQ(encodings[0].blocks[b].data, encodings[i].blocks[b].data) << "block " << b;
      }
    }
  }
}

// A mesh without faces (or without anything) is still a mesh: its positions
// alone go into the blocks, and none at all gives no block.
TEST(ProgressiveEncoderTest, MeshesWithoutFacesEncode) {
  for (const uint32_t points : {0u, 3u}) {
    SCOPED_TRACE(points);
    TestMesh t;
    t.declaration.name = "Points";
    t.declaration.shadings.resize(1);
    for (uint32_t i = 0; i < points; ++i) t.mesh.positions.insert(t.mesh.positions.end(), {float(i), 1, 2});
    u3d::U3DProgressiveEncoding encoding;
    std::string error;
    ASSERT_TRUE(u3d::U3DEncodeProgressiveMesh(t.declaration, t.mesh, u3d::U3DProgressiveEncodeOptions(), &encoding,
                                              error))
        << error;
    EXPECT_EQ(encoding.declaration.finalMaximumResolution, points);
    ASSERT_EQ(encoding.blocks.size(), points == 0 ? 0u : 1u);
    if (points == 0) continue;
    std::vector<DecodedMesh> decoded;
    ASSERT_TRUE(u3dtest::DecodeMeshes(FileOf(encoding), &decoded, &error)) << error;
    EXPECT_EQ(decoded.at(0).mesh.ResolutionNow(), points);
  }
}
