#ifndef ZUNO_JPEG_BANDS_H
#define ZUNO_JPEG_BANDS_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One baseline JPEG (YCbCr, 4:2:0, the standard Huffman tables) built from
// horizontal bands of the picture compressed apart, by several threads at once
// if wished. Every band but the last is `bandRows` high, a multiple of 16 (one
// row of 16 x 16 blocks, so a band's blocks are the whole picture's), and each
// band is one restart interval: a decoder sees the picture compressed whole
// with restart markers, and the bytes are the same whichever thread took
// which band. Bands of 16 rows are cut across into chunks of whole blocks, a
// restart interval each, when the width allows: a band compresses only the
// chunks its detail reaches, and a chunk of the background colour, always the
// same bytes, stands for the others.
class ZUNOJpegBands {
 public:
  // `workers`: how many threads may add bands at once, each with its own
  // number below it. Throws std::bad_alloc when out of memory.
  ZUNOJpegBands(int width, int height, int bandRows, int quality, unsigned workers);
  ~ZUNOJpegBands();
  ZUNOJpegBands(const ZUNOJpegBands&) = delete;
  ZUNOJpegBands& operator=(const ZUNOJpegBands&) = delete;

  // Compresses band `index` (its rows, `width` pixels of 3 bytes each,
  // `stride` bytes apart) with worker `worker`'s compressor. Safe to call at
  // once for different bands from different workers. `blank`: every pixel is
  // the same colour as in every other blank band, so one full-height blank
  // band is compressed and its bytes serve them all. Never throws.
  bool Add(int index, const uint8_t* rgb, size_t stride, bool blank, unsigned worker, std::string& error);
  // The same, where only columns [firstColumn, lastColumn] may differ from
  // that blank colour (none when firstColumn > lastColumn): with bands 16
  // rows high, the chunks of blocks outside them share one compressed chunk.
  bool Add(int index, const uint8_t* rgb, size_t stride, int firstColumn, int lastColumn, unsigned worker,
           std::string& error);

  // The whole JPEG, once every band has been added. Never throws.
  bool Finish(std::vector<uint8_t>& out, std::string& error);

  int BandCount() const { return static_cast<int>(segments_.size()); }

 private:
  struct Compressor;
  struct Segment {
    std::vector<uint8_t> bytes;  // the band's entropy-coded data
    std::vector<uint32_t> ends;  // chunked: where each of its chunks' data ends in `bytes`
    int firstChunk = 0, lastChunk = -1;  // chunked: the chunks it holds; the others are blank_'s
    bool sharesBlank = false;    // its bytes are blank_'s
    bool done = false;
  };

  // Chunks are 4 to 12 blocks wide, as the picture's width in blocks allows.
  static constexpr int kLeastChunkBlocks = 4, kMostChunkBlocks = 12;

  // Compresses `width` x `rows` pixels from column `x` with worker
  // `worker`'s compressor into `data`, as `pieces` restart intervals (their
  // ends in `ends`, given when chunked). May throw std::bad_alloc.
  bool Run(unsigned worker, int x, int width, int rows, const uint8_t* rgb, size_t stride, size_t pieces,
           std::vector<uint8_t>& data, std::vector<uint32_t>* ends, std::string& error);

  int width_, height_, bandRows_, quality_;
  std::vector<std::unique_ptr<Compressor>> compressors_;  // one per worker, made by that worker
  std::vector<Segment> segments_;
  int chunkBlocks_ = 0, chunks_ = 0;  // chunks_ > 0: each band is cut into chunks_ chunks of chunkBlocks_ blocks
  std::vector<uint8_t> header_;  // the first compressed part's markers up to its scan's data
  std::vector<uint8_t> blank_;   // a full-height blank band's data, or a blank chunk's when chunked
  std::atomic<bool> headerClaimed_{false};
  std::atomic<bool> blankClaimed_{false};
  bool blankDone_ = false;
};

#endif
