#include "ZUNOJpegBands.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  longjmp(error->jump, 1);
}

// Compressed bytes go into one malloc'd buffer that grows as needed and is
// kept from band to band.
struct Destination {
  jpeg_destination_mgr manager;  // first, so libjpeg's pointer is this one's
  uint8_t* buffer = nullptr;
  size_t capacity = 0;
  size_t used = 0;
};

// libjpeg stores a byte before it counts the room left, so the buffer is
// never empty when handed over.
void Grow(j_compress_ptr info, size_t used) {
  auto* dest = reinterpret_cast<Destination*>(info->dest);
  const size_t grown = std::max<size_t>(dest->capacity * 2, 64 * 1024);
  auto* buffer = static_cast<uint8_t*>(std::realloc(dest->buffer, grown));
  if (buffer == nullptr) {
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
  }
  dest->buffer = buffer;
  dest->capacity = grown;
  dest->manager.next_output_byte = buffer + used;
  dest->manager.free_in_buffer = grown - used;
}

void StartOutput(j_compress_ptr info) {
  auto* dest = reinterpret_cast<Destination*>(info->dest);
  dest->used = 0;
  if (dest->capacity == 0) {
    Grow(info, 0);
    return;
  }
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = dest->capacity;
}

// Called with the whole buffer full.
boolean GrowOutput(j_compress_ptr info) {
  Grow(info, reinterpret_cast<Destination*>(info->dest)->capacity);
  return TRUE;
}

void EndOutput(j_compress_ptr info) {
  auto* dest = reinterpret_cast<Destination*>(info->dest);
  dest->used = dest->capacity - dest->manager.free_in_buffer;
}

uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Where the scan's entropy-coded data starts in a whole JPEG that libjpeg
// wrote (after the markers and the scan header); 0 when it is not found.
size_t ScanDataStart(const uint8_t* bytes, size_t size) {
  size_t at = 2;  // after SOI
  while (at + 4 <= size && bytes[at] == 0xFF) {
    const uint8_t marker = bytes[at + 1];
    const size_t end = at + 2 + ReadBE16(bytes + at + 2);
    if (end > size) return 0;
    if (marker == 0xDA) return end;
    at = end;
  }
  return 0;
}

}  // namespace

// A worker's libjpeg compressor, set up once for the picture's width and
// quality and run once per band.
struct ZUNOJpegBands::Compressor {
  jpeg_compress_struct info;
  JpegError error;
  Destination dest;
  bool created = false;

  ~Compressor() {
    if (created) jpeg_destroy_compress(&info);
    std::free(dest.buffer);
  }

  // No C++ object with a destructor lives in these frames: libjpeg leaves by longjmp.
  bool Create(int width, int quality, unsigned restartInterval) {
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.message[0] = '\0';
    if (setjmp(error.jump)) {
      jpeg_destroy_compress(&info);
      created = false;
      return false;
    }
    jpeg_create_compress(&info);
    created = true;
    dest.manager.init_destination = StartOutput;
    dest.manager.empty_output_buffer = GrowOutput;
    dest.manager.term_destination = EndOutput;
    info.dest = &dest.manager;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = 16;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.restart_interval = restartInterval;
    // 4:2:0, so that a band 16 rows high holds whole blocks of every component.
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    return true;
  }

  bool Compress(int width, int rows, const uint8_t* rgb, size_t stride) {
    if (setjmp(error.jump)) {
      jpeg_abort_compress(&info);
      return false;
    }
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(rows);
    jpeg_start_compress(&info, TRUE);
    JSAMPROW pointers[16];
    while (info.next_scanline < info.image_height) {
      const JDIMENSION first = info.next_scanline;
      const JDIMENSION count = std::min<JDIMENSION>(16, info.image_height - first);
      for (JDIMENSION i = 0; i < count; ++i) pointers[i] = const_cast<JSAMPROW>(rgb + (first + i) * stride);
      jpeg_write_scanlines(&info, pointers, count);
    }
    jpeg_finish_compress(&info);
    return true;
  }
};

ZUNOJpegBands::ZUNOJpegBands(int width, int height, int bandRows, int quality, unsigned workers)
    : width_(width), height_(height), bandRows_(bandRows), quality_(quality) {
  compressors_.resize(std::max(workers, 1u));
  const int bands = bandRows > 0 && height > 0 ? (height + bandRows - 1) / bandRows : 0;
  segments_.resize(static_cast<size_t>(bands));
  // Bands one block row high are cut across into chunks of whole blocks, a
  // restart interval each, so a band's columns of background need no
  // compressing: a chunk of background always has the same bytes.
  const int blockColumns = width > 0 ? (width + 15) / 16 : 0;
  if (bands > 1 && bandRows == 16) {
    for (int blocks = std::min(kMostChunkBlocks, blockColumns); blocks >= kLeastChunkBlocks; --blocks) {
      if (blockColumns % blocks != 0) continue;
      if (blockColumns / blocks > 1) {
        chunkBlocks_ = blocks;
        chunks_ = blockColumns / blocks;
      }
      break;
    }
  }
}

