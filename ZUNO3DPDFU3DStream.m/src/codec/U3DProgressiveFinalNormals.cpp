#include "U3DProgressiveFinalNormals.h"

#include <algorithm>
#include <cmath>

#include "U3DProgressiveContexts.h"

namespace u3d {
namespace {

using namespace progressive;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The largest angle (as its sine, about 6 degrees) by which a normal may
// differ from its prediction and still be sent as the prediction itself.
constexpr double kLargestTolerance = 0.1;

// More normals than this at one position is no surface with a few creases
// (and the search for them grows with the square of the count): such a
// position keeps its facet normals.
constexpr uint32_t kMostSmoothNormals = 16;

// Whether `normal` (of unit length) lies within `tolerance` (the sine of an
// angle) of the direction of `prediction`, or, when `signs` is given, of its
// opposite; then *signs is the rotation that keeps the prediction (or turns
// it round).
bool WithinTolerance(const U3DVec3f& prediction, const U3DVec3f& normal, double tolerance, uint8_t* signs) {
  const double length = std::sqrt(double(prediction.x) * prediction.x + double(prediction.y) * prediction.y +
                                  double(prediction.z) * prediction.z);
  if (!(length > 0) || !(tolerance > 0)) return false;
  const double cosine =
      (double(prediction.x) * normal.x + double(prediction.y) * normal.y + double(prediction.z) * normal.z) / length;
  if (!(1 - cosine * cosine <= tolerance * tolerance)) return false;
  if (!signs) return cosine > 0;
  *signs = cosine < 0 ? 1 : 0;
  return true;
}

double Cosine(const U3DVec3f& a, const U3DVec3f& b) {
  const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
  const double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
  if (!(la > 0) || !(lb > 0)) return -2;
  return (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) / (la * lb);
}

U3DVec3f Vec(const float* n) {
  U3DVec3f v;
  v.x = n[0], v.y = n[1], v.z = n[2];
  return v;
}

}  // namespace

uint32_t U3DFinalNormalWriter::WritePlaceholder(size_t faces, U3DBitWriter& w) {
  const uint32_t k = faces == 0 ? 0 : 1;
  w.WriteCompressedU32(kNormalCount, k);
  if (k == 0) return 0;
  w.WriteCompressedU8(kNormalSign, 0);
  for (int c = 0; c < 3; ++c) w.WriteCompressedU32(kNormalX + c, 0);
  for (size_t i = 0; i < faces; ++i) w.WriteCompressedU32(kNormalIndex, 0);
  return 1;
}

bool U3DFinalNormalWriter::CarryCorners(uint32_t t) {
  Rotation& r = rotations_[t];
  r = Rotation();
  double mean[3] = {0, 0, 0};
  bool straying = false;
  for (size_t i = 0; i < distinct_.size(); ++i) {
    if (slotOf_[i] != t) continue;
    const U3DVec3f& n = distinct_[i];
    const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    mean[0] += n.x / length, mean[1] += n.y / length, mean[2] += n.z / length;
    straying = straying || !(Cosine(predictions_[t], n) >= s_.smoothingCosine);
  }
  if (!straying) return true;
  const double length = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
  if (!(length > 0)) return false;
  U3DVec3f target;
  target.x = static_cast<float>(mean[0] / length);
  target.y = static_cast<float>(mean[1] / length);
  target.z = static_cast<float>(mean[2] / length);
  U3DQuantiseNormal(predictions_[t], target, s_.normalStep, &r.signs, r.magnitudes);
  const U3DVec3f turned =
      U3DRebuildNormal(predictions_[t], r.signs, r.magnitudes[0], r.magnitudes[1], r.magnitudes[2], s_.normalStep);
  for (size_t i = 0; i < distinct_.size(); ++i) {
    if (slotOf_[i] == t && !(Cosine(turned, distinct_[i]) >= s_.smoothingCosine)) return false;
  }
  return true;
}

bool U3DFinalNormalWriter::WriteSmoothed(const U3DFinalNormalFace* faces, size_t count, U3DBitWriter& w,
                                         uint32_t* written) {
  // The decoder predicts from the decoded faces (faceNormals_), but each
  // corner is held to its source normal: quantised corners may turn a small
  // face far.
  distinct_.clear();
  for (size_t i = 0; i < count; ++i) {
    if (!faces[i].facet) return false;
    distinct_.push_back(Vec(SourceNormal(faces[i])));
  }
  slotOf_.resize(distinct_.size());
  uint32_t k = 1;
  for (;; ++k) {
    if (k > faceNormals_.size() || k > kMostSmoothNormals) return false;
    U3DPredictNormals(faceNormals_, k, &predictions_, &normalScratch_);
    for (size_t i = 0; i < distinct_.size(); ++i) {
      double best = -3;
      slotOf_[i] = 0;
      for (uint32_t t = 0; t < k; ++t) {
        const double c = Cosine(predictions_[t], distinct_[i]);
        if (c > best) slotOf_[i] = t, best = c;
      }
    }
    rotations_.resize(k);
    uint32_t t = 0;
    while (t < k && CarryCorners(t)) ++t;
    if (t == k) break;
  }
  w.WriteCompressedU32(kNormalCount, k);
  for (const Rotation& r : rotations_) {
    w.WriteCompressedU8(kNormalSign, r.signs);
    for (int c = 0; c < 3; ++c) w.WriteCompressedU32(kNormalX + c, r.magnitudes[c]);
  }
  for (size_t i = 0; i < distinct_.size(); ++i) w.WriteCompressedU32(kNormalIndex, slotOf_[i]);
  *written = k;
  return true;
}

double U3DFinalNormalWriter::GeometryTolerance(uint32_t q, const U3DFinalNormalFace* faces, size_t count) const {
  // A face's normal, taken from quantised corners, is uncertain by about
  // the position step over the length of its edges, for both ends of each.
  const float* at = &s_.positions[3 * static_cast<size_t>(q)];
  double sum = 0;
  uint32_t edges = 0;
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      const uint32_t p = faces[i].corners[c];
      if (p == q) continue;
      const float* other = &s_.positions[3 * static_cast<size_t>(p)];
      const double dx = double(other[0]) - at[0], dy = double(other[1]) - at[1], dz = double(other[2]) - at[2];
      sum += std::sqrt(dx * dx + dy * dy + dz * dz);
      ++edges;
    }
  }
  if (edges == 0 || !(sum > 0)) return 0;
  return std::min(kLargestTolerance, 2 * s_.positionStep / (sum / edges));
}

