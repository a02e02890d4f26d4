// Facet normals made smooth for compact U3D and its poster: gentle turns
// share a normal, creases keep one for each side, other normals stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "ZUNOSceneSmoothNormals.h"

namespace {

constexpr uint32_t kSegments = 24;  // the side turns 15 degrees from facet to facet

// A closed cylinder (radius 10, two rings of quads), every corner with its
// face's own normal; without caps and with radial normals when `smooth`.
ZUNOSceneMesh Cylinder(bool smooth) {
  ZUNOSceneMesh m;
  const double pi = 3.14159265358979323846;
  for (int r = 0; r <= 2; ++r) {
    for (uint32_t s = 0; s < kSegments; ++s) {
      const double phi = 2 * pi * s / kSegments;
      m.positions.insert(m.positions.end(), {float(10 * std::cos(phi)), float(10 * std::sin(phi)), 5.0f * r});
    }
  }
  const uint32_t bottom = 3 * kSegments, top = bottom + 1;
  m.positions.insert(m.positions.end(), {0, 0, 0, 0, 0, 10});
  auto add = [&m, smooth](uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t corners[3] = {a, b, c};
    const float* p[3] = {&m.positions[3 * a], &m.positions[3 * b], &m.positions[3 * c]};
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) u[i] = p[1][i] - p[0][i], v[i] = p[2][i] - p[0][i];
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (uint32_t corner : corners) {
      m.indices.push_back(corner);
      m.normalIndices.push_back(static_cast<uint32_t>(m.normals.size() / 3));
      const float* q = &m.positions[3 * corner];
      if (smooth) m.normals.insert(m.normals.end(), {q[0] / 10, q[1] / 10, 0});
      else for (double x : n) m.normals.push_back(float(x / l));
    }
  };
  auto at = [](uint32_t r, uint32_t s) { return r * kSegments + s % kSegments; };
  for (uint32_t s = 0; s < kSegments; ++s) {
    for (uint32_t r = 0; r < 2; ++r) {
      add(at(r, s), at(r, s + 1), at(r + 1, s + 1));
      add(at(r, s), at(r + 1, s + 1), at(r + 1, s));
    }
    if (smooth) continue;
    add(bottom, at(0, s + 1), at(0, s));
    add(top, at(2, s), at(2, s + 1));
  }
  return m;
}

const float* NormalOf(const ZUNOSceneMesh& m, size_t corner) {
  return &m.normals[3 * size_t(m.normalIndices.empty() ? m.indices[corner] : m.normalIndices[corner])];
}

double AngleDegrees(const float* a, const float* b) {
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / 3.14159265358979323846;
}

TEST(SceneSmoothNormalsTest, GentleTurnsShareANormalAndCreasesStay) {
  const ZUNOSceneMesh before = Cylinder(false);
  ZUNOSceneMesh after = before;
  ASSERT_TRUE(ZUNOSceneSmoothFacetNormals(after, kZUNOCompactSmoothingDegrees));
  ASSERT_EQ(after.indices, before.indices);
  std::map<uint32_t, const float*> side, cap;  // per position: the first side and cap normal
  for (size_t c = 0; c < after.indices.size(); ++c) {
    const float* facet = NormalOf(before, c);
    const float* n = NormalOf(after, c);
    EXPECT_LE(AngleDegrees(n, facet), kZUNOCompactSmoothingDegrees) << "corner " << c;
    auto& first = (std::fabs(facet[2]) > 0.5f ? cap : side)[after.indices[c]];
    if (!first) first = n;
    EXPECT_LT(AngleDegrees(n, first), 1e-4) << "corner " << c << " has a normal of its own";
  }
  for (const auto& [position, n] : side) {
    if (cap.count(position)) {
      EXPECT_GT(AngleDegrees(n, cap[position]), 50) << "rim position " << position;
    }
  }
}

TEST(SceneSmoothNormalsTest, MeshesWithoutFacetNormalsStayAsTheyAre) {
  struct Case {
    const char* what;
    void (*spoil)(ZUNOSceneMesh&);
  };
  const Case cases[] = {
      {"smooth normals", [](ZUNOSceneMesh& m) { m = Cylinder(true); }},
      {"no normals", [](ZUNOSceneMesh& m) { m.normals.clear(), m.normalIndices.clear(); }},
      {"normal index past the normals", [](ZUNOSceneMesh& m) { m.normalIndices[5] = 1u << 30; }},
      {"corner past the positions", [](ZUNOSceneMesh& m) { m.indices[7] = 1u << 30; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZUNOSceneMesh mesh = Cylinder(false);
    c.spoil(mesh);
    const ZUNOSceneMesh before = mesh;
    EXPECT_FALSE(ZUNOSceneSmoothFacetNormals(mesh, kZUNOCompactSmoothingDegrees));
    EXPECT_EQ(mesh.normals, before.normals);
    EXPECT_EQ(mesh.normalIndices, before.normalIndices);
  }
}

}  // namespace
