// Feeds arbitrary bytes to the texture decoders: as a U3D file whose texture
// pictures are then decoded, or else as a PNG or JPEG file. Decoding must fail
// cleanly or give pixels that match the size it reports, within the limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "U3DCodec.h"
#include "ZUNOTextureImage.h"

namespace {

void CheckDecoded(const uint8_t* data, size_t size) {
  ZUNOSceneImage image;
  std::string error;
  if (!ZUNODecodeTextureImage(data, size, image, error)) {
    if (error.empty() || !image.pixels.empty()) std::abort();
    return;
  }
  std::string why;
  if (!ZUNOTextureSizeAllowed(image.width, image.height, image.channels, why)) std::abort();
  if (image.pixels.size() != size_t(image.width) * image.height * image.channels) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  if (!U3DHasFileHeader(data, size, why)) {
    CheckDecoded(data, size);
    return 0;
  }
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  if (!U3DDecodeScene(data, size, scene, warnings, error)) return 0;
  for (const ZUNOSceneMaterial& material : scene.materials) {
    const int32_t image = material.baseColorTexture.image;
    if (image >= 0 && size_t(image) >= scene.images.size()) std::abort();
  }
  for (const ZUNOSceneImage& image : scene.images) {
    if (image.encoded.empty()) std::abort();  // the decoder keeps only textures that carry a picture
    CheckDecoded(image.encoded.data(), image.encoded.size());
  }
  return 0;
}
