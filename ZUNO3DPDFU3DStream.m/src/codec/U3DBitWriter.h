#ifndef ZUNO_U3D_BIT_WRITER_H
#define ZUNO_U3D_BIT_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "U3DContexts.h"

namespace u3d {

// Writes the data (or the metadata) of one block: plain little-endian values
// and compressed values, all through one arithmetic coder. Use one writer per
// block; contexts never carry over. Finish() ends the block (flushing the
// coder when anything was compressed) and hands back its bytes.
class U3DBitWriter {
 public:
  // noCompression: the file's profile forbids compression; compressed writes
  // then become plain writes of the same width and nothing is flushed.
  explicit U3DBitWriter(bool noCompression = false);

  U3DBitWriter(const U3DBitWriter&) = delete;
  U3DBitWriter& operator=(const U3DBitWriter&) = delete;

  void WriteU8(uint8_t value);
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  void WriteU64(uint64_t value);
  void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
  void WriteF32(float value);
  void WriteF64(double value);
  // `count` F32 values, as many WriteF32 calls would write them.
  void WriteF32Array(const float* values, size_t count);
  // A U16 byte count, then the bytes. Text longer than 65535 bytes marks the
  // writer as failed.
  void WriteString(const std::string& text);

  // A value in `context` (see U3DContexts.h). A value of a static context must
  // be below that context's value count; otherwise the writer is marked failed.
  void WriteCompressedU32(uint32_t context, uint32_t value) { WriteCompressed(context, value, 32); }
  void WriteCompressedU16(uint32_t context, uint16_t value) { WriteCompressed(context, value, 16); }
  void WriteCompressedU8(uint32_t context, uint8_t value) { WriteCompressed(context, value, 8); }

  // Room for `bytes` bytes in all, so that a large block is not copied as
  // it grows.
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }

  // False once a write broke a precondition; the bytes are then meaningless.
  bool Ok() const { return ok_; }
  // Bits written so far (not counting the flush Finish() adds).
  uint64_t BitCount() const { return bytes_.size() * 8 + static_cast<uint64_t>(cursor_.pendingBits); }

  // Ends the block and moves its bytes out. The writer must not be used after.
  std::vector<uint8_t> Finish();

 private:
  // Sorts the call by its context; a constant context folds to one call.
  void WriteCompressed(uint32_t context, uint32_t value, int width) {
    if (noCompression_) {
      WriteRaw(value, width);
      return;
    }
    compressed_ = true;
    if (IsDynamicContext(context)) {
      WriteDynamic(context, value, width);
    } else if (IsStaticContext(context)) {
      WriteStatic(context - kStaticBase, value);
    } else {
      WriteRaw(value, width);
    }
  }
  void WriteDynamic(uint32_t context, uint32_t value, int width);
  void WriteStatic(uint32_t valueCount, uint32_t value);
  void WriteRaw(uint32_t value, int width);

  // The coder's moving parts. Each write copies them into a local, so that
  // they stay in registers while it works, and stores them back at its end.
  struct Cursor {
    uint32_t high = 0xFFFF;
    uint32_t low = 0;
    uint32_t underflow = 0;
    // Bits not yet moved to bytes_, in the order the coder emits them: the
    // first in bit 63, pendingBits of them (below 64).
    uint64_t pending = 0;
    int pendingBits = 0;

    // (One test on the three values: compared one by one, the compiler may
    // merge the tests into a load that waits for the stores just made.)
    bool Initial() const { return ((high ^ 0xFFFF) | low | underflow) == 0; }
    // Stores a local copy back field by field: a whole-object copy of it
    // goes through the stack and waits for its own stores.
    void StoreFrom(const Cursor& c) {
      high = c.high;
      low = c.low;
      underflow = c.underflow;
      pending = c.pending;
      pendingBits = c.pendingBits;
    }
  };

  // Appends `count` (<= 32) bits, the first the highest of `bits` (which
  // has no bit set at or above count).
  void Emit(Cursor& c, uint32_t bits, int count);
  // A byte of the byte context; plain bits in the initial state.
  void EncodeByte(Cursor& c, uint32_t value);
  void EncodeSymbol(Cursor& c, uint32_t cumulative, uint32_t frequency, uint32_t total);
  // Moves the settled bits out and takes the underflow steps.
  void Renormalise(Cursor& c);
  // Moves the pending bits that fill whole bytes to bytes_.
  void MoveWholeBytes(Cursor& c);
  // Appends `count` bytes of the stream held in `bits` from bit 63 down.
  void AppendBytes(uint64_t bits, int count);

  std::vector<uint8_t> bytes_;
  const uint64_t* reciprocals_;  // of every model total (see U3DCoderInterval.h)
  Cursor cursor_;
  bool noCompression_;
  bool compressed_ = false;
  bool ok_ = true;
  U3DContextSet contexts_;
};

}  // namespace u3d

#endif
