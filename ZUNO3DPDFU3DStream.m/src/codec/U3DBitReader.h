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

  uint32_t ReadCompressedU32(uint32_t context) { return ReadCompressed(context, 32); }
  uint16_t ReadCompressedU16(uint32_t context) { return static_cast<uint16_t>(ReadCompressed(context, 16)); }
  uint8_t ReadCompressedU8(uint32_t context) { return static_cast<uint8_t>(ReadCompressed(context, 8)); }
  // `count` values as as many ReadCompressedU32(context) calls would give
  // them (zeros from the first failure on); returns how many were read
  // before the reader failed. A run of one adaptive context keeps the
  // coder's state in registers throughout.
  size_t ReadCompressedU32s(uint32_t context, uint32_t* to, size_t count);

  // `count` plain words into `to`, as as many ReadU32 calls would give them
  // (zeros from the first failure on); returns how many were read before the
  // reader failed. The coder's state stays in registers from word to word.
  size_t ReadU32s(uint32_t* to, size_t count);

  // `count` F32 values into `to`, as many ReadF32 calls would (zeros once
  // the reader has failed); plain runs of whole bytes are copied at once.
  void ReadF32Array(float* to, size_t count);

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
  bool AtEnd() const { return cursor_.Position() >= bitCount_; }
  // Sticky: some compressed value's code window reached past the data. Every
  // encoder ends a compressed block with a flush that covers the windows of
  // its last values, so this means the block lost bytes at its end (the
  // values read may then be wrong without any other sign).
  bool WindowPastEnd() const { return cursor_.windowEnd > bitCount_; }
  // Bits the values read so far took, the pending underflow bits included.
  uint64_t BitsConsumed() const { return cursor_.next - 16; }

 private:
  // The coder's moving parts. Each read copies them into a local, so that
  // they stay in registers while it works, and stores them back at its end.
  struct Cursor {
    // The window: the 16 bits from the read position, the pending underflow
    // bits skipped after the first, highest bit first.
    uint32_t window;
    uint32_t high = 0xFFFF;
    uint32_t low = 0;
    uint32_t underflow = 0;
    // The look-ahead: the stream bits that follow the window, from bit
    // position next on, the first in bit 63 of lookAhead, lookAheadBits of
    // them valid; it always ends at the whole byte fillByte (zeros past the
    // end of the data).
    uint64_t next;
    uint64_t lookAhead;
    uint64_t fillByte;
    int lookAheadBits;
    // Where the window of the last compressed symbol ended.
    uint64_t windowEnd = 0;

    // (One test on the three values: compared one by one, the compiler may
    // merge the tests into a load that waits for the stores just made.)
    bool Initial() const { return ((high ^ 0xFFFF) | low | underflow) == 0; }
    // Stores a local copy back field by field: a whole-object copy of it
    // goes through the stack and waits for its own stores.
    void StoreFrom(const Cursor& c) {
      window = c.window;
      high = c.high;
      low = c.low;
      underflow = c.underflow;
      next = c.next;
      lookAhead = c.lookAhead;
      fillByte = c.fillByte;
      lookAheadBits = c.lookAheadBits;
      windowEnd = c.windowEnd;
    }
    // Bits of the stream taken by the values read so far (the window's start).
    uint64_t Position() const { return next - 16 - underflow; }
    // Tops the look-ahead up to at least 32 bits.
    void Fill(const uint8_t* data, size_t size);
    // Starts window and look-ahead at `position`, a whole byte or the start,
    // in the initial state.
    void StartAt(uint64_t position, const uint8_t* data, size_t size);
    // Takes the bits the window and look-ahead shift out by.
    void Advance(int bits);
    // The byte a plain read takes in the initial state.
    uint32_t TakePlainByte(const uint8_t* data, size_t size);
    // Offset of the window above low, or false when it lies outside the
    // interval; notes how far the window reached.
    bool WindowOffset(uint32_t* offset);
    // Shifts out the settled bits and takes the underflow steps.
    void Renormalise(const uint8_t* data, size_t size);
  };

  // Sorts the call by its context; a constant context folds to one call.
  uint32_t ReadCompressed(uint32_t context, int width) {
    if (IsDynamicContext(context) && !noCompression_) return ReadDynamic(context, width);
    if (IsStaticContext(context) && !noCompression_) return ReadStatic(context - kStaticBase);
    return ReadRaw(width);
  }
  uint32_t ReadDynamic(uint32_t context, int width);
  // The likeliest symbol of `histogram` (counted in it) read on the stored
  // state itself, when the window falls in it and nothing needs
  // renormalising after it, so that only low, high and windowEnd change;
  // false, with nothing changed, otherwise.
  bool ReadLikeliestInPlace(U3DHistogram& histogram, uint32_t* symbol);
  // One symbol of `histogram` (counted in it) into *symbol; the failure, if any.
  Status DecodeDynamic(Cursor& c, U3DHistogram& histogram, uint32_t* symbol) const;
  // Up to `count` symbols of `histogram` as long as each is its likeliest
  // (not the escape) and the total stays below the halving limit, stopping
  // after one read past the data; returns how many.
  size_t ReadLikeliestRun(Cursor& c, U3DHistogram& histogram, uint32_t* to, size_t count) const;
  // The plain value after an escape symbol, counted in `histogram`.
  uint32_t ReadEscaped(U3DHistogram& histogram, int width);
  uint32_t ReadStatic(uint32_t valueCount);
  uint32_t ReadByte();
  uint32_t ReadRaw(int width);
  // One byte of the byte context into *value; the failure, if any.
  Status DecodeByte(Cursor& c, uint32_t* value) const;
  // Four bytes of the byte context, lowest first, as four DecodeByte calls
  // would give them.
  Status DecodeWord(Cursor& c, uint32_t* value) const;
  // Stores `c` back and fails with `status` when it is not kOk.
  bool Settle(const Cursor& c, Status status) {
    cursor_.StoreFrom(c);
    if (status == Status::kOk) return true;
    Fail(status);
    return false;
  }
  Status EndStatus(const Cursor& c) const {
    return c.Position() > bitCount_ ? Status::kTruncated : Status::kOk;
  }

  const uint8_t* data_;
  size_t size_;
  uint64_t bitCount_;
  const uint64_t* reciprocals_;  // of every model total (see U3DCoderInterval.h)
  Cursor cursor_;
  bool noCompression_;
  Status status_ = Status::kOk;
  U3DContextSet contexts_;
};

}  // namespace u3d

#endif
