#include <new>

#include "ZUNOImage.h"
#include "ZUNOJpegBands.h"

bool ZUNOImageEncodeJPEG(const ZUNOImage& image, int quality, std::vector<uint8_t>& out, std::string& error) {
  if (image.width < 1 || image.height < 1 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3 || quality < 1 || quality > 100) {
    error = "no picture to compress";
    return false;
  }
  try {
    // The whole picture as one band.
    ZUNOJpegBands jpeg(image.width, image.height, (image.height + 15) / 16 * 16, quality, 1);
    return jpeg.Add(0, image.rgb.data(), static_cast<size_t>(image.width) * 3, false, 0, error) &&
           jpeg.Finish(out, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
}
