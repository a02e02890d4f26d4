#ifndef ZUNO_U3D_TEXTURE_IMAGES_H
#define ZUNO_U3D_TEXTURE_IMAGES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "U3DTextureBlocks.h"
#include "ZUNOScene.h"

// Between a texture's blocks and a scene image. The codec never decodes
// pixels: the image travels as its PNG or JPEG bytes, and only its header is
// looked at, to know the file's kind, size and channels.
namespace u3d {

// What a PNG or JPEG file says about itself in its header.
struct U3DImageHeader {
  ZUNOImageFormat format = ZUNOImageFormat::None;
  uint32_t width = 0;   // 0 when the header does not say (or is damaged)
  uint32_t height = 0;
  uint32_t channels = 0;
};

// The kind of data[0, size) by its signature, with the size and channels
// its header gives. Never reads outside the data.
U3DImageHeader U3DSniffImage(const uint8_t* data, size_t size);

// A texture as the blocks of one file described it: its declaration and the
// image bytes its continuations carried, by image index.
struct U3DTextureRecord {
  U3DTextureDeclarationBlock declaration;
  std::vector<std::vector<uint8_t>> images;  // one per image record
  std::vector<bool> received;
  // Writing: the image file of a one-image texture, borrowed from the scene
  // (`images` stays empty).
  const std::vector<uint8_t>* source = nullptr;
};

// The scene image of `texture`: the bytes of its colour image with the
// size and channels of its header. False with the reason in `why` (the
// texture's name not included) when the texture cannot be carried: no image
// in the file, external images, images that are neither PNG nor JPEG, or a
// size beyond the limits. Notes for a usable texture (a second image left
// out, a size that differs from the declaration) go to `notes`.
bool U3DTextureToSceneImage(const U3DTextureRecord& texture, ZUNOSceneImage& image, std::string& why,
                            std::vector<std::string>& notes);

}  // namespace u3d

#endif
