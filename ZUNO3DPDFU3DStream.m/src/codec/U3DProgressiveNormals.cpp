#include "U3DProgressiveNormals.h"

#include <cmath>
#include <limits>

namespace u3d {
namespace {

using Ext = long double;

constexpr Ext kDegenerate = 1e-7f;
constexpr Ext kLinearSlerp = 1e-6f;

bool AllBelow(Ext x, Ext y, Ext z) {
  return std::fabs(x) < kDegenerate && std::fabs(y) < kDegenerate && std::fabs(z) < kDegenerate;
}

void Normalise(Ext* x, Ext* y, Ext* z) {
  const Ext length = std::sqrt(*x * *x + *y * *y + *z * *z);
  const Ext reciprocal = 1 / length;
  *x *= reciprocal;
  *y *= reciprocal;
  *z *= reciprocal;
}

// acos and sin of a binary32 argument, rounded to binary32, computed here in
// double precision rather than by the C library: libraries round their float
// versions differently in the last bit, and the normals must come out the
// same on every platform. Accurate to well below half a binary32 step.
// Series coefficients, worked out once: asin z = sum kAsin[n] z^(2n+1)
// (|z| <= 0.5), sin x = sum kSin[n] x^(2n+1) (0 <= x <= pi/2).
struct SeriesTables {
  static constexpr int kAsinTerms = 30;
  static constexpr int kSinTerms = 15;
  double asin[kAsinTerms];
  double sin[kSinTerms];
  constexpr SeriesTables() : asin(), sin() {
    asin[0] = 1;
    for (int n = 0; n + 1 < kAsinTerms; ++n)
      asin[n + 1] = asin[n] * (2.0 * n + 1) * (2.0 * n + 1) / ((2.0 * n + 2) * (2.0 * n + 3));
    sin[0] = 1;
    for (int n = 1; n < kSinTerms; ++n) sin[n] = -sin[n - 1] / ((2.0 * n) * (2.0 * n + 1));
  }
};
constexpr SeriesTables kSeries;

// Two interleaved chains (even and odd terms) halve the dependency chain.
double AsinSeries(double z) {
  const double z2 = z * z, z4 = z2 * z2;
  constexpr int kLast = SeriesTables::kAsinTerms - 1;  // odd: even and odd chains of equal length
  double even = kSeries.asin[kLast - 1], odd = kSeries.asin[kLast];
  for (int n = kLast - 3; n >= 0; n -= 2) {
    even = even * z4 + kSeries.asin[n];
    odd = odd * z4 + kSeries.asin[n + 1];
  }
  return (even + odd * z2) * z;
}

float Acos(float x) {
  constexpr double kHalfPi = 1.57079632679489661923;
  const double v = x;
  if (!(v >= -1 && v <= 1)) return std::numeric_limits<float>::quiet_NaN();
  double result;
  if (std::fabs(v) <= 0.5) {
    result = kHalfPi - AsinSeries(v);
  } else {
    const double a = 2 * AsinSeries(std::sqrt((1 - std::fabs(v)) / 2));  // acos |v|
    result = v > 0 ? a : 2 * kHalfPi - a;
  }
  return static_cast<float>(result);
}

float Sin(float x) {
  const double v = x, v2 = v * v, v4 = v2 * v2;
  constexpr int kLast = SeriesTables::kSinTerms - 1;  // even: one more even term
  double even = kSeries.sin[kLast], odd = kSeries.sin[kLast - 1];
  for (int n = kLast - 2; n >= 0; n -= 2) {
    even = even * v4 + kSeries.sin[n];
    if (n >= 1) odd = odd * v4 + kSeries.sin[n - 1];
  }
  return static_cast<float>((even + odd * v2) * v);
}

Ext Dot(const U3DVec3f& a, const U3DVec3f& b) {
  return static_cast<Ext>(a.x) * b.x + static_cast<Ext>(a.y) * b.y + static_cast<Ext>(a.z) * b.z;
}

U3DVec3f Slerp(const U3DVec3f& from, U3DVec3f to, float weight) {
  Ext cosine = Dot(from, to);
  if (cosine < 0) {
    to.x = -to.x;
    to.y = -to.y;
    to.z = -to.z;
    cosine = -cosine;
  }
  Ext a, b;
  if (weight == 1.0f) {
    // Both branches give a = 0 and b = 1 exactly; skip the trigonometry.
    a = 0;
    b = 1;
  } else if (1 - cosine > kLinearSlerp) {
    const float omega = Acos(static_cast<float>(cosine));
    const float sinOmega = Sin(omega);
    a = static_cast<float>(Sin(static_cast<float>((1 - static_cast<Ext>(weight)) * omega)) /
                           static_cast<Ext>(sinOmega));
    b = static_cast<Ext>(Sin(static_cast<float>(static_cast<Ext>(weight) * omega))) / sinOmega;
  } else {
    a = 1 - static_cast<Ext>(weight);
    b = weight;
  }
  U3DVec3f out;
  out.x = static_cast<float>(a * from.x + b * to.x);
  out.y = static_cast<float>(a * from.y + b * to.y);
  out.z = static_cast<float>(a * from.z + b * to.z);
  return out;
}

}  // namespace

bool U3DFaceNormal(const float* a, const float* b, const float* c, U3DVec3f* normal) {
  Ext ux = static_cast<Ext>(b[0]) - a[0], uy = static_cast<Ext>(b[1]) - a[1],
      uz = static_cast<Ext>(b[2]) - a[2];
  Ext vx = static_cast<Ext>(c[0]) - a[0], vy = static_cast<Ext>(c[1]) - a[1],
      vz = static_cast<Ext>(c[2]) - a[2];
  if (AllBelow(ux, uy, uz) || AllBelow(vx, vy, vz)) return false;
  Normalise(&ux, &uy, &uz);
  Normalise(&vx, &vy, &vz);
  Ext wx = uy * vz - uz * vy, wy = uz * vx - ux * vz, wz = ux * vy - uy * vx;
  if (AllBelow(wx, wy, wz)) return false;
  Normalise(&wx, &wy, &wz);
  normal->x = static_cast<float>(wx);
  normal->y = static_cast<float>(wy);
  normal->z = static_cast<float>(wz);
  return true;
}

void U3DPredictNormals(const U3DVec3f* faceNormals, size_t faces, uint32_t count,
                       std::vector<U3DVec3f>* predictions, std::vector<long double>* scratch) {
  predictions->assign(count, U3DVec3f());
  if (count == 0 || faces == 0) return;
  // Farthest-point choice: each next prediction is the face normal least
  // close to those chosen so far. closeness[i] is face i's largest dot
  // product with a chosen one, kept up to date as members are added.
  // The scratch holds closeness[faces], then the pull counts[count] (small
  // whole numbers, exact as long double).
  scratch->resize(faces + count);
  Ext* closeness = scratch->data();
  Ext* pulls = closeness + faces;
  (*predictions)[0] = faceNormals[0];
  if (count > 1) {
    for (size_t i = 0; i < faces; ++i) closeness[i] = Dot(faceNormals[i], faceNormals[0]);
  }
  for (uint32_t chosen = 1; chosen < count; ++chosen) {
    size_t candidate = 0;
    Ext threshold = 1;
    for (size_t i = 0; i < faces; ++i) {
      if (closeness[i] < threshold) {
        threshold = closeness[i];
        candidate = i;
      }
    }
    const U3DVec3f& member = faceNormals[candidate];
    (*predictions)[chosen] = member;
    for (size_t i = 0; i < faces; ++i) {
      const Ext dot = Dot(faceNormals[i], member);
      if (dot > closeness[i]) closeness[i] = dot;
    }
  }
  // Each face normal pulls its closest prediction towards itself, with the
  // weights of a running average.
  for (uint32_t t = 0; t < count; ++t) pulls[t] = 0;
  for (size_t i = 0; i < faces; ++i) {
    const U3DVec3f& f = faceNormals[i];
    uint32_t best = 0;
    Ext bestDot = Dot((*predictions)[0], f);
    for (uint32_t t = 1; t < count; ++t) {
      const Ext dot = Dot((*predictions)[t], f);
      if (dot > bestDot) {
        bestDot = dot;
        best = t;
      }
    }
    const float weight = 1.0f / static_cast<float>(pulls[best] + 1);
    (*predictions)[best] = Slerp((*predictions)[best], f, weight);
    pulls[best] += 1;
  }
}

void U3DPredictOneNormalEach(const U3DVec3f* aFaceNormals, size_t aFaces, const U3DVec3f* bFaceNormals,
                             size_t bFaces, U3DVec3f* a, U3DVec3f* b) {
  // With one prediction every face pulls it, the i-th with weight 1 / (i + 1).
  *a = aFaces > 0 ? aFaceNormals[0] : U3DVec3f();
  *b = bFaces > 0 ? bFaceNormals[0] : U3DVec3f();
  const size_t both = aFaces < bFaces ? aFaces : bFaces;
  size_t i = 0;
  for (; i < both; ++i) {
    const float weight = 1.0f / static_cast<float>(static_cast<Ext>(i) + 1);
    *a = Slerp(*a, aFaceNormals[i], weight);
    *b = Slerp(*b, bFaceNormals[i], weight);
  }
  for (; i < aFaces; ++i) *a = Slerp(*a, aFaceNormals[i], 1.0f / static_cast<float>(static_cast<Ext>(i) + 1));
  for (; i < bFaces; ++i) *b = Slerp(*b, bFaceNormals[i], 1.0f / static_cast<float>(static_cast<Ext>(i) + 1));
}

U3DVec3f U3DRebuildNormal(const U3DVec3f& p, uint8_t signs, uint32_t dx, uint32_t dy, uint32_t dz,
                          float step) {
  const Ext x = ((signs & 2) ? -static_cast<Ext>(step) : static_cast<Ext>(step)) * dx;
  const Ext y = ((signs & 4) ? -static_cast<Ext>(step) : static_cast<Ext>(step)) * dy;
  const Ext z = ((signs & 8) ? -static_cast<Ext>(step) : static_cast<Ext>(step)) * dz;
  Ext s = x * x + y * y + z * z;
  if (s > 1) s = 1;
  Ext w = std::sqrt(1 - s);
  if (signs & 1) w = -w;
  // Vector part of (0, p) * (w, x, y, z).
  const Ext px = p.x, py = p.y, pz = p.z;
  U3DVec3f out;
  out.x = static_cast<float>(0 * x + px * w + py * z - pz * y);
  out.y = static_cast<float>(0 * y + py * w + pz * x - px * z);
  out.z = static_cast<float>(0 * z + pz * w + px * y - py * x);
  return out;
}

namespace {

// Direction error of the normal that (signs, magnitudes) decode to.
double DecodedError(const U3DVec3f& p, const U3DVec3f& n, float step, uint8_t signs,
                    const uint32_t m[3]) {
  const U3DVec3f d = U3DRebuildNormal(p, signs, m[0], m[1], m[2], step);
  const double length = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                                  static_cast<double>(d.z) * d.z);
  if (!(length > 0)) return 4;
  const double ex = d.x / length - n.x, ey = d.y / length - n.y, ez = d.z / length - n.z;
  return std::sqrt(ex * ex + ey * ey + ez * ez);
}

uint32_t Quantise(double value, float step) {
  const double q = std::floor(0.5 + std::fabs(value) / step);
  return !(q >= 0) ? 0 : q > 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(q);
}

}  // namespace

