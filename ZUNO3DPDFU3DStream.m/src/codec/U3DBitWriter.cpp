#include "U3DBitWriter.h"

#include <cstring>

#include "U3DBitReverse.h"
#include "U3DCoderInterval.h"

namespace u3d {

U3DBitWriter::U3DBitWriter(bool noCompression)
    : reciprocals_(U3DReciprocalTable()), noCompression_(noCompression) {
  bytes_.reserve(256);
}

void U3DBitWriter::AppendBytes(uint64_t bits, int count) {
  // The stream's first bit is the lowest of its first byte: the bytes come
  // from the top of `bits` in turn, each reversed.
  uint8_t out[8];
  uint64_t word = ReverseBitsInBytes(bits);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
  bytes_.insert(bytes_.end(), out, out + count);
}

U3D_ALWAYS_INLINE void U3DBitWriter::Emit(Cursor& c, uint32_t bits, int count) {
  const int filled = c.pendingBits + count;
  if (filled < 64) {
    c.pending |= static_cast<uint64_t>(bits) << (64 - filled);
    c.pendingBits = filled;
    return;
  }
  // The first bits complete the word; the rest start the next one.
  const int rest = filled - 64;
  AppendBytes(c.pending | (static_cast<uint64_t>(bits) >> rest), 8);
  c.pending = rest > 0 ? static_cast<uint64_t>(bits) << (64 - rest) : 0;
  c.pendingBits = rest;
}

U3D_ALWAYS_INLINE void U3DBitWriter::MoveWholeBytes(Cursor& c) {
  const int whole = c.pendingBits / 8;
  if (whole == 0) return;
  AppendBytes(c.pending, whole);
  c.pending = whole == 8 ? 0 : c.pending << (8 * whole);
  c.pendingBits -= 8 * whole;
}

U3D_ALWAYS_INLINE void U3DBitWriter::Renormalise(Cursor& c) {
  // The leading bits high and low share are settled. The first goes out
  // followed by the pending underflow bits (its complement), then the rest.
  const int settled = SharedLeadingBits16(c.high, c.low);
  if (settled > 0) {
    const uint32_t bits = c.low >> (16 - settled);  // the settled bits, first on top
    if (c.underflow == 0) {
      Emit(c, bits, settled);
    } else {
      const uint32_t first = bits >> (settled - 1);
      Emit(c, first, 1);
      while (c.underflow > 0) {
        const int count = c.underflow < 32 ? static_cast<int>(c.underflow) : 32;
        const uint32_t ones = count == 32 ? 0xFFFFFFFFu : (1u << count) - 1;
        Emit(c, first ? 0 : ones, count);
        c.underflow -= static_cast<uint32_t>(count);
      }
      if (settled > 1) Emit(c, bits & ((1u << (settled - 1)) - 1), settled - 1);
    }
    U3DShiftSettled(c.low, c.high, settled);
  }
  // Then every underflow step at once: bit 14 leaves both.
  const int steps = UnderflowSteps(c.low, c.high);
  if (steps > 0) {
    U3DTakeUnderflowSteps(c.low, c.high, steps);
    c.underflow += static_cast<uint32_t>(steps);
  }
}

U3D_ALWAYS_INLINE void U3DBitWriter::EncodeSymbol(Cursor& c, uint32_t cumulative, uint32_t frequency,
                                                  uint32_t total) {
  U3DNarrowIntervalBy(c.low, c.high, cumulative, frequency, reciprocals_[total]);
  Renormalise(c);
}

U3D_ALWAYS_INLINE void U3DBitWriter::EncodeByte(Cursor& c, uint32_t value) {
  const uint32_t symbol = ReverseByte(static_cast<uint8_t>(value));
  if (c.Initial()) {
    // The byte context codes a byte from the initial state as its own bits
    // and returns to the initial state.
    Emit(c, symbol, 8);
    return;
  }
  U3DNarrowIntervalByte(c.low, c.high, symbol);
  Renormalise(c);
}

void U3DBitWriter::WriteU8(uint8_t value) {
  Cursor c = cursor_;
  EncodeByte(c, value);
  cursor_.StoreFrom(c);
}

void U3DBitWriter::WriteU16(uint16_t value) {
  Cursor c = cursor_;
  EncodeByte(c, value & 0xFF);
  EncodeByte(c, value >> 8);
  cursor_.StoreFrom(c);
}

void U3DBitWriter::WriteU32(uint32_t value) {
  Cursor c = cursor_;
  if (c.Initial() && c.pendingBits % 8 == 0) {
    // Plain bytes on whole bytes go out as they are.
    MoveWholeBytes(c);
    uint8_t out[4];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
    bytes_.insert(bytes_.end(), out, out + 4);
  } else {
    for (int i = 0; i < 4; ++i) EncodeByte(c, (value >> (8 * i)) & 0xFF);
  }
  cursor_.StoreFrom(c);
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

void U3DBitWriter::WriteF32Array(const float* values, size_t count) {
  if (cursor_.Initial() && cursor_.pendingBits % 8 == 0 && count > 0) {
    Cursor c = cursor_;
    MoveWholeBytes(c);
    cursor_.StoreFrom(c);
    const size_t at = bytes_.size();
    bytes_.resize(at + 4 * count);
    uint8_t* out = bytes_.data() + at;
    for (size_t i = 0; i < count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, values + i, sizeof bits);
      for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) WriteF32(values[i]);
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
  Cursor c = cursor_;
  EncodeSymbol(c, value, 1, valueCount);
  cursor_.StoreFrom(c);
}

void U3DBitWriter::WriteDynamic(uint32_t context, uint32_t value, int width) {
  U3DHistogram& histogram = contexts_.Get(context);
  uint32_t symbol = value + 1;  // 0xFFFFFFFF wraps to the escape
  Cursor c = cursor_;
  if (symbol == histogram.Likeliest()) {
    EncodeSymbol(c, histogram.LikeliestCumulative(), histogram.LikeliestCount(), histogram.Total());
  } else {
    if (histogram.Count(symbol) == 0) symbol = 0;
    EncodeSymbol(c, histogram.Cumulative(symbol), histogram.Count(symbol), histogram.Total());
  }
  cursor_.StoreFrom(c);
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
  Cursor c = cursor_;
  MoveWholeBytes(c);
  if (c.pendingBits > 0) AppendBytes(c.pending, 1);  // filled up with zero bits
  cursor_ = Cursor();
  return std::move(bytes_);
}

}  // namespace u3d
