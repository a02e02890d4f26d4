// The bit coder against a plain model of it: one bit and one count at a
// time, every window rebuilt from the read position, every running sum
// added up. The coder's shortcuts (look-ahead, the likeliest symbol, tree
// updates put off, multiplications for divisions) must give the same bytes,
// the same values and the same failures, on good and on damaged data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "U3DBitReader.h"
#include "U3DBitWriter.h"
#include "U3DContexts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte q coded as one of 256 from the initial interval gives low = q << 8, whose bits leave top
// first. Reversing q beforehand, 0x01 to 0x80, makes them leave lowest first, the order in which
// the stream fills its bytes, so such a byte appears unchanged.
uint32_t ReverseBits(uint32_t value, int count) {
  uint32_t out = 0;
  for (int i = 0; i < count; ++i) out |= ((value >> i) & 1u) << (count - 1 - i);
  return out;
}

// Counts of one dynamic context, summed up when asked.
struct ModelHistogram {
  // Symbol 0 is the escape and symbol v + 1 stands for value v. The escape starts at 1, so the
  // first value in a fresh context has something to be coded with.
  std::vector<uint32_t> counts = std::vector<uint32_t>(1, 1);
  uint32_t total = 1;

  uint32_t Count(uint32_t s) const { return s < counts.size() ? counts[s] : 0; }
  uint32_t Below(uint32_t s) const {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < s && i < counts.size(); ++i) sum += counts[i];
    return sum;
  }
  void Add(uint32_t s) {
    // The last symbol counted is 0xFFFF, that is value 0xFFFE; larger values escape each time. The
    // limit also bounds the growth of the table.
    if (s > 0xFFFF) return;
    // Halving comes before the new count, so total stays at or below 0x1FFF. Counts {1, 8190}
    // become {0, 4095}; the escape is then raised to 1 and total to 4096. A symbol halved to 0
    // must escape again, but the escape itself can never vanish.
    if (total >= 0x1FFF) {
      total = 0;
      for (uint32_t& c : counts) total += (c >>= 1);
      ++counts[0];
      ++total;
    }
    if (s >= counts.size()) counts.resize(s + 1, 0);
    ++counts[s];
    ++total;
  }
};

struct ModelInterval {
  uint32_t low = 0, high = 0xFFFF, underflow = 0;
  // Pending underflow bits matter here: 0x4000 to 0xBFFF widens back to the full interval, yet one
  // bit is still owed, so the state is not initial.
  bool Initial() const { return low == 0 && high == 0xFFFF && underflow == 0; }
  // Takes the part [c, c + f) of t. High is worked out first because both ends need the old low.
  // For 2 of 3 on the full interval this gives 0xAAAA to 0xFFFF. Neighbouring parts share the same
  // rounded boundary, so they leave no gap. With t at most 16382 the products fit in 32 bits.
  void Narrow(uint32_t c, uint32_t f, uint32_t t) {
    const uint32_t range = high - low + 1;
    high = low + range * (c + f) / t - 1;
    low = low + range * c / t;
  }
};

