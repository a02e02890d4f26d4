#ifndef ZUNO_MESH_TEXTURES_TO_ASSIMP_H
#define ZUNO_MESH_TEXTURES_TO_ASSIMP_H

#include <string>
#include <vector>

#include "MeshCaptureIOSystem.h"
#include "ZUNOScene.h"

struct aiScene;

// Gives the materials of `out` (made by MeshSceneToAssimp from `scene`, in
// the same order) the base-colour textures of the scene's materials, with
// their wrap modes. `embed`: the pictures go into the file itself (GLB);
// otherwise each becomes a file beside `outputPath`, named after the output
// and the image, added to `sideFiles` for the same safe writing as the main
// file. Pictures are carried as the PNG or JPEG files they are; an image
// without such bytes is left out, and OBJ's textures always repeat: both
// with a line in `warnings`.
void MeshTexturesToAssimp(const ZUNOScene& scene, aiScene& out, bool embed, const std::string& outputPath,
                          MeshCapturedFiles& sideFiles, std::vector<std::string>& warnings);

#endif
