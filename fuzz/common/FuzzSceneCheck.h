#ifndef ZUNO_FUZZ_SCENE_CHECK_H
#define ZUNO_FUZZ_SCENE_CHECK_H

#include <cstddef>
#include <cstdint>

#include "ZUNOScene.h"

// What the fuzz targets hold every scene a reader gives to: each index
// inside its array (mesh corners, materials, images, node parents and
// meshes) and images whose pixels fit their size. Null when the scene holds;
// else a short name of the first fault.
inline const char* FuzzSceneFault(const ZUNOScene& scene) {
  for (const ZUNOSceneMesh& mesh : scene.meshes) {
    for (uint32_t index : mesh.indices) {
      if (index >= mesh.PositionCount()) return "index-beyond-positions";
    }
    if (mesh.material >= 0 && size_t(mesh.material) >= scene.materials.size()) return "material-beyond-list";
  }
  for (const ZUNOSceneMaterial& material : scene.materials) {
    const int32_t image = material.baseColorTexture.image;
    if (image >= 0 && size_t(image) >= scene.images.size()) return "image-beyond-list";
  }
  for (const ZUNOSceneImage& image : scene.images) {
    if (image.encoded.empty()) return "image-without-bytes";
    if (!image.pixels.empty() && image.pixels.size() != size_t(image.width) * image.height * image.channels) {
      return "pixels-not-fitting-size";
    }
  }
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    if (scene.nodes[n].parent >= int32_t(n)) return "parent-after-child";
    for (uint32_t m : scene.nodes[n].meshes) {
      if (m >= scene.meshes.size()) return "mesh-beyond-list";
    }
  }
  return nullptr;
}

#endif
