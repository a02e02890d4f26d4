#ifndef ZUNO_U3D_BIT_READER_H
#define ZUNO_U3D_BIT_READER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "U3DContexts.h"

namespace u3d {

// Reads the data (or the metadata) of one block, mirroring U3DBitWriter.
// The bytes are borrowed: they must stay alive and unchanged while the reader
// is in use. Errors are sticky: after the first one every read returns 0 and
// Status() tells what went wrong; callers check it after a group of reads.
class U3DBitReader {
 public:
  enum class Status {
    kOk,
    kTruncated,  // a value lay past the end of the data
    kCorrupt,    // the coded data cannot come from any encoder
  };

  U3DBitReader(const uint8_t* data, size_t size, bool noCompression = false);

  U3DBitReader(const U3DBitReader&) = delete;
  U3DBitReader& operator=(const U3DBitReader&) = delete;

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint64_t ReadU64();
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  float ReadF32();
  double ReadF64();
  // Checks the byte count against the data left before reading the text.
  std::string ReadString();

  uint32_t ReadCompressedU32(uint32_t context);
  uint16_t ReadCompressedU16(uint32_t context);
  uint8_t ReadCompressedU8(uint32_t context);

  Status GetStatus() const { return status_; }
  bool Ok() const { return status_ == Status::kOk; }
  // Marks the stream as corrupt, for checks made by the caller (an index out
  // of its array, a count out of range).
  void Fail(Status status) {
    if (status_ == Status::kOk) status_ = status;
  }

  // Bytes from the read position to the end of the data, rounded down. A
  // count of fixed-size values must fit in them before anything is allocated.
  size_t BytesLeft() const;
  // Whether the read position has reached the end of the data.
  bool AtEnd() const { return position_ >= bitCount_; }
  // Sticky: some compressed value's code window reached past the data. Every
  // encoder ends a compressed block with a flush that covers the windows of
  // its last values, so this means the block lost bytes at its end (the
  // values read may then be wrong without any other sign).
  bool WindowPastEnd() const { return windowPastEnd_; }
  // Bits the values read so far took, the pending underflow bits included.
  uint64_t BitsConsumed() const { return position_ + underflow_; }

 private:
  uint32_t ReadCompressed(uint32_t context, int width);
  uint32_t ReadByte();
  uint32_t ReadRaw(int width);
  uint32_t PeekBits(uint64_t position, int count) const;
  // Returns the target below `total` for the next symbol, or sets kCorrupt.
  bool DecodeTarget(uint32_t total, uint32_t* target);
  void Consume(uint32_t cumulative, uint32_t frequency, uint32_t total);
  // Consume for a symbol of the byte context (total 256, frequency 1).
  void ConsumeByte(uint32_t symbol);
  // Shifts out the settled bits and takes the underflow steps.
  void Renormalise();
  void CheckEnd();
  bool InInitialState() const { return high_ == 0xFFFF && low_ == 0 && underflow_ == 0; }

  const uint8_t* data_;
  size_t size_;
  uint64_t bitCount_;
  uint64_t position_ = 0;  // in bits
  uint32_t high_ = 0xFFFF;
  uint32_t low_ = 0;
  uint32_t underflow_ = 0;
  // The code window of the next symbol, kept up to date by Renormalise once
  // known; reads of plain bits (in the initial state) make it unknown.
  uint32_t window_ = 0;
  bool windowKnown_ = false;
  bool noCompression_;
  Status status_ = Status::kOk;
  bool windowPastEnd_ = false;
  U3DContextSet contexts_;
};

}  // namespace u3d

#endif