class ModelWriter {
 public:
  void U8(uint32_t x) { Encode(ReverseBits(x & 0xFF, 8), 1, 256); }
  void U16(uint32_t x) { U8(x); U8(x >> 8); }
  void U32(uint32_t x) { U16(x); U16(x >> 16); }
  void Raw(uint32_t x, int width) { width == 8 ? U8(x) : width == 16 ? U16(x) : U32(x); }
  void Compressed(uint32_t k, uint32_t x, int width) {
    // Set even when the context turns out to be plain, since Finish then still has to append the
    // flush word.
    compressed_ = true;
    if (k == 0 || k >= u3d::kUncompressedLimit) return Raw(x, width);
    // Each of the n = k - kStaticBase values gets an equal share, and x must be below n. Context
    // kStaticBase itself is still dynamic, which is why the histogram array has one extra entry.
    if (k > u3d::kStaticBase) return Encode(x, 1, k - u3d::kStaticBase);
    ModelHistogram& h = histograms_[k];
    // For x = 0xFFFFFFFF the sum wraps to 0, the escape. The value goes out raw, and the second
    // Add below counts the escape once more; the reader model does the same.
    uint32_t s = x + 1;
    if (s == 0 || h.Count(s) == 0) s = 0;
    // The symbol is coded with the counts from before it is added, because a reader can only
    // update its histogram after decoding.
    Encode(h.Below(s), h.Count(s), h.total);
    h.Add(s);
    // The first 5 in a new context is an escape of 1 in 1, which costs no bits, then a raw 5. The
    // escape now counts 2 and symbol 6 counts 1, so a second 5 is coded as the top third of the
    // interval.
    if (s == 0) {
      Raw(x, width);
      h.Add(x + 1);
    }
  }
  Bytes Finish() {
    // The zero word pushes out pending underflow bits and gives the decoder's look-ahead window
    // data to read after the last value.
    if (compressed_) U32(0);
    Bytes bytes((bits_.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i) bytes[i / 8] |= static_cast<uint8_t>(bits_[i] << (i % 8));
    return bytes;
  }

 private:
  void Encode(uint32_t c, uint32_t f, uint32_t t) {
    ModelInterval& s = state_;
    s.Narrow(c, f, t);
    // While both ends agree in their top bit, that bit is final. Underflow bits owed from before
    // follow it with the opposite value: a settled 0 with two pending gives 0, 1, 1. The interval
    // 0xAAAA to 0xFFFF emits a 1 and becomes 0x5554 to 0xFFFF.
    while (((s.high ^ s.low) & 0x8000) == 0) {
      const uint8_t b = (s.low >> 15) & 1;
      bits_.push_back(b);
      for (; s.underflow > 0; --s.underflow) bits_.push_back(1 - b);
      s.low = (s.low & 0x7FFF) << 1;
      s.high = ((s.high & 0x7FFF) << 1) | 1;
    }
    // The ends straddle the middle as 01... and 10..., so the top bit is open but the next one
    // must be its opposite. That second bit is dropped and counted. Afterwards the interval is
    // wider than 0x4000, enough for every symbol of the largest total to keep a nonempty share.
    while ((s.low & 0x4000) && !(s.high & 0x4000)) {
      s.low = (s.low & 0x3FFF) << 1;
      s.high = ((s.high & 0x3FFF) << 1) | 0x8001;
      ++s.underflow;
    }
  }

  ModelInterval state_;
  std::vector<uint8_t> bits_;
  bool compressed_ = false;
  ModelHistogram histograms_[u3d::kStaticBase + 1];
};

using Status = u3d::U3DBitReader::Status;

class ModelReader {
 public:
  // Only a reference is kept, so the bytes must outlive the model.
  explicit ModelReader(const Bytes& data) : data_(data) {}

  uint32_t U8() {
    if (status_ != Status::kOk) return 0;
    // Target would find the same byte here, but it would also look at a 16-bit window and could
    // set windowPastEnd_. Reading the eight bits directly leaves that flag alone.
    if (state_.Initial()) {
      const uint32_t x = Bits(p_, 8);
      p_ += 8;
      return End() ? x : 0;
    }
    uint32_t q;
    if (!Target(256, &q)) return 0;
    Consume(q, 1, 256);
    return End() ? ReverseBits(q, 8) : 0;
  }
  uint32_t U16() {
    // Separate initialisers run in order, low byte first; calls joined in a single expression
    // could run in either order.
    const uint32_t a = U8(), b = U8();
    return Ok() ? a | (b << 8) : 0;
  }
  uint32_t U32() {
    // A whole word moves the position by 32 bits even when it fails. With one byte of data the
    // position ends at 32, where four single reads would stop at 16, and BitsConsumed shows the
    // difference.
    if (Ok() && state_.Initial()) {
      const uint32_t x = Bits(p_, 32);
      p_ += 32;
      return End() ? x : 0;
    }
    const uint32_t a = U8(), b = U8(), c = U8(), d = U8();
    return Ok() ? a | (b << 8) | (c << 16) | (d << 24) : 0;
  }
  uint32_t Raw(int width) { return width == 8 ? U8() : width == 16 ? U16() : U32(); }
  uint32_t Compressed(uint32_t k, int width) {
    if (k == 0 || k >= u3d::kUncompressedLimit) return Raw(width);
    if (!Ok()) return 0;
    uint32_t q;
    if (k > u3d::kStaticBase) {
      const uint32_t n = k - u3d::kStaticBase;
      if (!Target(n, &q)) return 0;
      Consume(q, 1, n);
      return End() ? q : 0;
    }
    ModelHistogram& h = histograms_[k];
    if (!Target(h.total, &q)) return 0;
    uint32_t s = 0, below = 0;
    // Walks up the running sum to the symbol whose share holds q. Symbols with count 0 are stepped
    // over, and since q is below total the walk ends inside the table.
    for (; below + h.Count(s) <= q; ++s) below += h.Count(s);
    Consume(below, h.Count(s), h.total);
    // The same order of updates as in ModelWriter::Compressed: the decoded symbol first, then an
    // escaped value once its raw form has been read. Any other order would let the two histograms
    // drift apart.
    h.Add(s);
    if (!End()) return 0;
    if (s != 0) return s - 1;
    const uint32_t x = Raw(width);
    if (!Ok()) return 0;
    h.Add(x + 1);
    return x;
  }

