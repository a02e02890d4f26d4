#ifndef ZUNO_SCENE_WELD_H
#define ZUNO_SCENE_WELD_H

#include "ZUNOPlexonExport.h"
#include "ZUNOScene.h"

// Makes every set of bit-identical positions of `mesh` one position, and
// likewise equal normals, colours and texture coordinates, each attribute
// then indexed per corner on its own (a facet normal stays the normal of its
// corners while the corners share positions). Triangles, their order, the
// order of their corners and every value stay exactly as they were; only
// the indexing changes. Distinct values keep the order of their first use.
// A mesh with an index outside its arrays is left as it is.
ZUNOPLEXON_API void ZUNOSceneWeldMesh(ZUNOSceneMesh& mesh);

// ZUNOSceneWeldMesh for every mesh of the scene.
ZUNOPLEXON_API void ZUNOSceneWeld(ZUNOScene& scene);

#endif
