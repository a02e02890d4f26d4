#include "U3DTestMeshes.h"

#include <cmath>

namespace u3dtest {
namespace {

void AddFace(u3d::U3DMeshUnderConstruction* m, uint32_t shading, uint32_t a, uint32_t b, uint32_t c) {
  m->faceShading.push_back(shading);
  m->facePositions.insert(m->facePositions.end(), {a, b, c});
  m->faceNormals.insert(m->faceNormals.end(), {a, b, c});
}

}  // namespace

TestMesh MakeSphere(uint32_t rings, uint32_t segments, float radius) {
  TestMesh t;
  t.declaration.name = "Sphere";
  t.declaration.shadings.resize(1);
  u3d::U3DMeshUnderConstruction& m = t.mesh;
  const double pi = 3.14159265358979323846;
  for (uint32_t r = 0; r <= rings; ++r) {
    const double theta = pi * r / rings;
    for (uint32_t s = 0; s < segments; ++s) {
      const double phi = 2 * pi * s / segments;
      const float n[3] = {static_cast<float>(std::sin(theta) * std::cos(phi)),
                          static_cast<float>(std::sin(theta) * std::sin(phi)),
                          static_cast<float>(std::cos(theta))};
      for (int c = 0; c < 3; ++c) {
        m.positions.push_back(radius * n[c]);
        m.normals.push_back(n[c]);
      }
      if (r == 0 || r == rings) break;  // one position at each pole
    }
  }
  auto index = [segments, rings](uint32_t r, uint32_t s) -> uint32_t {
    if (r == 0) return 0;
    if (r == rings) return 1 + (rings - 1) * segments;
    return 1 + (r - 1) * segments + s % segments;
  };
  for (uint32_t r = 0; r < rings; ++r) {
    for (uint32_t s = 0; s < segments; ++s) {
      const uint32_t a = index(r, s), b = index(r + 1, s), c = index(r + 1, s + 1), d = index(r, s + 1);
      if (r != 0) AddFace(&m, 0, a, b, d);
      if (r != rings - 1) AddFace(&m, 0, b, c, d);
    }
  }
  return t;
}

TestMesh MakeAwkwardGrid(uint32_t size) {
  TestMesh t;
  u3d::U3DMeshDeclaration& d = t.declaration;
  d.name = "Grid";
  d.shadings.resize(2);
  d.shadings[0].attributes = u3d::kShadingDiffuseColors;
  d.shadings[0].textureLayers = 1;
  d.shadings[0].textureDimensions = {2};
  d.shadings[1].attributes = u3d::kShadingDiffuseColors | u3d::kShadingSpecularColors;
  d.shadings[1].originalId = 1;
  u3d::U3DMeshUnderConstruction& m = t.mesh;
  for (uint32_t y = 0; y <= size; ++y) {
    for (uint32_t x = 0; x <= size; ++x) {
      const float h = 0.25f * std::sin(0.7f * x) * std::cos(0.5f * y);
      m.positions.insert(m.positions.end(), {static_cast<float>(x), static_cast<float>(y), h});
    }
  }
  m.normals.insert(m.normals.end(), {0, 0, 1, 0.6f, 0, 0.8f, 0, -0.6f, 0.8f});
  auto colour = [&m](float r, float g, float b) { m.diffuse.insert(m.diffuse.end(), {r, g, b, 1.0f}); };
  for (uint32_t p = 0; p < (size + 1) * (size + 1); ++p) colour(p % 2 ? 0.9f : 0.2f, 0.3f, 0.01f * (p % 100));
  auto at = [size](uint32_t x, uint32_t y) { return y * (size + 1) + x; };
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      const uint32_t shading = (x + y) % 5 == 0 ? 1 : 0;
      const uint32_t a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), e = at(x, y + 1);
      const uint32_t faces[2][3] = {{a, b, c}, {a, c, e}};
      for (const auto& f : faces) {
        m.faceShading.push_back(shading);
        m.facePositions.insert(m.facePositions.end(), f, f + 3);
        const uint32_t n = (x * 7 + y) % 3;
        m.faceNormals.insert(m.faceNormals.end(), {n, n, (n + 1) % 3});
        // Odd rows: colours per face (a seam at every quad edge); even rows
        // shared by position.
        for (int k = 0; k < 3; ++k) {
          uint32_t colourIndex = f[k];
          if (y % 2) {
            colourIndex = static_cast<uint32_t>(m.diffuse.size() / 4);
            colour(0.1f * (x % 10), 0.05f * (y % 20), 0.5f);
          }
          m.faceDiffuse.push_back(colourIndex);
          m.faceSpecular.push_back(0);
          const float px = m.positions[3 * f[k]], py = m.positions[3 * f[k] + 1];
          m.faceTexCoords.push_back(static_cast<uint32_t>(m.texCoords.size() / 4));
          m.texCoords.insert(m.texCoords.end(), {px / size, (y % 2 ? 1.0f - py / size : py / size), 0, 0});
        }
      }
    }
  }
  m.specular.insert(m.specular.end(), {0.5f, 0.5f, 0.5f, 1.0f});
  // Two more faces on the edge (0, 1): three faces share it.
  const uint32_t above = static_cast<uint32_t>(m.positions.size() / 3);
  m.positions.insert(m.positions.end(), {0.5f, -0.5f, 1.0f, 0.5f, -0.5f, -1.0f});
  // An isolated vertex far from the rest, and a second position where
  // (0, 0) is.
  m.positions.insert(m.positions.end(), {-3.0f, 2.0f, 5.0f, 0.0f, 0.0f, m.positions[2]});
  const uint32_t twin = above + 3;
  const uint32_t extra[4][3] = {{at(0, 0), above, at(1, 0)}, {at(1, 0), above + 1, at(0, 0)},
                                {at(0, 0), at(0, 0), at(1, 0)},  // a repeated corner: left out
                                {at(0, 0), twin, at(1, 0)}};     // two corners at one place: kept
  for (const auto& f : extra) {
    m.faceShading.push_back(1);
    m.facePositions.insert(m.facePositions.end(), f, f + 3);
    m.faceNormals.insert(m.faceNormals.end(), {0, 1, 2});
    m.faceDiffuse.insert(m.faceDiffuse.end(), {0, 1, 2});
    m.faceSpecular.insert(m.faceSpecular.end(), {0, 0, 0});
    m.faceTexCoords.insert(m.faceTexCoords.end(), {0, 0, 0});
  }
  d.faceCount = m.FaceCount();
  return t;
}

}  // namespace u3dtest