  bool Ok() const { return status_ == Status::kOk; }
  Status GetStatus() const { return status_; }
  bool WindowPastEnd() const { return windowPastEnd_; }
  // Underflow bits have been used to narrow the interval, although p_ waits at the unsettled bit
  // before them.
  uint64_t BitsConsumed() const { return p_ + state_.underflow; }
  uint64_t Position() const { return p_; }

 private:
  // Bits after the end read as zero, so a window may reach past the data without failing.
  uint32_t Bit(uint64_t i) const { return i / 8 < data_.size() ? (data_[i / 8] >> (i % 8)) & 1u : 0; }
  uint32_t Bits(uint64_t from, int count) const {
    uint32_t x = 0;
    for (int i = 0; i < count; ++i) x |= Bit(from + i) << i;
    return x;
  }
  bool End() {
    // Ending exactly on the last bit is fine. The first failure is kept and never replaced by a
    // later one.
    if (p_ > 8 * data_.size() && status_ == Status::kOk) status_ = Status::kTruncated;
    return Ok();
  }
  bool Target(uint32_t t, uint32_t* q) {
    // The window is the unsettled top bit followed by 15 bits taken from behind the pending ones.
    // With two pending, these are the bits at p_ and at p_ + 3 to p_ + 17.
    uint32_t w = Bit(p_) << 15;
    for (int i = 0; i < 15; ++i) w |= Bit(p_ + 1 + state_.underflow + i) << (14 - i);
    if (p_ + 16 + state_.underflow > 8 * data_.size()) windowPastEnd_ = true;
    // Within the interval the quotient below stays in 0 to t - 1: w = high gives (t * range - 1) /
    // range. Outside it the subtraction could wrap.
    if (w < state_.low || w > state_.high) {
      status_ = Status::kCorrupt;
      return false;
    }
    *q = (t * (w - state_.low + 1) - 1) / (state_.high - state_.low + 1);
    return true;
  }
  void Consume(uint32_t c, uint32_t f, uint32_t t) {
    ModelInterval& s = state_;
    s.Narrow(c, f, t);
    uint32_t n = 0;
    while (((s.high ^ s.low) & 0x8000) == 0) {
      s.low = (s.low & 0x7FFF) << 1;
      s.high = ((s.high & 0x7FFF) << 1) | 1;
      ++n;
    }
    // Once the top bit settles, the pending bits behind it are settled too. One settled bit with
    // two pending moves the position by three.
    if (n > 0) {
      n += s.underflow;
      s.underflow = 0;
    }
    // These steps leave p_ where it is, because the top bit is still open; they only widen the gap
    // that Target skips.
    while ((s.low & 0x4000) && !(s.high & 0x4000)) {
      s.low = (s.low & 0x3FFF) << 1;
      s.high = ((s.high & 0x3FFF) << 1) | 0x8001;
      ++s.underflow;
    }
    p_ += n;
  }

