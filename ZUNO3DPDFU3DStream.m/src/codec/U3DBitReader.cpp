#include "U3DBitReader.h"

#include <algorithm>
#include <cstring>

#include "U3DBitReverse.h"
#include "U3DCoderInterval.h"

namespace u3d {

namespace {

// Four stream bytes from `at` as a little-endian word; zeros past the end.
U3D_ALWAYS_INLINE uint32_t LoadWord(const uint8_t* data, size_t size, uint64_t at) {
  uint32_t word = 0;
  if (at + 4 <= size) {
    std::memcpy(&word, data + at, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    return word;
  }
  for (uint64_t i = 0; i < 4 && at + i < size; ++i) word |= static_cast<uint32_t>(data[at + i]) << (8 * i);
  return word;
}

// Whether renormalising [low, high] moves nothing: their top bits differ
// and no underflow step applies.
U3D_ALWAYS_INLINE bool NothingToRenormalise(uint32_t low, uint32_t high) {
  return ((high ^ low) & 0x8000) != 0 && (low & ~high & 0x4000) == 0;
}

// Where a symbol of `frequency` counts from `from` starts and ends above
// low, on an interval of `range`, by the reciprocal of the model's total.
struct SymbolBounds {
  uint32_t below, upTo;
};
U3D_ALWAYS_INLINE SymbolBounds BoundsOf(uint32_t range, uint32_t from, uint32_t frequency, uint64_t reciprocal) {
  return {U3DDivide(range * from, reciprocal), U3DDivide(range * (from + frequency), reciprocal)};
}

}  // namespace

U3DBitReader::U3DBitReader(const uint8_t* data, size_t size, bool noCompression)
    : data_(data), size_(size), bitCount_(static_cast<uint64_t>(size) * 8), reciprocals_(U3DReciprocalTable()),
      noCompression_(noCompression) {
  cursor_.StartAt(0, data_, size_);
}

size_t U3DBitReader::BytesLeft() const {
  const uint64_t position = cursor_.Position();
  return position >= bitCount_ ? 0 : static_cast<size_t>((bitCount_ - position) / 8);
}

U3D_ALWAYS_INLINE void U3DBitReader::Cursor::Fill(const uint8_t* data, size_t size) {
  if (lookAheadBits >= 32) return;
  // The stream is lowest bit first, the look-ahead first bit on top.
  lookAhead |= static_cast<uint64_t>(Reverse32(LoadWord(data, size, fillByte))) << (32 - lookAheadBits);
  lookAheadBits += 32;
  fillByte += 4;
}

void U3DBitReader::Cursor::StartAt(uint64_t position, const uint8_t* data, size_t size) {
  const uint64_t byte = position / 8;
  window = Reverse16(LoadWord(data, size, byte) & 0xFFFF);
  next = position + 16;
  fillByte = byte + 2;
  lookAhead = 0;
  lookAheadBits = 0;
  Fill(data, size);
}

U3D_ALWAYS_INLINE void U3DBitReader::Cursor::Advance(int bits) {
  lookAhead <<= bits;
  lookAheadBits -= bits;
  next += static_cast<uint64_t>(bits);
}

U3D_ALWAYS_INLINE uint32_t U3DBitReader::Cursor::TakePlainByte(const uint8_t* data, size_t size) {
  // The byte context codes a byte from the initial state as its own bits
  // and comes back to it: the byte is the window's top, reversed.
  Fill(data, size);
  const uint32_t value = ReverseByte(static_cast<uint8_t>(window >> 8));
  window = ((window << 8) | static_cast<uint32_t>(lookAhead >> 56)) & 0xFFFF;
  Advance(8);
  return value;
}

U3D_ALWAYS_INLINE bool U3DBitReader::Cursor::WindowOffset(uint32_t* offset) {
  windowEnd = next;
  *offset = window - low;  // wraps above the interval when the window lies below low
  return *offset <= high - low;
}

U3D_ALWAYS_INLINE void U3DBitReader::Cursor::Renormalise(const uint8_t* data, size_t size) {
  // After a likely symbol, whose interval keeps most of the range, this is
  // the common case.
  if (NothingToRenormalise(low, high)) return;
  // At most 31 bits move in below (16 settled, 15 underflow steps).
  Fill(data, size);
  const uint64_t incoming = lookAhead;
  // The leading bits that high and low share are settled: shift them all
  // out at once (16 when the two are equal), ones coming into high; the
  // pending underflow bits go with them.
  const int settled = SharedLeadingBits16(high, low);
  if (settled > 0) {
    U3DShiftSettled(low, high, settled);
    window = ((window << settled) | static_cast<uint32_t>(incoming >> (64 - settled))) & 0xFFFF;
    underflow = 0;
  }
  // Then every underflow step at once: bit 14 leaves low, high and the
  // window, whose top bit stays.
  const int steps = UnderflowSteps(low, high);
  if (steps > 0) {
    U3DTakeUnderflowSteps(low, high, steps);
    window = (window & 0x8000) | ((window << steps) & 0x7FFF) |
             static_cast<uint32_t>((incoming << settled) >> (64 - steps));
    underflow += static_cast<uint32_t>(steps);
  }
  Advance(settled + steps);
}

U3D_ALWAYS_INLINE U3DBitReader::Status U3DBitReader::DecodeByte(Cursor& c, uint32_t* value) const {
  if (c.Initial()) {
    *value = c.TakePlainByte(data_, size_);
    return EndStatus(c);
  }
  uint32_t offset;
  if (!c.WindowOffset(&offset)) return Status::kCorrupt;
  const uint32_t range = c.high - c.low + 1;
  const uint32_t target = (256 * offset + 255) / range;
  U3DNarrowIntervalByte(c.low, c.high, target);
  c.Renormalise(data_, size_);
  *value = ReverseByte(static_cast<uint8_t>(target));
  return EndStatus(c);
}

U3D_ALWAYS_INLINE U3DBitReader::Status U3DBitReader::DecodeWord(Cursor& c, uint32_t* value) const {
  // The interval is carried as its low end, its width and the window's offset
  // above low. A settled bit and an underflow step alike double the width and
  // the offset and take one stream bit into the offset, and leave low's bit 15
  // clear at the end: so all the steps after a byte are one shift, with no
  // branch on their kind. (A byte's interval is 0x40 to 0x101 wide, so it
  // takes 6 to 10 steps.)
  uint32_t low = c.low;
  uint32_t range = c.high - c.low + 1;
  uint32_t offset = c.window - c.low;  // wraps above the interval when the window lies below low
  uint32_t word = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
  for (int i = 0; i < 4; ++i) {
    // A byte from the initial state (which the steps can come back to) is
    // its own bits, and reads no window; a coded one needs the window inside
    // the interval, as every byte after the first has it.
    if (!(low == 0 && range == 0x10000 && c.underflow == 0)) c.windowEnd = c.next;
    if (i == 0 && offset >= range) return Status::kCorrupt;
    if (i % 2 == 0) c.Fill(data_, size_);  // two bytes take at most 20 bits
    uint32_t below, upTo;
    const uint32_t target = U3DByteTarget(offset, range, &below, &upTo);
    below >>= 8;
    upTo >>= 8;
    low += below;
    offset -= below;
    range = upTo - below;
    const int moved = U3DRenormalisingSteps(low, range);
    // The pending underflow count follows the steps' kinds, off the path
    // the next byte waits for.
    const int settled = SharedLeadingBits16(low + range - 1, low);
    const int steps = moved - settled;
    c.underflow = (c.underflow & (settled > 0 ? 0u : ~0u)) + static_cast<uint32_t>(steps);
    offset = (offset << moved) | static_cast<uint32_t>(c.lookAhead >> (64 - moved));
    range <<= moved;
    low = (low << moved) & 0x7FFF;
    c.Advance(moved);
    word |= static_cast<uint32_t>(ReverseByte(static_cast<uint8_t>(target))) << (8 * i);
    if (c.Position() > bitCount_) {
      c.low = low;
      c.high = low + range - 1;
      c.window = low + offset;
      return Status::kTruncated;
    }
  }
  c.low = low;
  c.high = low + range - 1;
  c.window = low + offset;
  *value = word;
  return Status::kOk;
}

U3D_ALWAYS_INLINE uint32_t U3DBitReader::ReadByte() {
  if (!Ok()) return 0;
  Cursor c = cursor_;
  uint32_t value;
  return Settle(c, DecodeByte(c, &value)) ? value : 0;
}

uint8_t U3DBitReader::ReadU8() { return static_cast<uint8_t>(ReadByte()); }

uint16_t U3DBitReader::ReadU16() {
  const uint32_t low = ReadByte();
  const uint32_t high = ReadByte();
  return Ok() ? static_cast<uint16_t>(low | (high << 8)) : 0;
}

uint32_t U3DBitReader::ReadU32() {
  if (!Ok()) return 0;
  Cursor c = cursor_;
  if (c.Initial()) {
    c.Fill(data_, size_);
    const uint32_t value = Reverse32((c.window << 16) | static_cast<uint32_t>(c.lookAhead >> 48));
    c.window = static_cast<uint32_t>(c.lookAhead >> 32) & 0xFFFF;
    c.Advance(32);
    return Settle(c, EndStatus(c)) ? value : 0;
  }
  uint32_t value;
  return Settle(c, DecodeWord(c, &value)) ? value : 0;
}

size_t U3DBitReader::ReadU32s(uint32_t* to, size_t count) {
  size_t i = 0;
  // Words from the initial state are their own bits, and leave it as it was.
  for (; i < count && Ok() && cursor_.Initial(); ++i) to[i] = ReadU32();
  if (!Ok()) {
    const size_t read = i == 0 ? 0 : i - 1;
    std::fill(to + read, to + count, 0u);
    return read;
  }
  Cursor c = cursor_;
  for (; i < count; ++i) {
    const Status status = DecodeWord(c, to + i);
    if (status != Status::kOk) {
      Settle(c, status);
      std::fill(to + i, to + count, 0u);
      return i;
    }
  }
  cursor_.StoreFrom(c);
  return count;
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
  const uint64_t position = cursor_.Position();
  if (Ok() && cursor_.Initial() && position % 8 == 0 && position < bitCount_) {
    // Plain values on whole bytes: the stream holds them as they are.
    const size_t at = static_cast<size_t>(position / 8);
    done = std::min(count, (size_ - at) / 4);
    for (size_t i = 0; i < done; ++i) {
      const uint32_t bits = LoadWord(data_, size_, at + 4 * i);
      std::memcpy(to + i, &bits, 4);
    }
    if (done > 0) cursor_.StartAt(position + 32 * static_cast<uint64_t>(done), data_, size_);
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
  Cursor c = cursor_;
  uint32_t offset;
  if (!c.WindowOffset(&offset)) {
    Settle(c, Status::kCorrupt);
    return 0;
  }
  const uint32_t range = c.high - c.low + 1;
  const uint32_t target = (valueCount * (offset + 1) - 1) / range;
  U3DNarrowIntervalBy(c.low, c.high, target, 1, reciprocals_[valueCount]);
  c.Renormalise(data_, size_);
  return Settle(c, EndStatus(c)) ? target : 0;
}

U3D_ALWAYS_INLINE U3DBitReader::Status U3DBitReader::DecodeDynamic(Cursor& c, U3DHistogram& histogram,
                                                                     uint32_t* symbol) const {
  uint32_t offset;
  if (!c.WindowOffset(&offset)) return Status::kCorrupt;
  const uint32_t total = histogram.Total();
  const uint64_t reciprocal = reciprocals_[total];
  const uint32_t range = c.high - c.low + 1;
  // The likeliest symbol first: its bounds are the narrowed interval, so
  // when the window falls between them no search and no division by the
  // range is needed. (A symbol's bounds are low + range * cumulative / total
  // rounded down; the window's offset lies at or above the bound of exactly
  // the symbols up to the one it codes.)
  uint32_t s = histogram.Likeliest();
  const SymbolBounds bounds =
      BoundsOf(range, histogram.LikeliestCumulative(), histogram.LikeliestCount(), reciprocal);
  if (offset >= bounds.below && offset < bounds.upTo) {
    c.high = c.low + bounds.upTo - 1;
    c.low += bounds.below;
  } else {
    const uint32_t target = (total * (offset + 1) - 1) / range;
    uint32_t cumulative;
    s = histogram.Find(target, &cumulative);
    U3DNarrowIntervalBy(c.low, c.high, cumulative, histogram.Count(s), reciprocal);
  }
  c.Renormalise(data_, size_);
  histogram.Add(s);
  *symbol = s;
  return EndStatus(c);
}

size_t U3DBitReader::ReadLikeliestRun(Cursor& cursor, U3DHistogram& histogram, uint32_t* to, size_t count) const {
  const uint32_t likeliest = histogram.Likeliest();
  if (likeliest == 0) return 0;  // the escape: a plain value follows
  // The coder's state and the model's figures, which change by one a value,
  // stay in locals (the values' stores could alias them otherwise); the
  // histogram learns of the run at its end.
  Cursor c = cursor;
  const uint32_t from = histogram.LikeliestCumulative();
  uint32_t total = histogram.Total();
  uint32_t frequency = histogram.LikeliestCount();
  size_t n = 0;
  while (n < count && total < U3DHistogram::kHalvingLimit) {
    uint32_t offset;
    if (!c.WindowOffset(&offset)) break;
    const uint64_t reciprocal = reciprocals_[total];
    const uint32_t range = c.high - c.low + 1;
    const SymbolBounds bounds = BoundsOf(range, from, frequency, reciprocal);
    if (offset < bounds.below || offset >= bounds.upTo) break;
    c.high = c.low + bounds.upTo - 1;
    c.low += bounds.below;
    c.Renormalise(data_, size_);
    to[n++] = likeliest - 1;
    ++total;
    ++frequency;
    if (c.Position() > bitCount_) break;
  }
  cursor.StoreFrom(c);
  histogram.AddLikeliest(static_cast<uint32_t>(n));
  return n;
}

uint32_t U3DBitReader::ReadEscaped(U3DHistogram& histogram, int width) {
  const uint32_t value = ReadRaw(width);
  if (!Ok()) return 0;
  histogram.Add(value + 1);
  return value;
}

U3D_ALWAYS_INLINE bool U3DBitReader::ReadLikeliestInPlace(U3DHistogram& histogram, uint32_t* symbol) {
  const uint32_t low = cursor_.low;
  const uint32_t high = cursor_.high;
  const uint32_t offset = cursor_.window - low;
  if (offset > high - low) return false;
  const SymbolBounds bounds = BoundsOf(high - low + 1, histogram.LikeliestCumulative(), histogram.LikeliestCount(),
                                       reciprocals_[histogram.Total()]);
  if (offset < bounds.below || offset >= bounds.upTo) return false;
  const uint32_t narrowedLow = low + bounds.below;
  const uint32_t narrowedHigh = low + bounds.upTo - 1;
  if (!NothingToRenormalise(narrowedLow, narrowedHigh)) return false;
  cursor_.windowEnd = cursor_.next;
  cursor_.low = narrowedLow;
  cursor_.high = narrowedHigh;
  *symbol = histogram.Likeliest();
  histogram.Add(*symbol);
  return true;
}

uint32_t U3DBitReader::ReadDynamic(uint32_t context, int width) {
  if (!Ok()) return 0;
  U3DHistogram& histogram = contexts_.Get(context);
  uint32_t symbol;
  if (ReadLikeliestInPlace(histogram, &symbol)) {
    // The position did not move.
    if (EndStatus(cursor_) != Status::kOk) {
      Fail(Status::kTruncated);
      return 0;
    }
  } else {
    Cursor c = cursor_;
    if (!Settle(c, DecodeDynamic(c, histogram, &symbol))) return 0;
  }
  if (symbol != 0) return symbol - 1;
  return ReadEscaped(histogram, width);
}

size_t U3DBitReader::ReadCompressedU32s(uint32_t context, uint32_t* to, size_t count) {
  if (count == 0) return 0;  // nothing read: no context is made either
  if (!IsDynamicContext(context) || noCompression_) {
    for (size_t i = 0; i < count; ++i) {
      to[i] = ReadCompressedU32(context);
      if (!Ok()) {
        std::fill(to + i + 1, to + count, 0u);
        return i;
      }
    }
    return count;
  }
  if (!Ok()) {
    std::fill(to, to + count, 0u);
    return 0;
  }
  // The state stays in locals from one value to the next; only an escape
  // (a plain word after the escape symbol) goes through the stored state.
  U3DHistogram& histogram = contexts_.Get(context);
  Cursor c = cursor_;
  for (size_t i = 0; i < count; ++i) {
    const size_t run = ReadLikeliestRun(c, histogram, to + i, count - i);
    i += run;
    if (run > 0 && c.Position() > bitCount_) {
      // The last value of the run lay past the data.
      Settle(c, Status::kTruncated);
      std::fill(to + i - 1, to + count, 0u);
      return i - 1;
    }
    if (i == count) break;
    uint32_t symbol;
    const Status status = DecodeDynamic(c, histogram, &symbol);
    if (status != Status::kOk) {
      Settle(c, status);
      std::fill(to + i, to + count, 0u);
      return i;
    }
    if (symbol != 0) {
      to[i] = symbol - 1;
      continue;
    }
    cursor_.StoreFrom(c);
    to[i] = ReadEscaped(histogram, 32);
    if (!Ok()) {
      std::fill(to + i + 1, to + count, 0u);
      return i;
    }
    c = cursor_;
  }
  cursor_.StoreFrom(c);
  return count;
}

}  // namespace u3d
