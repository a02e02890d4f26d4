#ifndef ZUNO_RENDER_TEXTURE_H
#define ZUNO_RENDER_TEXTURE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "ZUNOScene.h"

// A decoded base-colour texture as the rasteriser samples it.
struct ZUNORenderTexture {
  int width = 0;
  int height = 0;
  int channels = 0;             // 1 to 4
  std::shared_ptr<const std::vector<uint8_t>> pixels;  // rows from the top, shared between materials
  bool clampU = false;
  bool clampV = false;

  // The colour at (u, v), v = 0 at the picture's bottom, filtered
  // bilinearly between the four nearest texels, wrapped or clamped as set;
  // r g b a in 0..1 (a is 1 for pictures without alpha).
  void Sample(float u, float v, float out[4]) const;
};

// The texture of each material of `scene` (null for a material without
// one, or whose picture cannot be decoded). Images are decoded once, from
// their pixels when a reader kept them, else from their PNG or JPEG bytes.
std::vector<std::shared_ptr<const ZUNORenderTexture>> ZUNORenderTexturesOf(const ZUNOScene& scene);

#endif