  const Bytes& data_;
  uint64_t p_ = 0;
  ModelInterval state_;
  Status status_ = Status::kOk;
  bool windowPastEnd_ = false;
  ModelHistogram histograms_[u3d::kStaticBase + 1];
};

// One call of a script, played on both coders.
struct Call {
  // The order matters: Script draws plain kinds as 0 to 2 and compressed ones as 3 to 5, and
  // ExpectReadersAgree tests for kC8 or above.
  enum Kind { kU8, kU16, kU32, kC8, kC16, kC32 } kind;
  uint32_t context;
  uint32_t value;
};

// Meaningful for the compressed kinds only; kU8 and kU16 would also give 32.
int WidthOf(Call::Kind kind) { return kind == Call::kC8 ? 8 : kind == Call::kC16 ? 16 : 32; }

// Contexts of every kind, most calls in a few dynamic contexts whose
// favourite value shifts now and then (so the likeliest symbol changes
// hands), with rare values that escape and long runs that halve.
std::vector<Call> Script(std::mt19937& rng, size_t length) {
  std::vector<Call> calls;
  uint32_t favourite = rng() % 4;
  for (size_t i = 0; i < length; ++i) {
    if (rng() % 500 == 0) favourite = rng() % 6;
    const uint32_t pick = rng() % 100;
    const uint32_t raw = rng();
    Call call{Call::kC32, 0, 0};
    if (pick < 5) {
      call.kind = static_cast<Call::Kind>(rng() % 3);
      call.value = raw;
    } else if (pick < 55) {
      call.kind = static_cast<Call::Kind>(3 + rng() % 3);
      call.context = 1 + rng() % 3;
      call.value = rng() % 8 ? favourite : rng() % 7;
    } else if (pick < 75) {
      call.context = 0x400;  // dynamic, wide values
      call.value = rng() % 4 ? rng() % 40 : rng() % 3000;
    } else if (pick < 90) {
      // Small alphabets are drawn two times in three, the rest reach up to 16382 values. With n =
      // 1 the value is always 0 and the interval does not change.
      const uint32_t n = 1 + (rng() % 3 ? rng() % 20 : rng() % 16382);
      call.context = u3d::kStaticBase + n;
      call.value = rng() % n;
    } else if (pick < 97) {
      call.context = rng() % 2 ? 0 : u3d::kUncompressedLimit + rng() % 10;
      call.value = raw;
    } else {
      call.context = 5;
      call.value = rng() % 2 ? 0xFFFE : raw;  // never counted, or escaped
    }
    // Write narrows the value to the call's width, while the model picks its symbol from all 32
    // bits. Without the masks the two would code different values.
    if (call.kind == Call::kC8 || call.kind == Call::kU8) call.value &= 0xFF;
    if (call.kind == Call::kC16 || call.kind == Call::kU16) call.value &= 0xFFFF;
    calls.push_back(call);
  }
  return calls;
}

// Makes the writer call that `c` describes.
void Write(u3d::U3DBitWriter& writer, const Call& c) {
  switch (c.kind) {
    case Call::kU8: writer.WriteU8(static_cast<uint8_t>(c.value)); break;
    case Call::kU16: writer.WriteU16(static_cast<uint16_t>(c.value)); break;
    case Call::kU32: writer.WriteU32(c.value); break;
    case Call::kC8: writer.WriteCompressedU8(c.context, static_cast<uint8_t>(c.value)); break;
    case Call::kC16: writer.WriteCompressedU16(c.context, static_cast<uint16_t>(c.value)); break;
    case Call::kC32: writer.WriteCompressedU32(c.context, c.value); break;
  }
}

TEST(U3DBitCoderModelTest, WriterMatchesTheModelBitForBit) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // In the long scripts contexts 1 to 3 get about 10000 calls each, more than the 0x1FFF
    // additions that bring on a halving.
    const std::vector<Call> calls = Script(rng, seed <= 3 ? 60000 : 300 + rng() % 3000);
    u3d::U3DBitWriter writer;
    ModelWriter model;
    for (const Call& c : calls) {
      Write(writer, c);
      switch (c.kind) {
        case Call::kU8: model.U8(c.value); break;
        case Call::kU16: model.U16(c.value); break;
        case Call::kU32: model.U32(c.value); break;
        default: model.Compressed(c.context, c.value, WidthOf(c.kind)); break;
      }
    }
    ASSERT_TRUE(writer.Ok());
    ASSERT_EQ(writer.Finish(), model.Finish());
  }
}

// Damages a stream one of four ways: 0 leaves it as written, 1 cuts it
// anywhere, 2 flips a few bits, 3 puts noise of any length in its place.
void Damage(uint32_t how, std::mt19937& rng, Bytes* data) {
  switch (how) {
    // The added 1 lets the full length be drawn and keeps the modulus from being zero on empty
    // data.
    case 1: data->resize(rng() % (data->size() + 1)); break;
    case 2:
      for (int i = 0; i < 3 && !data->empty(); ++i) (*data)[rng() % data->size()] ^= uint8_t(1u << (rng() % 8));
      break;
    case 3:
      data->resize(rng() % 64);
      for (uint8_t& b : *data) b = static_cast<uint8_t>(rng());
      break;
    default: break;
  }
}