ZUNOJpegBands::~ZUNOJpegBands() = default;

bool ZUNOJpegBands::Add(int index, const uint8_t* rgb, size_t stride, bool blank, unsigned worker,
                        std::string& error) {
  return Add(index, rgb, stride, blank ? 1 : 0, blank ? 0 : width_ - 1, worker, error);
}

bool ZUNOJpegBands::Run(unsigned worker, int x, int width, int rows, const uint8_t* rgb, size_t stride,
                        size_t pieces, std::vector<uint8_t>& data, std::vector<uint32_t>* ends, std::string& error) {
  std::unique_ptr<Compressor>& compressor = compressors_[worker];
  if (!compressor) {
    compressor.reset(new Compressor());
    const unsigned interval = chunks_ > 0 ? static_cast<unsigned>(chunkBlocks_) : 0;
    if (!compressor->Create(width_, quality_, interval)) {
      error = std::string("JPEG compression failed: ") + compressor->error.message;
      compressor.reset();
      return false;
    }
  }
  if (!compressor->Compress(width, rows, rgb + static_cast<size_t>(x) * 3, stride)) {
    error = std::string("JPEG compression failed: ") + compressor->error.message;
    return false;
  }
  const uint8_t* bytes = compressor->dest.buffer;
  const size_t size = compressor->dest.used;
  const size_t start = ScanDataStart(bytes, size);
  if (start == 0 || size < start + 2 || bytes[size - 2] != 0xFF || bytes[size - 1] != 0xD9) {
    error = "JPEG compression gave an unexpected layout";
    return false;
  }
  // The restart markers libjpeg wrote between chunks go: the whole picture
  // numbers its own. Entropy-coded data stuffs every 0xFF with a zero, so
  // 0xFF then 0xD0-0xD7 is always a marker.
  data.clear();
  if (ends) ends->clear();
  size_t from = start;
  for (size_t at = start; at + 1 < size - 2; ++at) {
    if (bytes[at] != 0xFF || (bytes[at + 1] & 0xF8) != 0xD0) continue;
    data.insert(data.end(), bytes + from, bytes + at);
    if (ends) ends->push_back(static_cast<uint32_t>(data.size()));
    from = at + 2;
    ++at;
  }
  data.insert(data.end(), bytes + from, bytes + size - 2);
  if (ends) ends->push_back(static_cast<uint32_t>(data.size()));
  if ((ends ? ends->size() : pieces) != pieces || (!ends && from != start)) {
    error = "JPEG compression gave an unexpected layout";
    return false;
  }
  if (!headerClaimed_.exchange(true)) header_.assign(bytes, bytes + start);
  return true;
}

bool ZUNOJpegBands::Add(int index, const uint8_t* rgb, size_t stride, int firstColumn, int lastColumn,
                        unsigned worker, std::string& error) {
  if (index < 0 || index >= BandCount() || worker >= compressors_.size() || segments_[index].done ||
      bandRows_ % 16 != 0 || (BandCount() > 1 && (width_ + 15) / 16 * (bandRows_ / 16) > 65535) || width_ < 1 ||
      quality_ < 1 || quality_ > 100) {
    error = "a band of the picture cannot be compressed";
    return false;
  }
  Segment& segment = segments_[static_cast<size_t>(index)];
  const int rows = std::min(bandRows_, height_ - index * bandRows_);
  const bool blank = firstColumn > lastColumn;
  try {
    if (chunks_ > 0) {
      // The chunks the changed columns reach are compressed; the others
      // take the background chunk's bytes. A band short of a block row is
      // compressed whole.
      const int chunkWidth = chunkBlocks_ * 16;
      int first = 0, last = chunks_ - 1;
      if (rows == 16) {
        first = blank ? chunks_ : std::clamp(firstColumn, 0, width_ - 1) / chunkWidth;
        last = blank ? chunks_ - 1 : std::clamp(lastColumn, 0, width_ - 1) / chunkWidth;
      }
      if ((first > 0 || last < chunks_ - 1) && !blankClaimed_.exchange(true)) {
        const int chunk = first > 0 ? 0 : chunks_ - 1;
        const int x = chunk * chunkWidth;
        if (!Run(worker, x, std::min(width_, x + chunkWidth) - x, 16, rgb, stride, 1, blank_, nullptr, error))
          return false;
        blankDone_ = true;
      }
      segment.firstChunk = first;
      segment.lastChunk = last;
      if (first <= last) {
        const int x = first * chunkWidth;
        if (!Run(worker, x, std::min(width_, (last + 1) * chunkWidth) - x, rows, rgb, stride,
                 static_cast<size_t>(last - first + 1), segment.bytes, &segment.ends, error))
          return false;
      }
      segment.done = true;
      return true;
    }
    const bool sharable = blank && index > 0 && rows == bandRows_;
    if (sharable && blankClaimed_.exchange(true)) {
      segment.sharesBlank = segment.done = true;
      return true;
    }
    if (!Run(worker, 0, width_, rows, rgb, stride, 1, sharable ? blank_ : segment.bytes, nullptr, error)) return false;
    segment.sharesBlank = sharable;
    if (sharable) blankDone_ = true;
    segment.done = true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while compressing the picture";
    return false;
  }
  return true;
}

