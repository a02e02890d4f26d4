// One JPEG from bands compressed apart: the same bytes whichever worker took
// which band and in whatever order, and the same pixels as the picture
// compressed whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ZUNOJpegBands.h"
#include "ZUNOTextureImage.h"

namespace {

constexpr int kWidth = 100, kHeight = 70, kBandRows = 16;

// A picture with detail in bands 0, 2 and 4 and bands 1 and 3 all one colour.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
      const int band = y / kBandRows;
      noise = noise * 1103515245u + 12345u;
      const bool plain = band == 1 || band == 3;
      p[0] = plain ? 20 : static_cast<uint8_t>(x * 2 + (noise >> 28));
      p[1] = plain ? 40 : static_cast<uint8_t>(y * 3);
      p[2] = plain ? 60 : static_cast<uint8_t>((x ^ y) * 4);
    }
  }
  return rgb;
}

// Adds the bands in `order`, band i with worker workerOf[i].
std::vector<uint8_t> Compress(const std::vector<uint8_t>& rgb, const std::vector<int>& order, unsigned workers) {
  ZUNOJpegBands jpeg(kWidth, kHeight, kBandRows, 85, workers);
  std::string error;
  for (size_t i = 0; i < order.size(); ++i) {
    const int band = order[i];
    const bool blank = band == 1 || band == 3;
    EXPECT_TRUE(jpeg.Add(band, &rgb[size_t(band) * kBandRows * kWidth * 3], size_t(kWidth) * 3, blank,
                         static_cast<unsigned>(i % workers), error))
        << error;
  }
  std::vector<uint8_t> out;
  EXPECT_TRUE(jpeg.Finish(out, error)) << error;
  return out;
}

ZUNOSceneImage Decode(const std::vector<uint8_t>& jpeg) {
  ZUNOSceneImage image;
  std::string error;
  EXPECT_TRUE(ZUNODecodeTextureImage(jpeg.data(), jpeg.size(), image, error)) << error;
  return image;
}

TEST(JpegBands, TheSameBytesWhateverTheWorkersAndThePixelsOfTheWholePicture) {
  const std::vector<uint8_t> rgb = Picture();
  const std::vector<uint8_t> inOrder = Compress(rgb, {0, 1, 2, 3, 4}, 1);
  EXPECT_EQ(Compress(rgb, {4, 3, 1, 2, 0}, 3), inOrder);
  EXPECT_EQ(Compress(rgb, {2, 0, 4, 3, 1}, 2), inOrder);

  // A restart interval of one band (7 blocks of 16 x 16 across), and a
  // restart marker between bands, numbered from 0.
  const uint8_t interval[6] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x07};
  EXPECT_NE(std::search(inOrder.begin(), inOrder.end(), interval, interval + 6), inOrder.end());
  for (uint8_t marker = 0xD0; marker < 0xD4; ++marker) {
    const uint8_t restart[2] = {0xFF, marker};
    EXPECT_NE(std::search(inOrder.begin(), inOrder.end(), restart, restart + 2), inOrder.end()) << int(marker);
  }

  ZUNOJpegBands whole(kWidth, kHeight, 80, 85, 1);
  std::string error;
  std::vector<uint8_t> single;
  ASSERT_TRUE(whole.Add(0, rgb.data(), size_t(kWidth) * 3, false, 0, error)) << error;
  ASSERT_TRUE(whole.Finish(single, error)) << error;
  const ZUNOSceneImage banded = Decode(inOrder), reference = Decode(single);
  EXPECT_EQ(banded.width, uint32_t(kWidth));
  EXPECT_EQ(banded.height, uint32_t(kHeight));
  EXPECT_EQ(banded.channels, 3u);
  EXPECT_EQ(banded.pixels, reference.pixels);
}

