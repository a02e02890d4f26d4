#include "U3DBitReader.h"

#include <cstring>

#include "U3DBitReverse.h"
#include "U3DCoderInterval.h"

namespace u3d {

U3DBitReader::U3DBitReader(const uint8_t* data, size_t size, bool noCompression)
    : data_(data), size_(size), bitCount_(static_cast<uint64_t>(size) * 8),
      noCompression_(noCompression) {}

size_t U3DBitReader::BytesLeft() const {
  return position_ >= bitCount_ ? 0 : static_cast<size_t>((bitCount_ - position_) / 8);
}

// count <= 32 stream bits from position, the first in bit 0; zero past the end.
U3D_ALWAYS_INLINE uint32_t U3DBitReader::PeekBits(uint64_t position, int count) const {
  const uint64_t byteIndex = position >> 3;
  const int shift = static_cast<int>(position & 7);
  uint64_t word = 0;
  if (byteIndex + 8 <= size_) {
    // Whole 8 bytes at hand: one little-endian load.
    std::memcpy(&word, data_ + byteIndex, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
  } else {
    for (uint64_t i = 0; i < 5 && byteIndex + i < size_; ++i) {
      word |= static_cast<uint64_t>(data_[byteIndex + i]) << (8 * i);
    }
  }
  word >>= shift;
  return static_cast<uint32_t>(word & ((count == 32) ? 0xFFFFFFFFull : ((1ull << count) - 1)));
}

U3D_ALWAYS_INLINE void U3DBitReader::CheckEnd() {
  if (position_ > bitCount_) Fail(Status::kTruncated);
}

U3D_ALWAYS_INLINE bool U3DBitReader::DecodeTarget(uint32_t total, uint32_t* target) {
  if (!windowKnown_) {
    // The code window: the bit at the read position on top, then, after the
    // pending underflow bits, the next 15 bits. The stream is lowest bit
    // first, the window highest bit first, hence the reversal. From here on
    // Renormalise keeps it up to date.
    window_ = underflow_ == 0
                  ? Reverse16(PeekBits(position_, 16))
                  : (PeekBits(position_, 1) << 15) | (Reverse16(PeekBits(position_ + 1 + underflow_, 15)) >> 1);
    windowKnown_ = true;
  }
  if (position_ + 16 + underflow_ > bitCount_) windowPastEnd_ = true;
  if (window_ < low_ || window_ > high_) {
    Fail(Status::kCorrupt);
    return false;
  }
  const uint32_t range = high_ - low_ + 1;
  *target = (total * (window_ - low_ + 1) - 1) / range;
  return true;
}

U3D_ALWAYS_INLINE void U3DBitReader::Consume(uint32_t cumulative, uint32_t frequency, uint32_t total) {
  U3DNarrowInterval(low_, high_, cumulative, frequency, total);
  Renormalise();
}

U3D_ALWAYS_INLINE void U3DBitReader::ConsumeByte(uint32_t symbol) {
  U3DNarrowIntervalByte(low_, high_, symbol);
  Renormalise();
}

U3D_ALWAYS_INLINE void U3DBitReader::Renormalise() {
  // The stream bits that follow the window, first bit on top: whatever the
  // shifts below move out of the window, these move in (at most 31).
  uint32_t incoming = Reverse32(PeekBits(position_ + 16 + underflow_, 32));
  // The leading bits that high and low share are settled: shift them all
  // out at once (16 when the two are equal), ones coming into high; the
  // pending underflow bits go with them.
  const int settled = SharedLeadingBits16(high_, low_);
  if (settled > 0) {
    U3DShiftSettled(low_, high_, settled);
    window_ = ((window_ << settled) | (incoming >> (32 - settled))) & 0xFFFF;
    incoming <<= settled;
    position_ += static_cast<uint64_t>(settled) + underflow_;
    underflow_ = 0;
  }
  // Then every underflow step at once: bit 14 leaves low, high and the
  // window, whose top bit stays.
  const int steps = UnderflowSteps(low_, high_);
  if (steps > 0) {
    U3DTakeUnderflowSteps(low_, high_, steps);
    window_ = (window_ & 0x8000) | ((window_ << steps) & 0x7FFF) | (incoming >> (32 - steps));
    underflow_ += static_cast<uint32_t>(steps);
  }
}

U3D_ALWAYS_INLINE uint32_t U3DBitReader::ReadByte() {
  if (!Ok()) return 0;
  if (InInitialState()) {
    const uint8_t value = static_cast<uint8_t>(PeekBits(position_, 8));
    position_ += 8;
    windowKnown_ = false;
    CheckEnd();
    return Ok() ? value : 0;
  }
  uint32_t target;
  if (!DecodeTarget(256, &target)) return 0;
  ConsumeByte(target);
  CheckEnd();
  return Ok() ? ReverseByte(static_cast<uint8_t>(target)) : 0;
}

uint8_t U3DBitReader::ReadU8() { return static_cast<uint8_t>(ReadByte()); }

uint16_t U3DBitReader::ReadU16() {
  const uint32_t low = ReadByte();
  const uint32_t high = ReadByte();
  return Ok() ? static_cast<uint16_t>(low | (high << 8)) : 0;
}

uint32_t U3DBitReader::ReadU32() {
  if (Ok() && InInitialState()) {
    const uint32_t value = PeekBits(position_, 32);
    position_ += 32;
    windowKnown_ = false;
    CheckEnd();
    return Ok() ? value : 0;
  }
  uint32_t value = ReadByte();
  value |= ReadByte() << 8;
  value |= ReadByte() << 16;
  value |= ReadByte() << 24;
  return Ok() ? value : 0;
}

uint64_t U3DBitReader::ReadU64() {
  const uint64_t low = ReadU32();
  const uint64_t high = ReadU32();
  return Ok() ? low | (high << 32) : 0;
}

float U3DBitReader::ReadF32() {
  const uint32_t bits = ReadU32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double U3DBitReader::ReadF64() {
  const uint64_t bits = ReadU64();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string U3DBitReader::ReadString() {
  const uint16_t length = ReadU16();
  if (!Ok()) return std::string();
  if (length > BytesLeft()) {
    Fail(Status::kTruncated);
    return std::string();
  }
  std::string text(length, '\0');
  for (uint16_t i = 0; i < length; ++i) text[i] = static_cast<char>(ReadU8());
  return Ok() ? text : std::string();
}

uint32_t U3DBitReader::ReadRaw(int width) {
  switch (width) {
    case 8: return ReadU8();
    case 16: return ReadU16();
    default: return ReadU32();
  }
}

uint32_t U3DBitReader::ReadCompressed(uint32_t context, int width) {
  if (context >= kUncompressedLimit && width == 32) return ReadU32();  // indices into large arrays
  if (!Ok()) return 0;
  if (noCompression_ || context == 0 || context >= kUncompressedLimit) return ReadRaw(width);
  uint32_t target;
  if (context > kStaticBase) {
    const uint32_t valueCount = context - kStaticBase;
    if (!DecodeTarget(valueCount, &target)) return 0;
    Consume(target, 1, valueCount);
    CheckEnd();
    return Ok() ? target : 0;
  }
  U3DHistogram& histogram = contexts_.Get(context);
  const uint32_t total = histogram.Total();
  if (!DecodeTarget(total, &target)) return 0;
  uint32_t cumulative;
  const uint32_t symbol = histogram.Find(target, &cumulative);
  Consume(cumulative, histogram.Count(symbol), total);
  histogram.Add(symbol);
  CheckEnd();
  if (!Ok()) return 0;
  if (symbol != 0) return symbol - 1;
  const uint32_t value = ReadRaw(width);
  if (!Ok()) return 0;
  histogram.Add(value + 1);
  return value;
}

uint32_t U3DBitReader::ReadCompressedU32(uint32_t context) { return ReadCompressed(context, 32); }
uint16_t U3DBitReader::ReadCompressedU16(uint32_t context) {
  return static_cast<uint16_t>(ReadCompressed(context, 16));
}
uint8_t U3DBitReader::ReadCompressedU8(uint32_t context) {
  return static_cast<uint8_t>(ReadCompressed(context, 8));
}

}  // namespace u3d