void U3DQuantiseNormal(const U3DVec3f& p, const U3DVec3f& n, float step, uint8_t* signs,
                       uint32_t magnitudes[3]) {
  // The rotation taking the direction of p to n: (p . n, n x p) / |p|, since
  // (0, p) * (p . n, n x p) = (0, n) for unit vectors.
  double length = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                            static_cast<double>(p.z) * p.z);
  if (!(length > 0)) length = 1;
  const double ux = p.x / length, uy = p.y / length, uz = p.z / length;
  const double w = ux * n.x + uy * n.y + uz * n.z;
  const double v[3] = {n.y * uz - n.z * uy, n.z * ux - n.x * uz, n.x * uy - n.y * ux};
  *signs = w < 0 ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    if (v[i] < 0) *signs = static_cast<uint8_t>(*signs | (2 << i));
    magnitudes[i] = Quantise(v[i], step);
  }
  // Where w is small the decoder's w = sqrt(1 - |v|^2) magnifies the
  // rounding of v; then try the neighbouring grid points and both signs of w.
  double best = DecodedError(p, n, step, *signs, magnitudes);
  if (best <= step) return;
  int64_t base[3];
  for (int i = 0; i < 3; ++i) base[i] = (*signs & (2 << i)) ? -static_cast<int64_t>(magnitudes[i]) : magnitudes[i];
  for (int wSign = 0; wSign < 2; ++wSign) {
    for (int d = 0; d < 27; ++d) {
      const int64_t offset[3] = {d % 3 - 1, (d / 3) % 3 - 1, d / 9 - 1};
      uint8_t trySigns = static_cast<uint8_t>(wSign);
      uint32_t tryM[3];
      bool fits = true;
      for (int i = 0; i < 3; ++i) {
        const int64_t q = base[i] + offset[i];
        if (q < 0) trySigns = static_cast<uint8_t>(trySigns | (2 << i));
        const int64_t m = q < 0 ? -q : q;
        if (m > 0xFFFFFFFFll) fits = false;
        tryM[i] = static_cast<uint32_t>(m);
      }
      if (!fits) continue;
      const double e = DecodedError(p, n, step, trySigns, tryM);
      if (e < best) {
        best = e;
        *signs = trySigns;
        for (int i = 0; i < 3; ++i) magnitudes[i] = tryM[i];
      }
    }
  }
}

}  // namespace u3d