// A picture 36 blocks wide, cut into 3 chunks of 12 blocks (the last one
// short of its width): each band's detail lies in the columns of `detail`,
// the rest is one colour. Columns stated by the band give the same bytes as
// every column compressed, and the pixels of the picture compressed whole.
TEST(JpegBands, ChunksOutsideTheStatedColumnsShareOneCompressedChunk) {
  constexpr int kWide = 570, kTall = 70, kBands = 5;
  struct Columns {
    int first, last;
  };
  const Columns detail[kBands] = {{200, 210}, {1, 0}, {0, 569}, {100, 400}, {560, 569}};
  std::vector<uint8_t> rgb(size_t(kWide) * kTall * 3);
  uint32_t noise = 777;
  for (int y = 0; y < kTall; ++y) {
    const Columns& band = detail[y / kBandRows];
    for (int x = 0; x < kWide; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kWide + x) * 3];
      noise = noise * 1103515245u + 12345u;
      const bool plain = x < band.first || x > band.last;
      p[0] = plain ? 30 : static_cast<uint8_t>(noise >> 24);
      p[1] = plain ? 90 : static_cast<uint8_t>(x + y);
      p[2] = plain ? 150 : static_cast<uint8_t>(x * 3);
    }
  }
  auto compress = [&](bool stated, const std::vector<int>& order, unsigned workers) {
    ZUNOJpegBands jpeg(kWide, kTall, kBandRows, 85, workers);
    std::string error;
    for (size_t i = 0; i < order.size(); ++i) {
      const int band = order[i];
      SCOPED_TRACE(band);
      const Columns columns = stated ? detail[band] : Columns{0, kWide - 1};
      EXPECT_TRUE(jpeg.Add(band, &rgb[size_t(band) * kBandRows * kWide * 3], size_t(kWide) * 3, columns.first,
                           columns.last, static_cast<unsigned>(i % workers), error))
          << error;
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(jpeg.Finish(out, error)) << error;
    return out;
  };
  const std::vector<uint8_t> every = compress(false, {0, 1, 2, 3, 4}, 1);
  EXPECT_EQ(compress(true, {0, 1, 2, 3, 4}, 1), every);
  EXPECT_EQ(compress(true, {4, 1, 3, 0, 2}, 3), every);
  EXPECT_EQ(compress(true, {1, 4, 2, 0, 3}, 2), every);
  // Chunks of 12 blocks are the restart interval.
  const uint8_t interval[6] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 12};
  EXPECT_NE(std::search(every.begin(), every.end(), interval, interval + 6), every.end());

  ZUNOJpegBands whole(kWide, kTall, 80, 85, 1);
  std::string error;
  std::vector<uint8_t> single;
  ASSERT_TRUE(whole.Add(0, rgb.data(), size_t(kWide) * 3, false, 0, error)) << error;
  ASSERT_TRUE(whole.Finish(single, error)) << error;
  const ZUNOSceneImage chunked = Decode(every), reference = Decode(single);
  EXPECT_EQ(chunked.width, uint32_t(kWide));
  EXPECT_EQ(chunked.height, uint32_t(kTall));
  EXPECT_EQ(chunked.pixels, reference.pixels);

  // A picture all of one colour still gets its header and its chunks.
  const std::vector<uint8_t> plain(size_t(kWide) * kTall * 3, 200);
  ZUNOJpegBands empty(kWide, kTall, kBandRows, 85, 1);
  for (int band = 0; band < kBands; ++band)
    ASSERT_TRUE(empty.Add(band, &plain[size_t(band) * kBandRows * kWide * 3], size_t(kWide) * 3, 1, 0, 0, error))
        << error;
  std::vector<uint8_t> blank;
  ASSERT_TRUE(empty.Finish(blank, error)) << error;
  const ZUNOSceneImage decoded = Decode(blank);
  ASSERT_EQ(decoded.pixels.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(decoded.pixels[i], 200, 2) << i;
}

TEST(JpegBands, RefusesBandsItCannotPlace) {
  const std::vector<uint8_t> rgb = Picture();
  std::string error;
  std::vector<uint8_t> out;
  ZUNOJpegBands jpeg(kWidth, kHeight, kBandRows, 85, 2);
  EXPECT_FALSE(jpeg.Finish(out, error)) << "nothing added yet";
  ASSERT_TRUE(jpeg.Add(0, rgb.data(), size_t(kWidth) * 3, false, 1, error)) << error;
  EXPECT_FALSE(jpeg.Add(0, rgb.data(), size_t(kWidth) * 3, false, 0, error)) << "band 0 twice";
  EXPECT_FALSE(jpeg.Add(5, rgb.data(), size_t(kWidth) * 3, false, 0, error)) << "past the last band";
  EXPECT_FALSE(jpeg.Add(1, rgb.data(), size_t(kWidth) * 3, false, 2, error)) << "no such worker";
  EXPECT_FALSE(jpeg.Finish(out, error)) << "bands 1 to 4 missing";
  ZUNOJpegBands uneven(kWidth, kHeight, 12, 85, 1);
  EXPECT_FALSE(uneven.Add(0, rgb.data(), size_t(kWidth) * 3, false, 0, error)) << "bands not whole blocks high";
}

}  // namespace
