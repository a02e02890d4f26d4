#include "ZUNORenderRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace zuno_raster {

namespace {

// Cofactor matrix of the upper 3x3 of a column-major 4x4: transforms normals
// correctly under non-uniform scale (up to a factor that normalising removes).
void NormalMatrix(const double m[16], double out[9]) {
  const double a = m[0], b = m[4], c = m[8];
  const double d = m[1], e = m[5], f = m[9];
  const double g = m[2], h = m[6], i = m[10];
  // Rows of the cofactor matrix, applied as out * n.
  out[0] = e * i - f * h;
  out[1] = f * g - d * i;
  out[2] = d * h - e * g;
  out[3] = c * h - b * i;
  out[4] = a * i - c * g;
  out[5] = b * g - a * h;
  out[6] = b * f - c * e;
  out[7] = c * d - a * f;
  out[8] = a * e - b * d;
}

void Transform(const double m[16], const float* v, double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r];
}

uint8_t ToByte(float value) {
  if (!(value > 0)) return 0;
  if (value >= 1) return 255;
  return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// A sample index for a coordinate, kept in [-1, limit] before the cast so a
// far-off corner cannot overflow the integer.
int SampleIndex(float value, int limit) {
  return static_cast<int>(std::clamp(value, -1.0f, static_cast<float>(limit)));
}

// How a value given at the three corners changes per sample along x and y
// over the triangle's plane (ax, ay: the edge coefficients, inv: 1 / area).
struct Plane {
  float dx = 0, dy = 0;
};

Plane PlaneOf(const float ax[3], const float ay[3], float inv, float a0, float a1, float a2) {
  // The weights sum to one, so their gradients sum to zero: values taken
  // relative to the first corner keep the sums small.
  Plane plane;
  plane.dx = -(ax[1] * (a1 - a0) + ax[2] * (a2 - a0)) * inv;
  plane.dy = -(ay[1] * (a1 - a0) + ay[2] * (a2 - a0)) * inv;
  return plane;
}

// One colour along samples [xs, xe] of a row, where the depth is nearer:
// depth = start + dx * (x - xs) at each sample, the same figure whichever way
// it is worked out. `four`: the colour's 3 bytes four times over.
void DrawFlatRun(float* depthRow, uint8_t* rgbRow, int xs, int xe, float start, float dx, const uint8_t four[12]) {
  const uint8_t* colour = four;
  int x = xs;
#if defined(__SSE2__)
  // Four samples at a time; most quads are wholly in front or wholly behind.
  // The steps are small whole numbers, exact in a float, so adding four to
  // them gives what converting x - xs would.
  const __m128 startv = _mm_set1_ps(start), dxv = _mm_set1_ps(dx), byFour = _mm_set1_ps(4.0f);
  __m128 step = _mm_setr_ps(0, 1, 2, 3);
  for (; x + 3 <= xe; x += 4, step = _mm_add_ps(step, byFour)) {
    const __m128 depth = _mm_add_ps(startv, _mm_mul_ps(dxv, step));
    const __m128 old = _mm_loadu_ps(depthRow + x);
    const __m128 nearer = _mm_cmplt_ps(depth, old);
    const int mask = _mm_movemask_ps(nearer);
    if (mask == 0) continue;
    _mm_storeu_ps(depthRow + x, _mm_or_ps(_mm_and_ps(nearer, depth), _mm_andnot_ps(nearer, old)));
    uint8_t* out = rgbRow + static_cast<size_t>(x) * 3;
    if (mask == 15) {
      std::memcpy(out, four, 12);
      continue;
    }
    for (int k = 0; k < 4; ++k)
      if (mask >> k & 1) std::memcpy(out + 3 * k, colour, 3);
  }
#endif
  for (; x <= xe; ++x) {
    const float depth = start + dx * static_cast<float>(x - xs);
    if (!(depth < depthRow[x])) continue;
    depthRow[x] = depth;
    std::memcpy(rgbRow + static_cast<size_t>(x) * 3, colour, 3);
  }
}

}  // namespace

