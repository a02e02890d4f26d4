/*
 * Turns a scene's material textures into decoded texel arrays and reads filtered colours from
 * them. ZUNORenderTexturesOf works in two stages: each image in use becomes one shared pixel
 * buffer, then each material gets its own small copy of that record with its wrap flags. Sample is
 * const and writes only to its output, so one texture can serve several drawing threads at once.
 */
#include "ZUNORenderTexture.h"

#include <cmath>
#include <new>
#include <string>

#include "ZUNOTextureImage.h"

namespace {

// Texel index along one axis of `size` texels: repeated or held at the edge.
int Wrap(long long i, int size, bool clamp) {
  if (clamp) return static_cast<int>(i < 0 ? 0 : (i >= size ? size - 1 : i));
  // C++ remainders keep the sign of the dividend, so negative indices need the shift below: with 4
  // texels, -1 % 4 is -1 and becomes 3.
  const long long m = i % size;
  return static_cast<int>(m < 0 ? m + size : m);
}

}  // namespace

void ZUNORenderTexture::Sample(float u, float v, float out[4]) const {
  // Non-finite coordinates must stop here, because converting them to an integer index further
  // down would be undefined.
  if (!std::isfinite(u) || !std::isfinite(v) || width < 1 || height < 1 || !pixels) {
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    return;
  }
  // Keep the coordinates small before they become texel indices.
  if (!clampU) u -= std::floor(u);
  if (!clampV) v -= std::floor(v);
  // A clamped axis skipped the reduction above, so this bounds it before the integer casts. Values
  // this far out still land on the edge texel.
  u = std::fmax(-4.0f, std::fmin(5.0f, u));
  v = std::fmax(-4.0f, std::fmin(5.0f, v));
  // Texel centres lie at half positions, hence the 0.5: with width 4, u = 0.5 gives x = 1.5, an
  // equal mix of texels 1 and 2.
  const double x = double(u) * width - 0.5;
  const double y = (1.0 - double(v)) * height - 0.5;  // rows run from the top
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  const int x0 = Wrap(static_cast<long long>(fx), width, clampU), x1 = Wrap(static_cast<long long>(fx) + 1, width, clampU);
  const int y0 = Wrap(static_cast<long long>(fy), height, clampV), y1 = Wrap(static_cast<long long>(fy) + 1, height, clampV);
  const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
  const double wx[2] = {1 - ax, ax}, wy[2] = {1 - ay, ay};
  double sum[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const uint8_t* p = &(*pixels)[(static_cast<size_t>(ys[j]) * width + xs[i]) * channels];
      const double w = wx[i] * wy[j];
      if (channels >= 3) {
        for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
      } else {
        for (int c = 0; c < 3; ++c) sum[c] += w * p[0];
      }
      // Grey and alpha keeps alpha second, RGBA fourth.
      sum[3] += w * (channels == 2 ? p[1] : channels == 4 ? p[3] : 255);
    }
  }
  for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(sum[c] / 255.0);
}

std::vector<std::shared_ptr<const ZUNORenderTexture>> ZUNORenderTexturesOf(const ZUNOScene& scene) {
  std::vector<std::shared_ptr<const ZUNORenderTexture>> byMaterial(scene.materials.size());
  std::vector<std::shared_ptr<ZUNORenderTexture>> byImage(scene.images.size());
  // Marks failures too, so an image that cannot be decoded is not attempted again for the next
  // material.
  std::vector<bool> tried(scene.images.size(), false);
  for (size_t m = 0; m < scene.materials.size(); ++m) {
    const ZUNOSceneTexture& t = scene.materials[m].baseColorTexture;
    if (t.image < 0 || size_t(t.image) >= scene.images.size()) continue;
    const size_t i = size_t(t.image);
    if (!tried[i]) {
      tried[i] = true;
      const ZUNOSceneImage& image = scene.images[i];
      try {
        ZUNOSceneImage decoded;
        std::string error, why;
        // Sample indexes by width, height and channels, so stored pixels are used only when their
        // byte count matches exactly; otherwise the encoded bytes are decoded.
        const bool kept = !image.pixels.empty() && image.pixels.size() == size_t(image.width) * image.height * image.channels &&
                          ZUNOTextureSizeAllowed(image.width, image.height, image.channels, why);
        if (kept || ZUNODecodeTextureImage(image.encoded.data(), image.encoded.size(), decoded, error)) {
          const ZUNOSceneImage& source = kept ? image : decoded;
          auto texture = std::make_shared<ZUNORenderTexture>();
          texture->width = int(source.width);
          texture->height = int(source.height);
          texture->channels = int(source.channels);
          if (kept) {
            texture->pixels = std::make_shared<const std::vector<uint8_t>>(image.pixels);
          } else {
            // The move empties decoded, which source refers to here, so the sizes are read first.
            texture->pixels = std::make_shared<const std::vector<uint8_t>>(std::move(decoded.pixels));
          }
          byImage[i] = texture;
        }
      } catch (const std::bad_alloc&) {
        byImage[i] = nullptr;  // drawn without its texture
      }
    }
    if (!byImage[i]) continue;
    // The wrap modes belong to the material; the pixels are shared.
    auto texture = std::make_shared<ZUNORenderTexture>();
    *texture = *byImage[i];
    // Any mode other than Clamp repeats.
    texture->clampU = t.wrapU == ZUNOTextureWrap::Clamp;
    texture->clampV = t.wrapV == ZUNOTextureWrap::Clamp;
    byMaterial[m] = texture;
  }
  return byMaterial;
}
