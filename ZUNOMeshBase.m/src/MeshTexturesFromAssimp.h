#ifndef ZUNO_MESH_TEXTURES_FROM_ASSIMP_H
#define ZUNO_MESH_TEXTURES_FROM_ASSIMP_H

#include <string>
#include <vector>

#include "ZUNOScene.h"

struct aiScene;

// Gives the materials of `out` (converted from `in`, in the same order) their
// base-colour textures: the image embedded in the file (a GLB buffer or a
// data URI) or a file named relative to one of `folders` (the model's
// folder, or for OBJ the folders of its material libraries), read under the
// resource rule of MeshResourceFile.h; a path that is absolute or refused
// falls back to the same name in that folder. PNG or JPEG, checked by
// decoding it row by row and carried as its file (no pixels kept); the
// sampler's wrap modes (mirrored repeat becomes repeat); a texture transform
// applied to the coordinates of the meshes using the material. assimp's
// coordinates already have v = 0 at the image's bottom, as the scene wants.
// A texture that cannot be carried (another format, a missing or refused
// file, too large, damaged, another coordinate set) is left out with a
// warning naming it, and the material keeps its colour.
void MeshTexturesFromAssimp(const aiScene& in, const std::string& modelPath, const std::vector<std::string>& folders,
                            ZUNOScene& out, std::vector<std::string>& warnings);

#endif