// Plays `calls` as reads on both readers and compares every value and the
// final state.
void ExpectReadersAgree(const Bytes& data, const std::vector<Call>& calls) {
  u3d::U3DBitReader reader(data.data(), data.size());
  ModelReader model(data);
  // The loop goes on after a failure, so it also checks that every later read returns 0 and leaves
  // the status as it was.
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    uint32_t got = 0, want = 0;
    switch (c.kind) {
      case Call::kU8: got = reader.ReadU8(); want = model.U8(); break;
      case Call::kU16: got = reader.ReadU16(); want = model.U16(); break;
      case Call::kU32: got = reader.ReadU32(); want = model.U32(); break;
      case Call::kC8: got = reader.ReadCompressedU8(c.context); break;
      case Call::kC16: got = reader.ReadCompressedU16(c.context); break;
      case Call::kC32: got = reader.ReadCompressedU32(c.context); break;
    }
    if (c.kind >= Call::kC8) {
      want = model.Compressed(c.context, WidthOf(c.kind));
      // A context shared by several widths may hold values too wide for this call: 300 counted by
      // a 32-bit read comes back as 44 from an 8-bit one. Width 32 is left out because shifting by
      // 32 is undefined.
      if (WidthOf(c.kind) < 32) want &= (1u << WidthOf(c.kind)) - 1;  // the call's width
    }
    ASSERT_EQ(got, want) << "call " << i;
    ASSERT_EQ(reader.GetStatus(), model.GetStatus()) << "call " << i;
  }
  EXPECT_EQ(reader.WindowPastEnd(), model.WindowPastEnd());
  EXPECT_EQ(reader.BitsConsumed(), model.BitsConsumed());
  // Position leaves out the pending bits, unlike BitsConsumed.
  EXPECT_EQ(reader.AtEnd(), model.Position() >= 8 * data.size());
}

TEST(U3DBitCoderModelTest, ReaderMatchesTheModelOnGoodAndDamagedData) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::vector<Call> calls = Script(rng, seed <= 3 ? 40000 : 50 + rng() % 600);
    u3d::U3DBitWriter writer;
    for (const Call& c : calls) Write(writer, c);
    Bytes data = writer.Finish();
    Damage(seed % 4, rng, &data);
    // A failed ASSERT leaves only the helper, so the remaining seeds still run.
    ExpectReadersAgree(data, calls);
  }
}

// Runs of values of one context read at once equal the same values read one
// by one: values, the count read before a failure, the failure and the
// position, on good and damaged data. The runs cross halvings, change their
// likeliest value, escape, and include the contexts that are not adaptive;
// runs of plain words are also read as such.
TEST(U3DBitCoderModelTest, RunsReadAsSingleValues) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    struct Run {
      uint32_t context;
      std::vector<uint32_t> values;
    };
    std::vector<Run> runs;
    uint32_t favourite = 1 + rng() % 4;
    const size_t count = seed <= 2 ? 3000 : 20 + rng() % 200;
    for (size_t r = 0; r < count; ++r) {
      Run run;
      const uint32_t pick = rng() % 10;
      run.context = pick < 7 ? 1 + rng() % 3 : pick == 7 ? u3d::kStaticBase + 1 + rng() % 50 : pick == 8 ? 0 : 9;
      if (rng() % 20 == 0) favourite = rng() % 5;
      // One run in eight may be thousands of values long; the others have 0 to 11, so empty runs
      // occur too.
      const size_t length = rng() % 8 ? rng() % 12 : rng() % 3000;
      for (size_t i = 0; i < length; ++i) {
        uint32_t v = rng() % 16 ? favourite : rng() % 64 ? rng() % 9 : rng();
        // The favourite can be as large as the alphabet of a small static context, and a static
        // value has to stay below it.
        if (u3d::IsStaticContext(run.context)) v %= run.context - u3d::kStaticBase;
        run.values.push_back(v);
      }
      runs.push_back(run);
    }
    u3d::U3DBitWriter writer;
    for (const Run& run : runs) {
      for (uint32_t v : run.values) writer.WriteCompressedU32(run.context, v);
    }
    // A known byte after the last run, read at the end to show that both readers stopped at the
    // same place.
    writer.WriteU8(0x5A);
    Bytes data = writer.Finish();
    Damage(seed % 4, rng, &data);
    u3d::U3DBitReader together(data.data(), data.size());
    u3d::U3DBitReader single(data.data(), data.size());
    for (size_t r = 0; r < runs.size(); ++r) {
      const Run& run = runs[r];
      // The filler 7 exposes slots the bulk read leaves untouched: after a failure the single
      // reads give 0, so the bulk read must store zeros there as well.
      std::vector<uint32_t> got(run.values.size(), 7), want(run.values.size());
      size_t wantRead = run.values.size();
      for (size_t i = 0; i < want.size(); ++i) {
        want[i] = single.ReadCompressedU32(run.context);
        // Only the first failure sets the count. A run that starts on a failed reader expects 0
        // values read.
        if (!single.Ok() && wantRead == run.values.size()) wantRead = i;
      }
      // Every other run of plain words is read as words (ReadU32s), which
      // a plain context's values are.
      const bool words = run.context == 0 && r % 2 == 1;
      const size_t read = words ? together.ReadU32s(got.data(), got.size())
                                : together.ReadCompressedU32s(run.context, got.data(), got.size());
      ASSERT_EQ(got, want) << "run " << r;
      ASSERT_EQ(read, wantRead) << "run " << r;
      ASSERT_EQ(together.GetStatus(), single.GetStatus()) << "run " << r;
      ASSERT_EQ(together.BitsConsumed(), single.BitsConsumed()) << "run " << r;
      ASSERT_EQ(together.WindowPastEnd(), single.WindowPastEnd()) << "run " << r;
    }
    EXPECT_EQ(together.ReadU8(), single.ReadU8());
    EXPECT_EQ(together.GetStatus(), single.GetStatus());
  }
}

