#include "ZUNO3DPDFReadUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <zlib.h>

#include "ZUNODefaultTxtBuffer.h"
#include "ZUNOInflateLimit.h"

namespace {

// Compressed data goes to zlib in pieces of this size.
constexpr unsigned int kInflateChunk = 64 * 1024;

// Reads the number that starts an entry line of the table and checks that it
// is an offset inside the file.
bool ReadEntryOffset(ZUNODefaultTxtBuffer& buffer, unsigned int& offset) {
  unsigned int value = 0;
  if (!buffer.ReadULngInt(value).IsSuccess()) return false;
  if (value >= buffer.GetSize()) return false;
  offset = value;
  return true;
}

// Ends an inflate stream when the scope ends.
class InflateStream {
 public:
  InflateStream() { std::memset(&stream_, 0, sizeof stream_); }
  ~InflateStream() {
    if (started_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  bool Start() {
    started_ = inflateInit(&stream_) == Z_OK;
    return started_;
  }
  z_stream* operator->() { return &stream_; }
  z_stream* Get() { return &stream_; }

 private:
  z_stream stream_;
  bool started_ = false;
};

// Replaces `block` (holding `used` bytes) by a larger one of `size` bytes.
bool GrowBlock(ZUNOScopedBlock& block, size_t used, size_t size) {
  ZUNOScopedBlock larger(size);
  if (larger.Get() == nullptr) return false;
  if (used > 0) std::memcpy(larger.Get(), block.Get(), used);
  block = std::move(larger);
  return true;
}

}  // namespace

ZUNO3DPDFReadUtils& ZUNO3DPDFReadUtils::operator=(const ZUNO3DPDFReadUtils&) { return *this; }
ZUNO3DPDFReadUtils& ZUNO3DPDFReadUtils::operator=(ZUNO3DPDFReadUtils&&) { return *this; }

ZUNOResult ZUNO3DPDFReadUtils::GetU3dBufferOffset(ZUNODefaultTxtBuffer* buffer, unsigned int& streamObjectOffset,
                                                  unsigned int& streamEnd, unsigned int& viewObjectOffset,
                                                  unsigned int& backgroundObjectOffset) {
  if (buffer == nullptr) return ZUNO_NULL_ARGUMENT;

  // The first line that is exactly "startxref"; the compressed data before it
  // is crossed like any other text, keeping nothing of it.
  if (!buffer->SkipPastLine("startxref").IsSuccess()) return ZUNO_FAILURE;

  unsigned int tableOffset = 0;
  if (!buffer->ReadULngInt(tableOffset).IsSuccess() || tableOffset >= buffer->GetSize()) return ZUNO_FAILURE;
  if (!buffer->SetOffsetExplicit(tableOffset).IsSuccess()) return ZUNO_FAILURE;
  bool isTable = false;
  if (!buffer->ReadLineEquals("xref", isTable).IsSuccess() || !isTable) return ZUNO_FAILURE;

  // The subsection header and entry 0, then one entry per line in object order.
  auto skipLines = [buffer](int count) {
    for (int i = 0; i < count; ++i) {
      if (!buffer->SkipLine().IsSuccess()) return false;
    }
    return true;
  };
  unsigned int object1 = 0, object2 = 0, object9 = 0, object11 = 0;
  if (!skipLines(2) || !ReadEntryOffset(*buffer, object1)) return ZUNO_FAILURE;
  if (!skipLines(1) || !ReadEntryOffset(*buffer, object2)) return ZUNO_FAILURE;
  if (!skipLines(7) || !ReadEntryOffset(*buffer, object9)) return ZUNO_FAILURE;
  if (!skipLines(2) || !ReadEntryOffset(*buffer, object11)) return ZUNO_FAILURE;

  // Object 1's data ends where its closing text begins, right before object 2.
  if (object2 < kStreamCloseLength || object2 - kStreamCloseLength <= object1) return ZUNO_FAILURE;
  const unsigned int dataEnd = object2 - kStreamCloseLength;
  if (!buffer->SetOffsetExplicit(dataEnd).IsSuccess() || !buffer->SkipLiteral("endstream")) return ZUNO_FAILURE;

  streamObjectOffset = object1;
  streamEnd = dataEnd;
  viewObjectOffset = object9;
  backgroundObjectOffset = object11;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFReadUtils::CheckInflatedCapacity(int lengthNumber, unsigned int compressedSize,
                                                     unsigned int& capacity) {
  if (lengthNumber < 0) return ZUNO_FAILURE;
  const uint64_t wanted = static_cast<uint64_t>(lengthNumber);
  if (wanted > kMaxInflatedCapacity || wanted > ZUNOInflateLimit(compressedSize)) return ZUNO_FAILURE;
  capacity = static_cast<unsigned int>(wanted);
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFReadUtils::Inflate(const unsigned char* compressed, unsigned int compressedSize,
                                       ZUNOScopedBlock& output, unsigned int& inflatedLength,
                                       unsigned int inflatedCapacity) {
  if (compressed == nullptr && compressedSize > 0) return ZUNO_NULL_ARGUMENT;
  InflateStream stream;
  if (!stream.Start()) return ZUNO_FAILURE;

  // The output starts near the size the data is likely to have and doubles up
  // to the capacity, so a wrong number in the file costs no memory by itself.
  size_t blockSize = std::min<uint64_t>(inflatedCapacity, std::max<uint64_t>(kInflateChunk, 4ull * compressedSize));
  output = ZUNOScopedBlock(std::max<size_t>(blockSize, 1));
  if (output.Get() == nullptr) {
    inflatedLength = 0;
    return ZUNO_FAILURE;
  }
  size_t produced = 0;
  unsigned int taken = 0;
  unsigned char overflowProbe = 0;
  ZUNOResult result = ZUNO_FAILURE;

  for (;;) {
    if (stream->avail_in == 0 && taken < compressedSize) {
      const unsigned int chunk = std::min(kInflateChunk, compressedSize - taken);
      stream->next_in = const_cast<unsigned char*>(compressed + taken);
      stream->avail_in = chunk;
      taken += chunk;
    }
    bool probing = false;
    if (produced == blockSize) {
      if (blockSize < inflatedCapacity) {
        const size_t larger = static_cast<size_t>(std::min<uint64_t>(inflatedCapacity, 2ull * blockSize));
        if (!GrowBlock(output, produced, larger)) break;
        blockSize = larger;
      } else {
        // At the capacity: one more byte would be too many.
        probing = true;
      }
    }
    unsigned char* const outputStart = output.As<unsigned char>();
    if (probing) {
      stream->next_out = &overflowProbe;
      stream->avail_out = 1;
    } else {
      // The capacity is at most 2 GiB, so the room fits zlib's counter.
      stream->next_out = outputStart + produced;
      stream->avail_out = static_cast<uInt>(blockSize - produced);
    }
    const uInt roomBefore = stream->avail_out;
    const int status = inflate(stream.Get(), Z_NO_FLUSH);
    const size_t made = roomBefore - stream->avail_out;
    if (probing && made > 0) break;  // more data than the capacity
    produced += made;
    if (status == Z_STREAM_END) {
      // The writer puts nothing between the stream's end and "endstream".
      if (stream->avail_in == 0 && taken == compressedSize) result = ZUNO_SUCCESS;
      break;
    }
    if (status == Z_BUF_ERROR && stream->avail_in == 0 && taken == compressedSize) break;  // ends early
    if (status == Z_BUF_ERROR && made == 0 && stream->avail_in > 0) break;               // no progress possible
    if (status != Z_OK && status != Z_BUF_ERROR) break;  // damaged data, or a dictionary we cannot have
  }
  inflatedLength = static_cast<unsigned int>(produced);
  return result;
}
