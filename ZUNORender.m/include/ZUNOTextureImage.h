#ifndef ZUNO_TEXTURE_IMAGE_H
#define ZUNO_TEXTURE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ZUNOScene.h"

// Texture pictures through libpng and libjpeg: a small static library shared
// by the renderer and the mesh plug-in (the only two that decode pixels).

// Decodes the PNG or JPEG file data[0, size) into `image`: width, height,
// channels (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA) and pixels, rows from
// the top; `format` is set, `encoded` and `name` are left alone. PNG gives
// 8-bit samples (16-bit ones are cut, palettes expanded, transparency made an
// alpha channel); JPEG gives grey or RGB (CMYK is refused). Pictures beyond
// ZUNOTextureSizeAllowed are refused before any pixel memory is taken, and
// damaged or hostile files give a failure: false with a one-line `error`.
bool ZUNODecodeTextureImage(const uint8_t* data, size_t size, ZUNOSceneImage& image, std::string& error);

// Checks that data[0, size) is a PNG or JPEG file that decodes completely
// within the limits, the way ZUNODecodeTextureImage would, while holding one
// row of pixels at a time: `image` gets the width, height, channels and
// format, its pixels stay empty. For readers that pass the picture on as its
// file and leave decoding to whoever draws it.
bool ZUNOCheckTextureImage(const uint8_t* data, size_t size, ZUNOSceneImage& image, std::string& error);

// Compresses image.pixels as an 8-bit, non-interlaced PNG into `out`.
bool ZUNOEncodeTexturePNG(const ZUNOSceneImage& image, std::vector<uint8_t>& out, std::string& error);

#endif
