#include "U3DBitWriter.h"

#include <cstring>

#include "U3DBitReverse.h"
#include "U3DCoderInterval.h"

namespace u3d {

U3DBitWriter::U3DBitWriter(bool noCompression)
    : reciprocals_(U3DReciprocalTable()), noCompression_(noCompression) {
  bytes_.reserve(256);
}

void U3DBitWriter::EmitBit(uint32_t bit) {
  pending_ |= static_cast<uint64_t>(bit & 1u) << pendingCount_;
  if (++pendingCount_ == 64) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(pending_ >> (8 * i)));
    pending_ = 0;
    pendingCount_ = 0;
  }
}

U3D_ALWAYS_INLINE void U3DBitWriter::EmitBits(uint32_t bits, int count) {
  // count <= 32 and bits has no bit set at or above count.
  pending_ |= static_cast<uint64_t>(bits) << pendingCount_;
  const int filled = pendingCount_ + count;
  if (filled >= 64) {
    const size_t at = bytes_.size();
    bytes_.resize(at + 8);
    uint8_t* word = bytes_.data() + at;
    for (int i = 0; i < 8; ++i) word[i] = static_cast<uint8_t>(pending_ >> (8 * i));
    const int used = 64 - pendingCount_;
    pending_ = used < 32 ? static_cast<uint64_t>(bits) >> used : 0;
    pendingCount_ = filled - 64;
  } else {
    pendingCount_ = filled;
  }
}

U3D_ALWAYS_INLINE void U3DBitWriter::EncodeSymbol(uint32_t cumulative, uint32_t frequency, uint32_t total) {
  U3DNarrowIntervalBy(low_, high_, cumulative, frequency, reciprocals_[total]);
  Renormalise();
}

U3D_ALWAYS_INLINE void U3DBitWriter::EncodeByte(uint32_t symbol) {
  U3DNarrowIntervalByte(low_, high_, symbol);
  Renormalise();
}

U3D_ALWAYS_INLINE void U3DBitWriter::Renormalise() {
  // The leading bits high and low share are settled. The first goes out
  // followed by the pending underflow bits (its complement), then the rest,
  // highest first.
  const int settled = SharedLeadingBits16(high_, low_);
  if (settled > 0) {
    const uint32_t first = (low_ >> 15) & 1;
    if (underflow_ == 0) {
      EmitBits(ReverseLowBits(low_ >> (16 - settled), settled), settled);
    } else {
      EmitBits(first, 1);
      while (underflow_ > 0) {
        const int count = underflow_ < 32 ? static_cast<int>(underflow_) : 32;
        const uint32_t ones = count == 32 ? 0xFFFFFFFFu : (1u << count) - 1;
        EmitBits(first ? 0 : ones, count);
        underflow_ -= static_cast<uint32_t>(count);
      }
      if (settled > 1) {
        const int rest = settled - 1;
        EmitBits(ReverseLowBits((low_ >> (16 - settled)) & ((1u << rest) - 1), rest), rest);
      }
    }
    U3DShiftSettled(low_, high_, settled);
  }
  // Then every underflow step at once: bit 14 leaves both.
  const int steps = UnderflowSteps(low_, high_);
  if (steps > 0) {
    U3DTakeUnderflowSteps(low_, high_, steps);
    underflow_ += static_cast<uint32_t>(steps);
  }
}

U3D_ALWAYS_INLINE void U3DBitWriter::WriteByte(uint32_t value) {
  if (InInitialState()) {
    // The byte context codes a byte from the initial state as its own bits,
    // lowest first, and returns to the initial state.
    EmitBits(value, 8);
    return;
  }
  EncodeByte(ReverseByte(static_cast<uint8_t>(value)));
}

void U3DBitWriter::WriteU8(uint8_t value) { WriteByte(value); }

void U3DBitWriter::WriteU16(uint16_t value) {
  WriteByte(value & 0xFF);
  WriteByte(value >> 8);
}

void U3DBitWriter::WriteU32(uint32_t value) {
  if (InInitialState()) {
    EmitBits(value, 32);
    return;
  }
  WriteByte(value & 0xFF);
  WriteByte((value >> 8) & 0xFF);
  WriteByte((value >> 16) & 0xFF);
  WriteByte(value >> 24);
}

void U3DBitWriter::WriteU64(uint64_t value) {
  WriteU32(static_cast<uint32_t>(value));
  WriteU32(static_cast<uint32_t>(value >> 32));
}

void U3DBitWriter::WriteF32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteU32(bits);
}

void U3DBitWriter::WriteF64(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteU64(bits);
}

void U3DBitWriter::WriteString(const std::string& text) {
  if (text.size() > 0xFFFF) {
    ok_ = false;
    WriteU16(0);
    return;
  }
  WriteU16(static_cast<uint16_t>(text.size()));
  for (char c : text) WriteU8(static_cast<uint8_t>(c));
}

void U3DBitWriter::WriteRaw(uint32_t value, int width) {
  switch (width) {
    case 8: WriteU8(static_cast<uint8_t>(value)); break;
    case 16: WriteU16(static_cast<uint16_t>(value)); break;
    default: WriteU32(value); break;
  }
}

void U3DBitWriter::WriteStatic(uint32_t valueCount, uint32_t value) {
  if (value >= valueCount) {
    ok_ = false;
    return;
  }
  EncodeSymbol(value, 1, valueCount);
}

void U3DBitWriter::WriteDynamic(uint32_t context, uint32_t value, int width) {
  U3DHistogram& histogram = contexts_.Get(context);
  uint32_t symbol = value + 1;  // 0xFFFFFFFF wraps to the escape
  if (symbol == histogram.Likeliest()) {
    EncodeSymbol(histogram.LikeliestCumulative(), histogram.LikeliestCount(), histogram.Total());
  } else {
    if (histogram.Count(symbol) == 0) symbol = 0;
    EncodeSymbol(histogram.Cumulative(symbol), histogram.Count(symbol), histogram.Total());
  }
  histogram.Add(symbol);
  if (symbol == 0) {
    WriteRaw(value, width);
    histogram.Add(value + 1);
  }
}

std::vector<uint8_t> U3DBitWriter::Finish() {
  if (compressed_) {
    // Four zero bytes through the coder push out the bits a reader's
    // look-ahead needs.
    for (int i = 0; i < 4; ++i) WriteU8(0);
  }
  const int byteCount = (pendingCount_ + 7) / 8;
  for (int i = 0; i < byteCount; ++i) bytes_.push_back(static_cast<uint8_t>(pending_ >> (8 * i)));
  pending_ = 0;
  pendingCount_ = 0;
  return std::move(bytes_);
}

}  // namespace u3d