void PrepareItem(const ZUNOScene& scene, const ZUNOSceneMesh& mesh, const double world[16],
                 const ZUNORenderTexture* texture, DrawItem& item) {
  item.mesh = &mesh;
  std::copy(world, world + 16, item.world);
  NormalMatrix(world, item.normalMatrix);
  if (mesh.material >= 0 && static_cast<size_t>(mesh.material) < scene.materials.size()) {
    const ZUNOSceneMaterial& material = scene.materials[mesh.material];
    for (int i = 0; i < 3; ++i) item.base[i] = material.diffuse[i];
  }
  item.texture = mesh.texCoords.size() >= 2 ? texture : nullptr;
}

int ClosedSide(const ZUNOSceneMesh& mesh, const double world[16]) {
  constexpr size_t kMostTriangles = 65536;
  const size_t count = mesh.indices.size() / 3;
  const size_t positionCount = mesh.positions.size() / 3;
  // More positions than corners: some are unused, and a table over them all
  // could dwarf the triangles; such a mesh is drawn whole.
  if (count == 0 || count > kMostTriangles || mesh.indices.size() % 3 != 0 || positionCount > count * 3) return 0;
  try {
    // Each vertex's directed edges' far ends, sorted: offsets[v] to
    // offsets[v + 1] in `ends`.
    std::vector<uint32_t> offsets(positionCount + 1, 0), ends(count * 3);
    for (size_t i = 0; i < count * 3; ++i) {
      const uint32_t corner = mesh.indices[i];
      if (corner >= positionCount) return 0;
      ++offsets[corner + 1];
    }
    for (size_t v = 0; v < positionCount; ++v) offsets[v + 1] += offsets[v];
    std::vector<uint32_t> fill(offsets.begin(), offsets.end() - 1);
    double origin[3];
    Transform(world, &mesh.positions[size_t(mesh.indices[0]) * 3], origin);
    double volume = 0;  // six times the enclosed volume, signed by the faces' turn
    for (size_t t = 0; t < count; ++t) {
      const uint32_t* corner = &mesh.indices[t * 3];
      double p[3][3];
      for (int k = 0; k < 3; ++k) {
        const uint32_t next = corner[(k + 1) % 3];
        if (corner[k] == next) return 0;
        ends[fill[corner[k]]++] = next;
        Transform(world, &mesh.positions[size_t(corner[k]) * 3], p[k]);
        for (int i = 0; i < 3; ++i) p[k][i] -= origin[i];
      }
      volume += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
    for (size_t v = 0; v < positionCount; ++v) {
      uint32_t* first = ends.data() + offsets[v];
      uint32_t* last = ends.data() + offsets[v + 1];
      std::sort(first, last);
      if (std::adjacent_find(first, last) != last) return 0;  // an edge twice the same way
    }
    // Closed: every directed edge, each once, comes back the other way.
    for (size_t v = 0; v < positionCount; ++v) {
      for (uint32_t at = offsets[v]; at < offsets[v + 1]; ++at) {
        const uint32_t far = ends[at];
        if (!std::binary_search(ends.data() + offsets[far], ends.data() + offsets[far + 1], static_cast<uint32_t>(v)))
          return 0;
      }
    }
    return volume > 0 ? 1 : volume < 0 ? -1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

Projector::Projector(const ZUNORenderCamera& camera, const ZUNORenderOptions& options) : camera_(camera) {
  const int ss = options.supersample;
  const double* m = camera.cameraToWorld;
  for (int i = 0; i < 12; ++i) c2w_[i] = m[i];
  width_ = options.width * ss;
  height_ = options.height * ss;
  const double side = std::min(options.width, options.height) * static_cast<double>(ss);
  if (camera.orthographic) {
    scale_ = camera.orthoScale * side;
  } else {
    const double pi = 3.14159265358979323846;
    scale_ = (side * 0.5) / std::tan(camera.fieldOfView * pi / 360.0);
  }
  halfW_ = width_ * 0.5;
  halfH_ = height_ * 0.5;
  double luma = 0;
  for (int i = 0; i < 3; ++i) {
    const float c = options.background[i];
    background_[i] = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
    luma += background_[i] / 3.0;
  }
  contrastTone_ = luma < 0.5 ? 1.0 : 0.0;
}

bool Projector::Setup(const DrawItem& item, size_t t, ScreenTriangle& out) const {
  const ZUNOSceneMesh& mesh = *item.mesh;
  const size_t positionCount = mesh.positions.size() / 3;
  const size_t normalCount = mesh.normals.size() / 3;
  const size_t colorCount = mesh.colors.size() / 4;
  const size_t texCount = mesh.texCoords.size() / 2;
  const size_t first = t * 3;
  const bool perCornerNormals = mesh.normalIndices.size() == mesh.indices.size();
  const bool perCornerColors = mesh.colorIndices.size() == mesh.indices.size();
  const bool perCornerTex = mesh.texCoordIndices.size() == mesh.indices.size();
  double p[3][3];
  for (int k = 0; k < 3; ++k) {
    const uint32_t index = mesh.indices[first + k];
    if (index >= positionCount) return false;
    Transform(item.world, &mesh.positions[static_cast<size_t>(index) * 3], p[k]);
  }
  double faceNormal[3];
  {
    const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    faceNormal[0] = u[1] * v[2] - u[2] * v[1];
    faceNormal[1] = u[2] * v[0] - u[0] * v[2];
    faceNormal[2] = u[0] * v[1] - u[1] * v[0];
  }
  if (item.cull != 0) {
    const double along = faceNormal[0] * c2w_[6] + faceNormal[1] * c2w_[7] + faceNormal[2] * c2w_[8];
    if (along * item.cull > 0) return false;
  }
  ScreenVertex* s = out.v;
  const ZUNORenderTexture* texture = item.texture;
  for (int k = 0; k < 3; ++k) {
    double n[3] = {faceNormal[0], faceNormal[1], faceNormal[2]};
    if (normalCount > 0) {
      const uint32_t ni = perCornerNormals ? mesh.normalIndices[first + k] : mesh.indices[first + k];
      if (ni < normalCount) {
        const float* src = &mesh.normals[static_cast<size_t>(ni) * 3];
        const double* nm = item.normalMatrix;
        for (int r = 0; r < 3; ++r) n[r] = nm[r * 3] * src[0] + nm[r * 3 + 1] * src[1] + nm[r * 3 + 2] * src[2];
      }
    }
    float colour[3] = {item.base[0], item.base[1], item.base[2]};
    if (colorCount > 0) {
      const uint32_t ci = perCornerColors ? mesh.colorIndices[first + k] : mesh.indices[first + k];
      if (ci < colorCount) {
        const float* src = &mesh.colors[static_cast<size_t>(ci) * 4];
        for (int r = 0; r < 3; ++r) colour[r] = src[r];
      }
    }
    if (!Project(p[k], n, colour, texture == nullptr, s[k])) return false;
    if (texture) {
      const uint32_t ti = perCornerTex ? mesh.texCoordIndices[first + k] : mesh.indices[first + k];
      if (ti < texCount) {
        s[k].tu = mesh.texCoords[size_t(ti) * 2] * s[k].iw;
        s[k].tv = mesh.texCoords[size_t(ti) * 2 + 1] * s[k].iw;
      }
    }
  }
  // Counter-clockwise in sample space (y down) for non-negative edge values.
  float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
  if (area == 0 || !std::isfinite(area)) return false;
  if (area < 0) {
    std::swap(s[1], s[2]);
    area = -area;
  }
  out.area = area;
  const float minX = std::min({s[0].x, s[1].x, s[2].x});
  const float maxX = std::max({s[0].x, s[1].x, s[2].x});
  const float minY = std::min({s[0].y, s[1].y, s[2].y});
  const float maxY = std::max({s[0].y, s[1].y, s[2].y});
  out.x0 = std::max(0, SampleIndex(std::ceil(minX - 0.5f), width_));
  out.x1 = std::min(width_ - 1, SampleIndex(std::floor(maxX - 0.5f), width_));
  out.y0 = std::max(0, SampleIndex(std::ceil(minY - 0.5f), height_));
  out.y1 = std::min(height_ - 1, SampleIndex(std::floor(maxY - 0.5f), height_));
  return out.x0 <= out.x1 && out.y0 <= out.y1;
}

// Camera space, headlight shading, then sample coordinates.
// `plain`: the colour is the surface's own (no texture multiplies it).
bool Projector::Project(const double p[3], const double n[3], const float colour[3], bool plain,
                        ScreenVertex& out) const {
  const double* m = c2w_;
  const double d[3] = {p[0] - m[9], p[1] - m[10], p[2] - m[11]};
  const double cx = d[0] * m[0] + d[1] * m[1] + d[2] * m[2];
  const double cy = d[0] * m[3] + d[1] * m[4] + d[2] * m[5];
  const double cz = d[0] * m[6] + d[1] * m[7] + d[2] * m[8];
  double scale = scale_;
  if (!camera_.orthographic) {
    if (!(cz > 1e-9)) return false;
    scale = scale_ / cz;
  }
  const double x = halfW_ - cx * scale;
  const double y = halfH_ - cy * scale;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(cz)) return false;
  // Light comes from the camera: the cosine between normal and view axis,
  // both sides lit alike.
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  double cosine = 1.0;
  if (len > 0 && std::isfinite(len)) cosine = std::fabs((n[0] * m[6] + n[1] * m[7] + n[2] * m[8]) / len);
  const double light = 0.25 + 0.75 * cosine;
  out.x = static_cast<float>(x);
  out.y = static_cast<float>(y);
  out.depth = static_cast<float>(camera_.orthographic ? cz : 1.0 / cz) * (camera_.orthographic ? 1.f : -1.f);
  double lit[3];
  Shade(colour, plain, cosine, light, lit);
  out.r = static_cast<float>(lit[0]);
  out.g = static_cast<float>(lit[1]);
  out.b = static_cast<float>(lit[2]);
  out.iw = camera_.orthographic ? 1.0f : static_cast<float>(1.0 / cz);
  out.tu = out.tv = 0;
  return true;
}

// The headlight's colour. A colour within kNearBackground of the
// background in every channel would vanish into it (a black part on the
// default black background): it is lifted a third of the way to the
// opposite tone and given a rim light that grows where the surface turns
// away from the camera, so the part and its outline stand out. Other
// colours, and textured ones (whose texels decide), are lit as they are.
void Projector::Shade(const float colour[3], bool plain, double cosine, double light, double out[3]) const {
  constexpr double kNearBackground = 0.2;
  constexpr double kLift = 0.35;
  constexpr double kRim = 0.6;
  bool near = plain;
  for (int i = 0; i < 3; ++i) near = near && std::fabs(colour[i] - background_[i]) < kNearBackground;
  const double turned = 1.0 - cosine;
  for (int i = 0; i < 3; ++i) {
    if (!near) {
      out[i] = std::min(1.0, colour[i] * light);
      continue;
    }
    const double lifted = (colour[i] + (contrastTone_ - colour[i]) * kLift) * light;
    out[i] = std::clamp(lifted + (contrastTone_ - lifted) * kRim * turned * turned, 0.0, 1.0);
  }
}

void DrawTriangle(const ScreenTriangle& triangle, const ZUNORenderTexture* texture, BandTarget& band) {
  const ScreenVertex* v = triangle.v;
  const int x0 = triangle.x0, x1 = triangle.x1;
  const int y0 = std::max(triangle.y0, band.firstRow);
  const int y1 = std::min(triangle.y1, band.firstRow + band.rows - 1);
  if (y0 > y1) return;
  const float inv = 1.0f / triangle.area;
  // Edge i is opposite vertex i; its value at a sample is that vertex's
  // weight times the area: w_i(px, py) = c_i - ax_i * px - ay_i * py.
  const float ax[3] = {v[2].y - v[1].y, v[0].y - v[2].y, v[1].y - v[0].y};
  const float ay[3] = {v[1].x - v[2].x, v[2].x - v[0].x, v[0].x - v[1].x};
  const int next[3] = {1, 2, 0};
  float c[3], reciprocal[3];
  for (int e = 0; e < 3; ++e) {
    c[e] = ax[e] * v[next[e]].x + ay[e] * v[next[e]].y;
    reciprocal[e] = ax[e] != 0 ? 1.0f / ax[e] : 0.0f;
  }
  const Plane depthPlane = PlaneOf(ax, ay, inv, v[0].depth, v[1].depth, v[2].depth);
  const float corner[3][3] = {{v[0].r, v[0].g, v[0].b}, {v[1].r, v[1].g, v[1].b}, {v[2].r, v[2].g, v[2].b}};
  Plane colourPlane[3];
  for (int i = 0; i < 3; ++i) colourPlane[i] = PlaneOf(ax, ay, inv, corner[0][i], corner[1][i], corner[2][i]);
  // One colour over the whole triangle (faceted models, plain materials):
  // its bytes are worked out once.
  bool flat = texture == nullptr;
  for (int i = 0; i < 3; ++i) flat = flat && corner[0][i] == corner[1][i] && corner[0][i] == corner[2][i];
  uint8_t flatColour[12];
  for (int i = 0; i < 3; ++i) flatColour[i] = ToByte(corner[0][i]);
  for (int k = 1; k < 4; ++k) std::memcpy(flatColour + 3 * k, flatColour, 3);
  for (int y = y0; y <= y1; ++y) {
    const float py = y + 0.5f;
    float rowValue[3];
    // The samples of this row inside all three edges lie in [first, last],
    // up to rounding far below a sample: rounding first down and last up
    // never loses one, and the run's ends are tested below.
    float first = static_cast<float>(x0), last = static_cast<float>(x1);
    for (int e = 0; e < 3; ++e) {
      rowValue[e] = c[e] - ay[e] * py;
      if (ax[e] > 0) {
        last = std::min(last, rowValue[e] * reciprocal[e] - 0.5f);
      } else if (ax[e] < 0) {
        first = std::max(first, rowValue[e] * reciprocal[e] - 0.5f);
      } else if (rowValue[e] < 0) {
        first = 1.0f;
        last = 0.0f;
      }
    }
    if (!(first <= last + 1.0f)) continue;  // no sample, even allowing for the rounding
    int xs = std::max(x0, static_cast<int>(std::floor(first)));
    int xe = std::min(x1, static_cast<int>(std::ceil(last)));
    // Each edge value is monotone along the row, so the samples inside all
    // three edges are one run: trimming its ends finds it exactly.
    auto inside = [&](int x) {
      const float px = x + 0.5f;
      return rowValue[0] - ax[0] * px >= 0 && rowValue[1] - ax[1] * px >= 0 && rowValue[2] - ax[2] * px >= 0;
    };
    while (xs <= xe && !inside(xs)) ++xs;
    while (xe >= xs && !inside(xe)) --xe;
    if (xs > xe) continue;
    const size_t row = static_cast<size_t>(y - band.firstRow) * band.width;
    float* depthRow = band.depth + row;
    uint8_t* rgbRow = band.rgb + row * 3;
    const float offsetX = xs + 0.5f - v[0].x, offsetY = py - v[0].y;
    const float depthStart = v[0].depth + depthPlane.dx * offsetX + depthPlane.dy * offsetY;
    if (flat) {
      DrawFlatRun(depthRow, rgbRow, xs, xe, depthStart, depthPlane.dx, flatColour);
      continue;
    }
    float colourStart[3];
    for (int i = 0; i < 3; ++i)
      colourStart[i] = corner[0][i] + colourPlane[i].dx * offsetX + colourPlane[i].dy * offsetY;
    for (int x = xs; x <= xe; ++x) {
      const float step = static_cast<float>(x - xs);
      const float depth = depthStart + depthPlane.dx * step;
      if (!(depth < depthRow[x])) continue;
      float colour[3];
      for (int i = 0; i < 3; ++i) colour[i] = colourStart[i] + colourPlane[i].dx * step;
      if (texture) {
        const float px = x + 0.5f;
        const float b0 = (rowValue[0] - ax[0] * px) * inv, b1 = (rowValue[1] - ax[1] * px) * inv,
                    b2 = (rowValue[2] - ax[2] * px) * inv;
        // The texel multiplies the lit colour, as U3D's texture layers do.
        float texel[4];
        const float iw = b0 * v[0].iw + b1 * v[1].iw + b2 * v[2].iw;
        texture->Sample((b0 * v[0].tu + b1 * v[1].tu + b2 * v[2].tu) / iw,
                        (b0 * v[0].tv + b1 * v[1].tv + b2 * v[2].tv) / iw, texel);
        // A picture has no blending: texels mostly transparent are cut out
        // (leaves, fences), the rest drawn opaque.
        if (texel[3] < 0.5f) continue;
        for (int i = 0; i < 3; ++i) colour[i] *= texel[i];
      }
      depthRow[x] = depth;
      uint8_t* out = rgbRow + static_cast<size_t>(x) * 3;
      for (int i = 0; i < 3; ++i) out[i] = ToByte(colour[i]);
    }
  }
}

}  // namespace zuno_raster
