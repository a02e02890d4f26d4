#ifndef ZUNO_SCENE_SMOOTH_NORMALS_H
#define ZUNO_SCENE_SMOOTH_NORMALS_H

#include <cmath>

#include "ZUNOPlexonExport.h"
#include "ZUNOScene.h"

// Compact U3D shades facet normals (a corner's normal its face's own within
// one degree, kZUNOFacetNormalCosine), as flat-shaded formats such as STL
// carry them, smooth: at each position the corners whose facets turn by at
// most kZUNOCompactSmoothingDegrees from a shared normal take that normal,
// so creases sharper than about twice that angle keep one for each side.
constexpr double kZUNOFacetNormalCosine = 0.99984769515639124;  // cos 1 degree
constexpr double kZUNOCompactSmoothingDegrees = 20.0;

// Whether `normal` is the face (a, b, c)'s own in that sense: false for a
// face without area and for a normal without a finite length.
inline bool ZUNOIsFacetNormal(const float* a, const float* b, const float* c, const float* normal) {
  const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
  const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
  const double g[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double gl = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const double nl = std::sqrt(double(normal[0]) * normal[0] + double(normal[1]) * normal[1] +
                              double(normal[2]) * normal[2]);
  return gl > 0 && nl > 0 && std::isfinite(gl) && std::isfinite(nl) &&
         g[0] * normal[0] + g[1] * normal[1] + g[2] * normal[2] >= kZUNOFacetNormalCosine * gl * nl;
}

// Replaces the facet normals of `mesh` by smooth ones as above: the corners
// at a position gather, each into the first group whose mean lies within
// `degrees` of its facet, and each group takes its facets' mean. Other
// normals stay; normals then come per corner. A mesh with an index outside
// its arrays is left as it is. Returns whether it had facet normals.
ZUNOPLEXON_API bool ZUNOSceneSmoothFacetNormals(ZUNOSceneMesh& mesh, double degrees);

#endif
