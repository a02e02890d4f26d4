#include "U3DTextureImages.h"

#include <algorithm>

namespace u3d {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint32_t BigEndian16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }

void SniffPng(const uint8_t* data, size_t size, U3DImageHeader& header) {
  // The signature, then the IHDR chunk: length, "IHDR", width, height, bit
  // depth, colour type.
  if (size < 8 + 8 + 10 || BigEndian32(data + 12) != 0x49484452u) return;
  header.width = BigEndian32(data + 16);
  header.height = BigEndian32(data + 20);
  switch (data[25]) {
    case 0: header.channels = 1; break;
    case 2: header.channels = 3; break;
    case 3: header.channels = 3; break;  // a palette decodes to RGB (or RGBA with transparency)
    case 4: header.channels = 2; break;
    case 6: header.channels = 4; break;
    default: header.width = header.height = 0;
  }
}

void SniffJpeg(const uint8_t* data, size_t size, U3DImageHeader& header) {
  // Walks the markers up to the first frame header (SOF0 to SOF15, but for
  // the table and arithmetic-coding markers that share the range).
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return;  // no frame header before the image data
    const size_t length = BigEndian16(data + at + 2);
    if (length < 2) return;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 2 + 8 > size || length < 8) return;
      header.height = BigEndian16(data + at + 5);
      header.width = BigEndian16(data + at + 7);
      header.channels = data[at + 9];
      return;
    }
    at += 2 + length;
  }
}

}  // namespace

U3DImageHeader U3DSniffImage(const uint8_t* data, size_t size) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  U3DImageHeader header;
  if (data == nullptr) return header;
  if (size >= 8 && std::equal(kPngSignature, kPngSignature + 8, data)) {
    header.format = ZUNOImageFormat::PNG;
    SniffPng(data, size, header);
  } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    header.format = ZUNOImageFormat::JPEG;
    SniffJpeg(data, size, header);
  }
  return header;
}

bool U3DTextureToSceneImage(const U3DTextureRecord& texture, ZUNOSceneImage& image, std::string& why,
                            std::vector<std::string>& notes) {
  const U3DTextureDeclarationBlock& d = texture.declaration;
  // The colour comes from the first image that is not alpha alone; a second
  // image (an alpha channel beside a JPEG) cannot be merged without decoding.
  size_t chosen = d.images.size();
  for (size_t i = 0; i < d.images.size(); ++i) {
    if (d.images[i].channels != kTextureAlpha) {
      chosen = i;
      break;
    }
  }
  if (chosen == d.images.size()) chosen = 0;
  if (d.images.empty()) {
    why = "it has no image";
    return false;
  }
  if (d.images[chosen].External()) {
    why = "its image is held in external files, which are not read";
    return false;
  }
  if (chosen >= texture.received.size() || !texture.received[chosen]) {
    why = "its image is missing from the file";
    return false;
  }
  const std::vector<uint8_t>& bytes = texture.images[chosen];
  const U3DImageHeader header = U3DSniffImage(bytes.data(), bytes.size());
  if (header.format == ZUNOImageFormat::None) {
    why = "its image is neither PNG nor JPEG";
    return false;
  }
  if (header.width == 0 || header.height == 0 || header.channels == 0 || header.channels > 4) {
    why = "its image is damaged";
    return false;
  }
  if (!ZUNOTextureSizeAllowed(header.width, header.height, header.channels, why)) return false;
  if (d.images.size() > 1) notes.push_back("only its first colour image is kept (its other images are left out)");
  if (header.width != d.width || header.height != d.height) {
    notes.push_back("its image is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                    " pixels, not the " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                    " declared; the image's own size is used");
  }
  image.name = d.name;
  image.width = header.width;
  image.height = header.height;
  image.channels = header.channels;
  image.format = header.format;
  image.encoded = bytes;
  image.pixels.clear();
  return true;
}

}  // namespace u3d
