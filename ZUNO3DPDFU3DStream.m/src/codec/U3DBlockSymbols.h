#ifndef ZUNO_U3D_BLOCK_SYMBOLS_H
#define ZUNO_U3D_BLOCK_SYMBOLS_H

// The compressed values of one block, kept in order as they are chosen and
// handed to a U3DBitWriter later, possibly on another thread. Choosing the
// values walks the whole mesh state and must go in order; coding them needs
// only the block's own contexts, so blocks can be coded side by side.

#include <cstdint>
#include <vector>

#include "U3DBitWriter.h"
#include "U3DContexts.h"

namespace u3d {

class U3DBlockSymbols {
 public:
  void Clear() {
    items_.clear();
    ok_ = true;
  }

  // As U3DBitWriter's: a value of a static context must be below the
  // context's value count, or Ok() turns false.
  void WriteCompressedU32(uint32_t context, uint32_t value) { Put(context, value, kWidth32); }
  void WriteCompressedU16(uint32_t context, uint16_t value) { Put(context, value, kWidth16); }
  void WriteCompressedU8(uint32_t context, uint8_t value) { Put(context, value, kWidth8); }
  // A place whose values the replay's caller writes itself: `kind` (1 to 4)
  // and `value` are handed back there.
  void Mark(uint32_t kind, uint32_t value) {
    items_.push_back(Pack(kind, 0, value) | kMarkBit);
  }

  bool Ok() const { return ok_; }
  size_t Size() const { return items_.size(); }

  // Writes every value in order into `writer`; at each mark it calls
  // onMark(kind, value, writer).
  template <typename OnMark>
  void Replay(U3DBitWriter& writer, OnMark onMark) const {
    for (const uint64_t item : items_) {
      const uint32_t value = static_cast<uint32_t>(item);
      const uint32_t context = static_cast<uint32_t>(item >> 32) & 0xFFFFu;
      const uint32_t width = static_cast<uint32_t>(item >> 48) & 7u;
      if (item & kMarkBit) {
        onMark(width, value, writer);
        continue;
      }
      switch (width) {
        case kWidth8: writer.WriteCompressedU8(context, static_cast<uint8_t>(value)); break;
        case kWidth16: writer.WriteCompressedU16(context, static_cast<uint16_t>(value)); break;
        default: writer.WriteCompressedU32(context, value); break;
      }
    }
  }

 private:
  static constexpr uint32_t kWidth8 = 0, kWidth16 = 1, kWidth32 = 2;
  static constexpr uint64_t kMarkBit = uint64_t{1} << 63;

  static uint64_t Pack(uint32_t width, uint32_t context, uint32_t value) {
    return value | (uint64_t{context} << 32) | (uint64_t{width} << 48);
  }
  void Put(uint32_t context, uint32_t value, uint32_t width) {
    // Every context from the uncompressed limit up codes alike.
    if (context > kUncompressedLimit) context = kUncompressedLimit;
    if (IsStaticContext(context) && value >= context - kStaticBase) ok_ = false;
    items_.push_back(Pack(width, context, value));
  }

  std::vector<uint64_t> items_;  // value, context << 32, width << 48, mark bit
  bool ok_ = true;
};

}  // namespace u3d

#endif
