/*
 * Replaces facet normals with smoothed ones, per position. Corners whose normal matches their
 * triangle's facet normal are bucketed by position, then gathered into groups whose directions lie
 * within the given angle, and each group shares one averaged normal. Other corners keep their
 * normal. The mesh is changed only at the end, so a false return leaves it as it was.
 */
#include "ZUNOSceneSmoothNormals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

bool Unit(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The negated test also rejects a NaN length; on failure v stays unscaled.
  if (!(length > 0) || !std::isfinite(length)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= length;
  return true;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

bool ZUNOSceneSmoothFacetNormals(ZUNOSceneMesh& mesh, double degrees) {
  const size_t corners = mesh.indices.size(), positions = mesh.PositionCount(), normals = mesh.normals.size() / 3;
  // Without an index array of their own, normals are indexed by position.
  const std::vector<uint32_t>& normalOf = mesh.normalIndices.empty() ? mesh.indices : mesh.normalIndices;
  if (normals == 0 || corners % 3 != 0 || normalOf.size() != corners || mesh.positions.size() % 3 != 0) return false;
  for (size_t c = 0; c < corners; ++c) {
    if (mesh.indices[c] >= positions || normalOf[c] >= normals) return false;
  }
  // The unit facet normal of each corner that carries it, else nothing.
  std::vector<double> facetOf(3 * corners);
  std::vector<uint8_t> isFacet(corners, 0);
  for (size_t c = 0; c < corners; ++c) {
    const uint32_t* face = &mesh.indices[c - c % 3];
    const float* s = &mesh.normals[3 * size_t(normalOf[c])];
    if (!ZUNOIsFacetNormal(&mesh.positions[3 * size_t(face[0])], &mesh.positions[3 * size_t(face[1])],
                           &mesh.positions[3 * size_t(face[2])], s))
      continue;
    double n[3] = {s[0], s[1], s[2]};
    Unit(n);
    isFacet[c] = 1;
    std::copy(n, n + 3, &facetOf[3 * c]);
  }
  // The facet corners of each position, in corner order.
  std::vector<uint32_t> start(positions + 1, 0), atPosition;
  // Counts go one slot up, so the running sum turns them into ranges: counts 2, 0, 3 give start 0,
  // 2, 2, 5.
  for (size_t c = 0; c < corners; ++c) start[mesh.indices[c] + 1] += isFacet[c];
  for (size_t p = 0; p < positions; ++p) start[p + 1] += start[p];
  atPosition.resize(start[positions]);
  if (atPosition.empty()) return false;
  // A separate write cursor per position, because start is still needed to bound the ranges below.
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t c = 0; c < corners; ++c) {
    if (isFacet[c]) atPosition[fill[mesh.indices[c]]++] = static_cast<uint32_t>(c);
  }
  std::vector<uint32_t> perCorner(normalOf);
  std::vector<float> out(mesh.normals);
  // Below a right angle no group's facets can cancel to a zero mean.
  const double within = std::cos(std::min(89.0, degrees) * kRadiansPerDegree);
  std::vector<double> sums;          // x y z per group at one position
  std::vector<uint32_t> groupOf;     // per corner of the position
  for (size_t p = 0; p < positions; ++p) {
    sums.clear();
    groupOf.clear();
    for (uint32_t i = start[p]; i < start[p + 1]; ++i) {
      const double* n = &facetOf[3 * size_t(atPosition[i])];
      size_t g = 0;
      for (; g < sums.size() / 3; ++g) {
        double mean[3] = {sums[3 * g], sums[3 * g + 1], sums[3 * g + 2]};
        // The test is against the group's running mean, so corner order matters: at 35 degrees,
        // facets at 0, 20 and 40 share a group, since 40 is 30 from the mean of 10.
        if (Unit(mean) && Dot(mean, n) >= within) break;
      }
      if (g == sums.size() / 3) sums.insert(sums.end(), {0.0, 0.0, 0.0});
      for (int k = 0; k < 3; ++k) sums[3 * g + k] += n[k];
      groupOf.push_back(static_cast<uint32_t>(g));
    }
    // New normals are appended, so the old indices of untouched corners stay valid.
    const uint32_t first = static_cast<uint32_t>(out.size() / 3);
    for (size_t g = 0; g < sums.size() / 3; ++g) {
      double mean[3] = {sums[3 * g], sums[3 * g + 1], sums[3 * g + 2]};
      Unit(mean);
      for (double x : mean) out.push_back(static_cast<float>(x));
    }
    for (uint32_t i = start[p]; i < start[p + 1]; ++i) perCorner[atPosition[i]] = first + groupOf[i - start[p]];
  }
  mesh.normals.swap(out);
  mesh.normalIndices.swap(perCorner);
  return true;
}
