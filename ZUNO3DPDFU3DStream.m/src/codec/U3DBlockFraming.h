#ifndef ZUNO_U3D_BLOCK_FRAMING_H
#define ZUNO_U3D_BLOCK_FRAMING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The frame around every block: type, data size, metadata size, then data and
// metadata, each padded with zeros to a multiple of 4 bytes.
namespace u3d {

inline uint32_t Pad4(uint64_t size) { return static_cast<uint32_t>((4 - size % 4) % 4); }

// One block inside a byte range; the pointers borrow the range.
struct U3DBlockView {
  uint32_t type = 0;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  const uint8_t* metadata = nullptr;
  uint32_t metadataSize = 0;
  size_t offset = 0;  // of the block's frame, from the start of the range
};

// Walks the blocks of [begin, begin + size). The range must stay alive.
class U3DBlockCursor {
 public:
  U3DBlockCursor(const uint8_t* begin, size_t size) : begin_(begin), size_(size) {}

  bool AtEnd() const { return position_ >= size_; }
  // The next block. False at the end of the range, or with `error` set when
  // the range ends inside a block's frame or data (the cursor then stays at
  // the end). Missing padding after the last block is accepted.
  bool Next(U3DBlockView& block, std::string& error);
  size_t Position() const { return position_; }
  // After a failed Next: where the broken block starts, and its type when
  // the range still holds it.
  size_t FailedAt() const { return failedAt_; }
  bool FailedTypeKnown() const { return failedTypeKnown_; }
  uint32_t FailedType() const { return failedType_; }

 private:
  bool Broken(const char* why, std::string& error);

  const uint8_t* begin_;
  size_t size_;
  size_t position_ = 0;
  size_t failedAt_ = 0;
  bool failedTypeKnown_ = false;
  uint32_t failedType_ = 0;
};

// Appends a whole block (frame, data, padding, no metadata) to `out`.
void U3DAppendBlock(std::vector<uint8_t>& out, uint32_t type, const std::vector<uint8_t>& data);

}  // namespace u3d

#endif
