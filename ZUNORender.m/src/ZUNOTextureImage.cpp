#include "ZUNOTextureImage.h"

#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Scans a progressive JPEG may have; real files have about ten, and each
// scan makes the decoder pass over the whole picture again.
constexpr int kMaxJpegScans = 500;
// libjpeg's working memory beyond the picture itself.
constexpr long kMaxJpegMemory = 512L << 20;

// What the decoders hand back. Plain data: the functions that longjmp keep
// everything they allocate here, where the landing site can free it.
struct Decoded {
  unsigned width = 0;
  unsigned height = 0;
  unsigned channels = 0;
  bool keepPixels = true;           // false: decode through one row, keep nothing
  // The picture goes straight into this vector (kept pixels) ...
  std::vector<uint8_t>* target = nullptr;
  // ... which `pixels` then points into; or a malloc'ed row (checking only).
  unsigned char* pixels = nullptr;
  void* rows = nullptr;             // malloc'ed row pointers (PNG)
  int passes = 1;                   // PNG interlace passes
  char message[200] = {0};
};

// Room for the whole picture in d.target, or null. Runs inside the decoders'
// frames, so nothing may leave it by exception.
unsigned char* PixelRoom(Decoded& d, size_t bytes) noexcept {
  try {
    d.target->resize(bytes);
    return d.target->data();
  } catch (...) {
    return nullptr;
  }
}

void SetMessage(Decoded& d, const char* text) { snprintf(d.message, sizeof d.message, "%s", text ? text : "error"); }

// Checks the size before any pixel memory is taken; the message is what
// ZUNOTextureSizeAllowed would say, without building C++ strings here.
bool SizeAllowed(unsigned long long width, unsigned long long height, unsigned long long channels, Decoded& d) {
  if (width == 0 || height == 0 || channels == 0 || channels > 4) {
    SetMessage(d, "the picture has no pixels");
    return false;
  }
  if (width > kZUNOMaxTextureSide || height > kZUNOMaxTextureSide || width * height * channels > kZUNOMaxTextureBytes) {
    snprintf(d.message, sizeof d.message, "%llu x %llu pixels is more than the %u x %u or %llu MiB a texture may have",
             width, height, kZUNOMaxTextureSide, kZUNOMaxTextureSide,
             static_cast<unsigned long long>(kZUNOMaxTextureBytes >> 20));
    return false;
  }
  return true;
}

// ---- PNG ----

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void OnPngError(png_structp png, png_const_charp message) {
  SetMessage(*static_cast<Decoded*>(png_get_error_ptr(png)), message);
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->at) png_error(png, "the PNG data is cut short");
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
}

// No C++ object with a destructor lives in this frame: libpng leaves by longjmp.
bool DecodePng(const uint8_t* data, size_t size, Decoded& d) {
  PngSource source = {data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnPngError, OnPngWarning);
  if (!png) {
    SetMessage(d, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (d.message[0] == 0) SetMessage(d, "out of memory");
    return false;
  }
  png_set_read_fn(png, &source, ReadPngBytes);
  png_set_user_limits(png, kZUNOMaxTextureSide, kZUNOMaxTextureSide);
  png_set_chunk_malloc_max(png, 8u << 20);  // text and profile chunks
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &color, nullptr, nullptr, nullptr);
  if (depth == 16) png_set_strip_16(png);
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  d.passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const unsigned channels = png_get_channels(png, info);
  if (!SizeAllowed(width, height, channels, d)) png_longjmp(png, 1);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != size_t(width) * channels) png_error(png, "unexpected PNG sample layout");
  if (d.keepPixels) {
    d.pixels = PixelRoom(d, rowBytes * height);
    d.rows = std::malloc(sizeof(png_bytep) * height);
    if (!d.pixels || !d.rows) png_error(png, "out of memory");
    png_bytep* rows = static_cast<png_bytep*>(d.rows);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = d.pixels + rowBytes * y;
    png_read_image(png, rows);
  } else {
    d.pixels = static_cast<unsigned char*>(std::malloc(rowBytes));
    if (!d.pixels) png_error(png, "out of memory");
    for (int pass = 0; pass < d.passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, d.pixels, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  d.width = width;
  d.height = height;
  d.channels = channels;
  return true;
}

// ---- JPEG ----

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
  Decoded* decoded;
};

void OnJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  SetMessage(*error->decoded, text);
  longjmp(error->jump, 1);
}
void OnJpegMessage(j_common_ptr) {}  // warnings stay quiet

void OnJpegProgress(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    SetMessage(*error->decoded, "the JPEG has too many scans");
    longjmp(error->jump, 1);
  }
}

