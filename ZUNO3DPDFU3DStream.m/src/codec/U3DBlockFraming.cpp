#include "U3DBlockFraming.h"

#include <algorithm>
#include <cstring>

namespace u3d {

namespace {

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void StoreU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool U3DBlockCursor::Broken(const char* why, std::string& error) {
  error = why;
  failedAt_ = position_;
  failedTypeKnown_ = size_ - position_ >= 4;
  if (failedTypeKnown_) failedType_ = LoadU32(begin_ + position_);
  position_ = size_;
  return false;
}

bool U3DBlockCursor::Next(U3DBlockView& block, std::string& error) {
  if (position_ >= size_) return false;
  const size_t left = size_ - position_;
  if (left < 12) return Broken("the data ends inside a block header", error);
  const uint8_t* frame = begin_ + position_;
  block.type = LoadU32(frame);
  block.dataSize = LoadU32(frame + 4);
  block.metadataSize = LoadU32(frame + 8);
  block.offset = position_;
  // 64-bit sums: sizes near 4 GiB must not wrap.
  const uint64_t dataEnd = 12 + static_cast<uint64_t>(block.dataSize);
  const uint64_t metadataStart = dataEnd + Pad4(block.dataSize);
  const uint64_t metadataEnd = metadataStart + block.metadataSize;
  if (dataEnd > left || (block.metadataSize > 0 && metadataEnd > left)) {
    return Broken("a block runs past the end of the data", error);
  }
  block.data = frame + 12;
  block.metadata = block.metadataSize > 0 ? frame + metadataStart : nullptr;
  const uint64_t total = block.metadataSize > 0 ? metadataEnd + Pad4(block.metadataSize) : metadataStart;
  position_ = total >= left ? size_ : position_ + static_cast<size_t>(total);
  return true;
}

void U3DAppendBlock(std::vector<uint8_t>& out, uint32_t type, const std::vector<uint8_t>& data) {
  // Room for the whole block at once, so a large block is copied once (its
  // padding would otherwise move it again); growth stays geometric.
  const size_t needed = out.size() + 12 + data.size() + Pad4(data.size());
  if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
  StoreU32(out, type);
  StoreU32(out, static_cast<uint32_t>(data.size()));
  StoreU32(out, 0);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), Pad4(data.size()), 0);
}

}  // namespace u3d
