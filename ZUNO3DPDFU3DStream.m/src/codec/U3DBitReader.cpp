#include "U3DBitReader.h"

#include <algorithm>
#include <cstring>

#include "U3DBitReverse.h"
#include "U3DCoderInterval.h"

namespace u3d {

U3DBitReader::U3DBitReader(const uint8_t* data, size_t size, bool noCompression)
    : data_(data), size_(size), bitCount_(static_cast<uint64_t>(size) * 8), reciprocals_(U3DReciprocalTable()),
      noCompression_(noCompression) {
  SkipTo(0);
}

size_t U3DBitReader::BytesLeft() const {
  const uint64_t position = Position();
  return position >= bitCount_ ? 0 : static_cast<size_t>((bitCount_ - position) / 8);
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

U3D_ALWAYS_INLINE void U3DBitReader::Fill() {
  if (lookAheadBits_ >= 32) return;
  uint32_t word = 0;
  if (fillByte_ + 4 <= size_) {
    std::memcpy(&word, data_ + fillByte_, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
  } else {
    for (uint64_t i = 0; i < 4 && fillByte_ + i < size_; ++i) {
      word |= static_cast<uint32_t>(data_[fillByte_ + i]) << (8 * i);
    }
  }
  // The stream is lowest bit first, the look-ahead first bit on top.
  lookAhead_ |= static_cast<uint64_t>(Reverse32(word)) << (32 - lookAheadBits_);
  lookAheadBits_ += 32;
  fillByte_ += 4;
}

void U3DBitReader::SkipTo(uint64_t position) {
  window_ = Reverse16(PeekBits(position, 16));
  next_ = position + 16;
  fillByte_ = next_ / 8;
  lookAhead_ = 0;
  lookAheadBits_ = 0;
  Fill();
}

U3D_ALWAYS_INLINE void U3DBitReader::Advance(int bits) {
  lookAhead_ <<= bits;
  lookAheadBits_ -= bits;
  next_ += static_cast<uint64_t>(bits);
}

U3D_ALWAYS_INLINE bool U3DBitReader::WindowOffset(uint32_t* offset) {
  windowEnd_ = next_;
  *offset = window_ - low_;  // wraps above the interval when the window lies below low
  if (*offset > high_ - low_) {
    Fail(Status::kCorrupt);
    return false;
  }
  return true;
}

U3D_ALWAYS_INLINE void U3DBitReader::Renormalise() {
  // At most 31 bits move in below (16 settled, 15 underflow steps).
  Fill();
  const uint64_t incoming = lookAhead_;
  // The leading bits that high and low share are settled: shift them all
  // out at once (16 when the two are equal), ones coming into high; the
  // pending underflow bits go with them.
  const int settled = SharedLeadingBits16(high_, low_);
  if (settled > 0) {
    U3DShiftSettled(low_, high_, settled);
    window_ = ((window_ << settled) | static_cast<uint32_t>(incoming >> (64 - settled))) & 0xFFFF;
    underflow_ = 0;
  }
  // Then every underflow step at once: bit 14 leaves low, high and the
  // window, whose top bit stays.
  const int steps = UnderflowSteps(low_, high_);
  if (steps > 0) {
    U3DTakeUnderflowSteps(low_, high_, steps);
    window_ = (window_ & 0x8000) | ((window_ << steps) & 0x7FFF) |
              static_cast<uint32_t>((incoming << settled) >> (64 - steps));
    underflow_ += static_cast<uint32_t>(steps);
  }
  Advance(settled + steps);
}

U3D_ALWAYS_INLINE uint32_t U3DBitReader::ReadByte() {
  if (!Ok()) return 0;
  if (InInitialState()) {
    // The byte context codes a byte from the initial state as its own bits
    // and comes back to it: the byte is the window's top, reversed.
    Fill();
    const uint32_t value = ReverseByte(static_cast<uint8_t>(window_ >> 8));
    window_ = ((window_ << 8) | static_cast<uint32_t>(lookAhead_ >> 56)) & 0xFFFF;
    Advance(8);
    return EndOk() ? value : 0;
  }
  uint32_t offset;
  if (!WindowOffset(&offset)) return 0;
  const uint32_t range = high_ - low_ + 1;
  const uint32_t target = (256 * (offset + 1) - 1) / range;
  U3DNarrowIntervalByte(low_, high_, target);
  Renormalise();
  return EndOk() ? ReverseByte(static_cast<uint8_t>(target)) : 0;
}

uint8_t U3DBitReader::ReadU8() { return static_cast<uint8_t>(ReadByte()); }

uint16_t U3DBitReader::ReadU16() {
  const uint32_t low = ReadByte();
  const uint32_t high = ReadByte();
  return Ok() ? static_cast<uint16_t>(low | (high << 8)) : 0;
}

uint32_t U3DBitReader::ReadU32() {
  if (Ok() && InInitialState()) {
    Fill();
    const uint32_t value = Reverse32((window_ << 16) | static_cast<uint32_t>(lookAhead_ >> 48));
    window_ = static_cast<uint32_t>(lookAhead_ >> 32) & 0xFFFF;
    Advance(32);
    return EndOk() ? value : 0;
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

void U3DBitReader::ReadF32Array(float* to, size_t count) {
  size_t done = 0;
  const uint64_t position = Position();
  if (Ok() && InInitialState() && position % 8 == 0 && position < bitCount_) {
    // Plain values on whole bytes: the stream holds them as they are.
    const size_t at = static_cast<size_t>(position / 8);
    done = std::min(count, (size_ - at) / 4);
    for (size_t i = 0; i < done; ++i) {
      uint32_t bits;
      std::memcpy(&bits, data_ + at + 4 * i, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      bits = __builtin_bswap32(bits);
#endif
      std::memcpy(to + i, &bits, 4);
    }
    if (done > 0) SkipTo(position + 32 * static_cast<uint64_t>(done));
  }
  for (size_t i = done; i < count; ++i) to[i] = ReadF32();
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

uint32_t U3DBitReader::ReadStatic(uint32_t valueCount) {
  if (!Ok()) return 0;
  uint32_t offset;
  if (!WindowOffset(&offset)) return 0;
  const uint32_t range = high_ - low_ + 1;
  const uint32_t target = (valueCount * (offset + 1) - 1) / range;
  U3DNarrowIntervalBy(low_, high_, target, 1, reciprocals_[valueCount]);
  Renormalise();
  return EndOk() ? target : 0;
}

uint32_t U3DBitReader::ReadDynamic(uint32_t context, int width) {
  if (!Ok()) return 0;
  U3DHistogram& histogram = contexts_.Get(context);
  uint32_t offset;
  if (!WindowOffset(&offset)) return 0;
  const uint32_t total = histogram.Total();
  const uint64_t reciprocal = reciprocals_[total];
  const uint32_t range = high_ - low_ + 1;
  // The likeliest symbol first: its bounds are the narrowed interval, so
  // when the window falls between them no search and no division by the
  // range is needed. (A symbol's bounds are low + range * cumulative / total
  // rounded down; the window's offset lies at or above the bound of exactly
  // the symbols up to the one it codes.)
  uint32_t symbol = histogram.Likeliest();
  const uint32_t likeliestFrom = histogram.LikeliestCumulative();
  const uint32_t below = U3DDivide(range * likeliestFrom, reciprocal);
  const uint32_t upTo = U3DDivide(range * (likeliestFrom + histogram.LikeliestCount()), reciprocal);
  if (offset >= below && offset < upTo) {
    high_ = low_ + upTo - 1;
    low_ += below;
  } else {
    const uint32_t target = (total * (offset + 1) - 1) / range;
    uint32_t cumulative;
    symbol = histogram.Find(target, &cumulative);
    U3DNarrowIntervalBy(low_, high_, cumulative, histogram.Count(symbol), reciprocal);
  }
  Renormalise();
  histogram.Add(symbol);
  if (!EndOk()) return 0;
  if (symbol != 0) return symbol - 1;
  const uint32_t value = ReadRaw(width);
  if (!Ok()) return 0;
  histogram.Add(value + 1);
  return value;
}

}  // namespace u3d
