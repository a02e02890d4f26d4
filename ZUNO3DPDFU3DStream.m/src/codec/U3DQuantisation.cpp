/*
 * Turns a mesh's positions into the single-precision step its declaration carries, with one pass
 * for the box and a second for the position farthest from the box's centre.
 */
#include "U3DQuantisation.h"

#include <algorithm>
#include <cmath>

namespace u3d {

float U3DPositionInverseQuant(const float* positions, size_t count, double exponent) {
  const double scale = std::pow(2.0, exponent);
  // Without positions the radius counts as 1: exponent 3 gives 1/8.
  if (count == 0) return static_cast<float>(1.0 / static_cast<double>(static_cast<float>(scale)));
  double min[3];
  double max[3];
  double largestAbs = 0;
  for (int k = 0; k < 3; ++k) min[k] = max[k] = positions[k];
  for (size_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      const double v = positions[i * 3 + k];
      min[k] = std::min(min[k], v);
      max[k] = std::max(max[k], v);
      largestAbs = std::max(largestAbs, std::fabs(v));
    }
  }
  double centre[3];
  for (int k = 0; k < 3; ++k) centre[k] = (min[k] + max[k]) / 2;
  double radiusSquared = 0;
  for (size_t i = 0; i < count; ++i) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = positions[i * 3 + k] - centre[k];
      d2 += d * d;
    }
    radiusSquared = std::max(radiusSquared, d2);
  }
  const double radius = std::sqrt(radiusSquared);
  // Coinciding positions have radius 0 and use the scale undivided.
  double quant = radius > 0 ? scale / radius : scale;
  // The cap is 2^32 - 512, which leaves room below 2^32 for the rounding that follows.
  if (largestAbs > 0) quant = std::min(quant, 4294966784.0 / largestAbs);
  const float quantF = static_cast<float>(quant);
  return static_cast<float>(1.0 / static_cast<double>(quantF));
}

}  // namespace u3d