// No C++ object with a destructor lives in this frame: libjpeg leaves by longjmp.
bool DecodeJpeg(const uint8_t* data, size_t size, Decoded& d) {
  jpeg_decompress_struct info;
  JpegError error;
  jpeg_progress_mgr progress;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.output_message = OnJpegMessage;
  error.decoded = &d;
  progress.progress_monitor = OnJpegProgress;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  info.mem->max_memory_to_use = kMaxJpegMemory;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.num_components == 1) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (info.num_components == 3) {
    info.out_color_space = JCS_RGB;
  } else {
    SetMessage(d, "only grey and colour JPEGs can be textures (this one has another colour model)");
    longjmp(error.jump, 1);
  }
  if (!SizeAllowed(info.image_width, info.image_height, unsigned(info.num_components), d)) longjmp(error.jump, 1);
  jpeg_start_decompress(&info);
  const size_t rowBytes = size_t(info.output_width) * info.output_components;
  if (!SizeAllowed(info.output_width, info.output_height, unsigned(info.output_components), d)) longjmp(error.jump, 1);
  d.pixels = d.keepPixels ? PixelRoom(d, rowBytes * info.output_height)
                          : static_cast<unsigned char*>(std::malloc(rowBytes));
  if (!d.pixels) {
    SetMessage(d, "out of memory");
    longjmp(error.jump, 1);
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = d.pixels + (d.keepPixels ? rowBytes * info.output_scanline : 0);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  d.width = info.output_width;
  d.height = info.output_height;
  d.channels = unsigned(info.output_components);
  jpeg_destroy_decompress(&info);
  return true;
}

// ---- PNG out ----

void OnPngWriteError(png_structp png, png_const_charp message) {
  SetMessage(*static_cast<Decoded*>(png_get_error_ptr(png)), message);
  png_longjmp(png, 1);
}

void WritePngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}
void FlushPng(png_structp) {}

bool EncodePng(const uint8_t* pixels, unsigned width, unsigned height, unsigned channels, std::vector<uint8_t>* out,
               Decoded& d) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &d, OnPngWriteError, OnPngWarning);
  if (!png) {
    SetMessage(d, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (d.message[0] == 0) SetMessage(d, "out of memory");
    return false;
  }
  static const int kColorTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                     PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_write_fn(png, out, WritePngBytes, FlushPng);
  png_set_IHDR(png, info, width, height, 8, kColorTypes[channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (unsigned y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * width * channels));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

bool DecodeAny(const uint8_t* data, size_t size, bool keepPixels, ZUNOSceneImage& image, std::string& error) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Decoded d;
  d.keepPixels = keepPixels;
  image.pixels.clear();
  d.target = &image.pixels;
  bool ok = false;
  ZUNOImageFormat format = ZUNOImageFormat::None;
  if (data != nullptr && size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) {
    format = ZUNOImageFormat::PNG;
    ok = DecodePng(data, size, d);
  } else if (data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    format = ZUNOImageFormat::JPEG;
    ok = DecodeJpeg(data, size, d);
  } else {
    SetMessage(d, "the picture is neither PNG nor JPEG");
  }
  if (ok) {
    image.width = d.width;
    image.height = d.height;
    image.channels = d.channels;
    image.format = format;
  } else {
    image.pixels.clear();
    image.pixels.shrink_to_fit();
  }
  if (!keepPixels) std::free(d.pixels);  // kept pixels belong to image.pixels
  std::free(d.rows);
  if (!ok) error = d.message[0] ? d.message : "the picture cannot be decoded";
  return ok;
}

}  // namespace

bool ZUNODecodeTextureImage(const uint8_t* data, size_t size, ZUNOSceneImage& image, std::string& error) {
  return DecodeAny(data, size, true, image, error);
}

bool ZUNOCheckTextureImage(const uint8_t* data, size_t size, ZUNOSceneImage& image, std::string& error) {
  return DecodeAny(data, size, false, image, error);
}

bool ZUNOEncodeTexturePNG(const ZUNOSceneImage& image, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  std::string why;
  if (!ZUNOTextureSizeAllowed(image.width, image.height, image.channels, why) ||
      image.pixels.size() != size_t(image.width) * image.height * image.channels) {
    error = why.empty() ? "the picture's pixels do not match its size" : why;
    return false;
  }
  Decoded d;
  if (!EncodePng(image.pixels.data(), image.width, image.height, image.channels, &out, d)) {
    out.clear();
    error = d.message[0] ? d.message : "the picture cannot be compressed";
    return false;
  }
  return true;
}
