#include "MeshCoordinateCheck.h"

#include <cmath>
#include <cstdio>

bool MeshCheckCoordinates(const float* positions, size_t count, const std::string& mesh, std::string& error) {
  for (size_t v = 0; v < count; ++v) {
    const float* p = positions + 3 * v;
    const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    if (finite && std::fabs(p[0]) <= kMeshCoordinateBound && std::fabs(p[1]) <= kMeshCoordinateBound &&
        std::fabs(p[2]) <= kMeshCoordinateBound) {
      continue;
    }
    char at[96];
    std::snprintf(at, sizeof at, "(%g, %g, %g)", double(p[0]), double(p[1]), double(p[2]));
    error = "vertex " + std::to_string(v + 1) + " of mesh " + mesh +
            (finite ? std::string(" lies at ") + at + ", beyond the bound of 1e15 on coordinates"
                    : std::string(" has a coordinate that is not a finite number"));
    return false;
  }
  return true;
}
