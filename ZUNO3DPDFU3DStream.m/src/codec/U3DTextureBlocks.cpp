#include "U3DTextureBlocks.h"

#include "U3DBitWriter.h"

namespace u3d {

bool U3DWriteTextureDeclaration(const U3DTextureDeclarationBlock& texture, std::vector<uint8_t>& data) {
  U3DBitWriter w;
  w.WriteString(texture.name);
  w.WriteU32(texture.height);
  w.WriteU32(texture.width);
  w.WriteU8(texture.imageType);
  w.WriteU32(static_cast<uint32_t>(texture.images.size()));
  for (const U3DTextureImageRecord& image : texture.images) {
    w.WriteU8(image.compression);
    w.WriteU8(image.channels);
    w.WriteU16(image.attributes);
    if (image.External()) {
      w.WriteU32(static_cast<uint32_t>(image.urls.size()));
      for (const std::string& url : image.urls) w.WriteString(url);
    } else {
      w.WriteU32(image.byteCount);
    }
  }
  const bool ok = w.Ok() && !texture.images.empty() && texture.images.size() <= kMaxTextureImages;
  data = w.Finish();
  return ok;
}

bool U3DReadTextureDeclaration(U3DBitReader& r, U3DTextureDeclarationBlock& texture, std::string& error) {
  texture.name = r.ReadString();
  texture.height = r.ReadU32();
  texture.width = r.ReadU32();
  texture.imageType = r.ReadU8();
  const uint32_t count = r.ReadU32();
  if (r.Ok() && (count == 0 || count > kMaxTextureImages)) {
    error = "texture \"" + texture.name + "\" declares " + std::to_string(count) + " images (1 to 4 are possible)";
    return false;
  }
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    U3DTextureImageRecord image;
    image.compression = r.ReadU8();
    image.channels = r.ReadU8();
    image.attributes = r.ReadU16();
    if (image.External()) {
      const uint32_t urls = r.ReadU32();
      // Each URL takes at least its two length bytes.
      if (urls > r.BytesLeft() / 2) r.Fail(U3DBitReader::Status::kTruncated);
      for (uint32_t u = 0; u < urls && r.Ok(); ++u) image.urls.push_back(r.ReadString());
    } else {
      image.byteCount = r.ReadU32();
    }
    texture.images.push_back(std::move(image));
  }
  if (!r.Ok()) {
    error = "texture \"" + texture.name + "\" is damaged or cut short";
    return false;
  }
  return true;
}

bool U3DWriteTextureContinuation(const std::string& name, uint32_t imageIndex, const std::vector<uint8_t>& image,
                                 std::vector<uint8_t>& data) {
  if (name.size() > 0xFFFF) return false;
  data.clear();
  data.reserve(2 + name.size() + 4 + image.size());
  data.push_back(static_cast<uint8_t>(name.size() & 0xFF));
  data.push_back(static_cast<uint8_t>(name.size() >> 8));
  data.insert(data.end(), name.begin(), name.end());
  for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<uint8_t>(imageIndex >> shift));
  data.insert(data.end(), image.begin(), image.end());
  return true;
}

bool U3DReadTextureContinuation(const uint8_t* data, size_t size, U3DTextureContinuationBlock& block,
                                std::string& error) {
  // Every field is uncompressed, so the data is plain little-endian bytes.
  if (size < 2) {
    error = "a texture continuation is cut short";
    return false;
  }
  const size_t nameSize = size_t(data[0]) | (size_t(data[1]) << 8);
  if (size < 2 + nameSize + 4) {
    error = "a texture continuation is cut short";
    return false;
  }
  block.name.assign(reinterpret_cast<const char*>(data + 2), nameSize);
  const uint8_t* index = data + 2 + nameSize;
  block.imageIndex = uint32_t(index[0]) | (uint32_t(index[1]) << 8) | (uint32_t(index[2]) << 16) |
                     (uint32_t(index[3]) << 24);
  block.image = index + 4;
  block.imageSize = size - (2 + nameSize + 4);
  return true;
}

uint32_t U3DTextureChannelCount(uint8_t imageType) {
  switch (imageType) {
    case kTextureAlpha:
    case kTextureLuminance: return 1;
    case kTextureLuminanceAlpha: return 2;
    case kTextureRGB: return 3;
    case kTextureRGBA: return 4;
    default: return 0;
  }
}

uint8_t U3DTextureImageType(uint32_t channels) {
  switch (channels) {
    case 1: return kTextureLuminance;
    case 2: return kTextureLuminanceAlpha;
    case 4: return kTextureRGBA;
    default: return kTextureRGB;
  }
}

}  // namespace u3d