bool ZUNOJpegBands::Finish(std::vector<uint8_t>& out, std::string& error) {
  auto usesBlank = [&](const Segment& s) {
    return s.sharesBlank || (chunks_ > 0 && (s.firstChunk > 0 || s.lastChunk < chunks_ - 1));
  };
  const bool complete = !segments_.empty() && !header_.empty() &&
                        std::all_of(segments_.begin(), segments_.end(),
                                    [&](const Segment& s) { return s.done && (!usesBlank(s) || blankDone_); });
  if (!complete) {
    error = "the picture was not compressed whole";
    return false;
  }
  // Every compressed part's header is the same but for the frame's size,
  // which becomes the whole picture's. Bands compressed whole get a restart
  // interval of one band's blocks before the scan; chunks bring their own.
  size_t scanAt = 0, at = 2;
  std::vector<uint8_t> header = header_;
  while (at + 4 <= header.size()) {
    const uint8_t marker = header[at + 1];
    if (marker == 0xC0 && at + 9 <= header.size()) {
      header[at + 5] = static_cast<uint8_t>(height_ >> 8);
      header[at + 6] = static_cast<uint8_t>(height_ & 0xFF);
      header[at + 7] = static_cast<uint8_t>(width_ >> 8);
      header[at + 8] = static_cast<uint8_t>(width_ & 0xFF);
    }
    if (marker == 0xDA) {
      scanAt = at;
      break;
    }
    at += 2 + ReadBE16(&header[at + 2]);
  }
  if (scanAt == 0) {
    error = "JPEG compression gave an unexpected layout";
    return false;
  }
  try {
    size_t total = header.size() + 8;
    for (const Segment& s : segments_)
      total += (s.sharesBlank ? blank_.size() : s.bytes.size()) + 2 +
               (chunks_ > 0 ? (blank_.size() + 2) * static_cast<size_t>(chunks_) : 0);
    out.clear();
    out.reserve(total);
    out.insert(out.end(), header.begin(), header.begin() + static_cast<std::ptrdiff_t>(scanAt));
    if (segments_.size() > 1 && chunks_ == 0) {
      const unsigned interval = static_cast<unsigned>((width_ + 15) / 16 * (bandRows_ / 16));
      const uint8_t restart[6] = {0xFF, 0xDD, 0x00, 0x04, static_cast<uint8_t>(interval >> 8),
                                  static_cast<uint8_t>(interval & 0xFF)};
      out.insert(out.end(), restart, restart + 6);
    }
    out.insert(out.end(), header.begin() + static_cast<std::ptrdiff_t>(scanAt), header.end());
    // Restart intervals one after another, with markers numbered from 0
    // between them.
    unsigned intervals = 0;
    auto put = [&](const uint8_t* data, size_t size) {
      if (intervals > 0) {
        out.push_back(0xFF);
        out.push_back(static_cast<uint8_t>(0xD0 + ((intervals - 1) & 7)));
      }
      ++intervals;
      out.insert(out.end(), data, data + size);
    };
    for (const Segment& s : segments_) {
      if (chunks_ == 0) {
        const std::vector<uint8_t>& data = s.sharesBlank ? blank_ : s.bytes;
        put(data.data(), data.size());
        continue;
      }
      for (int c = 0; c < chunks_; ++c) {
        if (c < s.firstChunk || c > s.lastChunk) {
          put(blank_.data(), blank_.size());
          continue;
        }
        const size_t piece = static_cast<size_t>(c - s.firstChunk);
        const uint32_t begin = piece == 0 ? 0 : s.ends[piece - 1];
        put(s.bytes.data() + begin, s.ends[piece] - begin);
      }
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
  } catch (const std::bad_alloc&) {
    error = "out of memory while compressing the picture";
    return false;
  }
  return true;
}