// A float array read at once equals the same floats read one by one:
// values, failure and position, on whole and odd bit positions, in and out
// of the coder's initial state, and cut short.
TEST(U3DBitCoderModelTest, FloatArraysReadAsSingleFloats) {
  struct ArrayCase {
    const char* name;
    uint32_t lead;  // 0: none; 1: a value of a 2-value static context (one bit, initial state again); 2: dynamic
    size_t floats;
    size_t cut;  // bytes taken off the end
  };
  const std::vector<ArrayCase> cases = {
      {"plain, whole bytes", 0, 40, 0},        {"after one coded bit", 1, 40, 0},
      {"inside the coder", 2, 40, 0},          {"cut inside the array", 0, 40, 70},
      {"odd position, cut", 1, 40, 70},        {"coder, cut", 2, 40, 70},
      {"empty array", 0, 0, 0},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    u3d::U3DBitWriter writer;
    if (c.lead == 1) writer.WriteCompressedU32(0x402, 1);
    if (c.lead == 2) writer.WriteCompressedU32(7, 3);
    std::vector<float> floats(c.floats);
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = 0.37f * float(i) - 3.0f;
    for (float f : floats) writer.WriteF32(f);
    writer.WriteU8(0xC3);
    Bytes data = writer.Finish();
    // The plain case holds 40 * 4 + 1 = 161 bytes, so taking off 70 leaves 22 whole floats and
    // three bytes of the next.
    data.resize(data.size() - c.cut);
    u3d::U3DBitReader whole(data.data(), data.size());
    u3d::U3DBitReader single(data.data(), data.size());
    // Both readers must take the leading value first, to bring position, interval and histogram to
    // where the floats begin.
    for (u3d::U3DBitReader* r : {&whole, &single}) {
      if (c.lead == 1) r->ReadCompressedU32(0x402);
      if (c.lead == 2) r->ReadCompressedU32(7);
    }
    std::vector<float> got(c.floats, 1.0f), want(c.floats, 1.0f);
    whole.ReadF32Array(got.data(), got.size());
    for (float& f : want) f = single.ReadF32();
    // Floats are compared by their bits, since a NaN differs from itself and 0.0 equals -0.0.
    auto bitsOf = [](const std::vector<float>& floats) {
      std::vector<uint32_t> bits(floats.size());
      for (size_t i = 0; i < floats.size(); ++i) std::memcpy(&bits[i], &floats[i], sizeof(float));
      return bits;
    };
    EXPECT_EQ(bitsOf(got), bitsOf(want));
    EXPECT_EQ(whole.GetStatus(), single.GetStatus());
    EXPECT_EQ(whole.BitsConsumed(), single.BitsConsumed());
    // The byte behind the array shows whether both readers can carry on from the same state, or
    // stay failed alike.
    EXPECT_EQ(whole.ReadU8(), single.ReadU8());
    EXPECT_EQ(whole.GetStatus(), single.GetStatus());
    if (c.cut == 0) {
      EXPECT_EQ(bitsOf(got), bitsOf(floats));
    }
  }
}

}  // namespace