uint32_t U3DFinalNormalWriter::Write(uint32_t q, const U3DFinalNormalFace* faces, size_t count, U3DBitWriter& w) {
  // Faces that the quantisation flattened predict nothing, and no rotation
  // turns a zero prediction into a normal: the placeholder.
  faceNormals_.clear();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t* p = faces[i].corners;
    U3DVec3f normal;
    if (U3DFaceNormal(&s_.positions[3 * static_cast<size_t>(p[0])], &s_.positions[3 * static_cast<size_t>(p[1])],
                      &s_.positions[3 * static_cast<size_t>(p[2])], &normal))
      faceNormals_.push_back(normal);
  }
  if (faceNormals_.empty()) return WritePlaceholder(count, w);
  uint32_t written = 0;
  if (s_.smoothing && WriteSmoothed(faces, count, w, &written)) return written;
  // The distinct source normals of the corners at q; normals closer
  // together than the geometry can tell apart count as one.
  const double tolerance = GeometryTolerance(q, faces, count);
  distinct_.clear();
  distinctOfFace_.clear();
  for (size_t f = 0; f < count; ++f) {
    const float* n = SourceNormal(faces[f]);
    const U3DVec3f normal = Vec(n);
    size_t e = 0;
    while (e < distinct_.size() && !(distinct_[e].x == n[0] && distinct_[e].y == n[1] && distinct_[e].z == n[2]) &&
           !WithinTolerance(distinct_[e], normal, tolerance, nullptr))
      ++e;
    if (e == distinct_.size()) distinct_.push_back(normal);
    distinctOfFace_.push_back(static_cast<uint32_t>(e));
  }
  const uint32_t k = static_cast<uint32_t>(distinct_.size());
  U3DPredictNormals(faceNormals_, k, &predictions_, &normalScratch_);
  // Pair each prediction with the most nearly parallel normal still free.
  slotOf_.assign(k, kNone);
  w.WriteCompressedU32(kNormalCount, k);
  for (uint32_t e = 0; e < k; ++e) {
    uint32_t best = kNone;
    double bestDot = 0;
    for (uint32_t i = 0; i < k; ++i) {
      if (slotOf_[i] != kNone) continue;
      // The rotation's w carries the sign, so an opposite prediction is as
      // good as an equal one; a perpendicular one codes w coarsely.
      const double dot = std::fabs(static_cast<double>(predictions_[e].x) * distinct_[i].x +
                                   static_cast<double>(predictions_[e].y) * distinct_[i].y +
                                   static_cast<double>(predictions_[e].z) * distinct_[i].z);
      if (best == kNone || dot > bestDot) best = i, bestDot = dot;
    }
    slotOf_[best] = e;
    uint8_t signs;
    uint32_t magnitude[3];
    if (WithinTolerance(predictions_[e], distinct_[best], tolerance, &signs)) {
      magnitude[0] = magnitude[1] = magnitude[2] = 0;
    } else {
      U3DQuantiseNormal(predictions_[e], distinct_[best], s_.normalStep, &signs, magnitude);
    }
    w.WriteCompressedU8(kNormalSign, signs);
    for (int c = 0; c < 3; ++c) w.WriteCompressedU32(kNormalX + c, magnitude[c]);
  }
  for (uint32_t a : distinctOfFace_) w.WriteCompressedU32(kNormalIndex, slotOf_[a]);
  return k;
}

}  // namespace u3d
