#ifndef ZUNO_SCENE_SMOOTH_NORMALS_H
#define ZUNO_SCENE_SMOOTH_NORMALS_H

#include "ZUNOPlexonExport.h"
#include "ZUNOScene.h"

// Compact U3D shades facet normals (a corner's normal its face's own, within
// kZUNOFacetNormalDegrees), as flat-shaded formats such as STL carry them,
// smooth: at each position the corners whose facets turn by at most
// kZUNOCompactSmoothingDegrees from a shared normal take that normal, so
// creases sharper than about twice that angle keep a normal for each side.
constexpr double kZUNOFacetNormalDegrees = 1.0;
constexpr double kZUNOCompactSmoothingDegrees = 20.0;

// Replaces the facet normals of `mesh` by smooth ones as above: the corners
// at a position gather, each into the first group whose mean lies within
// `degrees` of its facet, and each group takes its facets' mean. Other
// normals stay; normals then come per corner. A mesh with an index outside
// its arrays is left as it is. Returns whether it had facet normals.
ZUNOPLEXON_API bool ZUNOSceneSmoothFacetNormals(ZUNOSceneMesh& mesh, double degrees);

#endif
