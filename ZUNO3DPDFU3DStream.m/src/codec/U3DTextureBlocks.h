#ifndef ZUNO_U3D_TEXTURE_BLOCKS_H
#define ZUNO_U3D_TEXTURE_BLOCKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "U3DBitReader.h"

// Texture declaration and texture continuation blocks. Both hold plain bytes
// only: the images inside are carried as the PNG or JPEG files they are, and
// nothing here decodes them.
namespace u3d {

// Image types of a texture (its channels as a whole).
constexpr uint8_t kTextureAlpha = 0x01;
constexpr uint8_t kTextureRGB = 0x0E;
constexpr uint8_t kTextureRGBA = 0x0F;
constexpr uint8_t kTextureLuminance = 0x10;
constexpr uint8_t kTextureLuminanceAlpha = 0x11;

// Compression types of one image.
constexpr uint8_t kImageJpegColor = 1;
constexpr uint8_t kImagePng = 2;
constexpr uint8_t kImageJpegGrey = 3;

constexpr uint16_t kImageExternal = 0x0001;  // image record attribute
constexpr uint32_t kMaxTextureImages = 4;

struct U3DTextureImageRecord {
  uint8_t compression = kImagePng;
  uint8_t channels = kTextureRGB;
  uint16_t attributes = 0;
  uint32_t byteCount = 0;         // images in this file
  std::vector<std::string> urls;  // external images

  bool External() const { return (attributes & kImageExternal) != 0; }
};

struct U3DTextureDeclarationBlock {
  std::string name;
  uint32_t height = 0;
  uint32_t width = 0;
  uint8_t imageType = kTextureRGB;
  std::vector<U3DTextureImageRecord> images;  // 1 to kMaxTextureImages
};

struct U3DTextureContinuationBlock {
  std::string name;
  uint32_t imageIndex = 0;
  const uint8_t* image = nullptr;  // borrowed from the block's data
  size_t imageSize = 0;
};

bool U3DWriteTextureDeclaration(const U3DTextureDeclarationBlock& texture, std::vector<uint8_t>& data);
// False with `error` on damaged data or an image count outside 1 to 4.
bool U3DReadTextureDeclaration(U3DBitReader& r, U3DTextureDeclarationBlock& texture, std::string& error);

// The continuation's data: name, index, then the image bytes to the end.
bool U3DWriteTextureContinuation(const std::string& name, uint32_t imageIndex, const std::vector<uint8_t>& image,
                                 std::vector<uint8_t>& data);
// Reads the name and index from data[0, size); the image is the rest of it.
bool U3DReadTextureContinuation(const uint8_t* data, size_t size, U3DTextureContinuationBlock& block,
                                std::string& error);

// Channel count of an image type (0 for an unknown type) and the image type
// of a channel count (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA).
uint32_t U3DTextureChannelCount(uint8_t imageType);
uint8_t U3DTextureImageType(uint32_t channels);

}  // namespace u3d

#endif
