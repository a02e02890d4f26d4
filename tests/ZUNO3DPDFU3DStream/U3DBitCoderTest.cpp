#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "U3DBitReader.h"
#include "U3DBitWriter.h"
#include "U3DCoderInterval.h"

namespace {

using u3d::U3DBitReader;
using u3d::U3DBitWriter;
using Bytes = std::vector<uint8_t>;

struct VectorCase {
  const char* name;
  std::function<void(U3DBitWriter&)> write;
  Bytes expected;
};

// Reference vectors: a fresh writer per row, the calls, then the end of block.
TEST(U3DBitWriterTest, KnownVectors) {
  const std::vector<VectorCase> cases = {
      {"plain values, no flush", [](U3DBitWriter& w) { w.WriteU32(1); w.WriteString("ab"); },
       {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x61, 0x62}},
      {"static 2 of 3", [](U3DBitWriter& w) { w.WriteCompressedU32(0x403, 2); },
       {0x55, 0x55, 0x00, 0x00, 0x00}},
      {"static 0 of 3", [](U3DBitWriter& w) { w.WriteCompressedU32(0x403, 0); },
       {0x00, 0x00, 0x00, 0x00, 0x00}},
      {"escape in a new context", [](U3DBitWriter& w) { w.WriteCompressedU32(1, 0); },
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"escape then known symbol",
       [](U3DBitWriter& w) { w.WriteCompressedU32(1, 0); w.WriteCompressedU32(1, 0); },
       {0x00, 0x00, 0x00, 0x00, 0x55, 0x55, 0x00, 0x00, 0x00}},
      {"escape of 5 then 5",
       [](U3DBitWriter& w) { w.WriteCompressedU32(1, 5); w.WriteCompressedU32(1, 5); },
       {0x05, 0x00, 0x00, 0x00, 0x55, 0x55, 0x00, 0x00, 0x00}},
      {"escapes of two widths",
       [](U3DBitWriter& w) { w.WriteCompressedU8(20, 3); w.WriteCompressedU32(21, 97); },
       {0x03, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"byte after a compressed value",
       [](U3DBitWriter& w) { w.WriteCompressedU32(0x402, 1); w.WriteU8(0xA5); },
       {0x4B, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"context too large to code",
       [](U3DBitWriter& w) { w.WriteCompressedU32(0x400 + 20000, 12345); },
       {0x39, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"mixed static, dynamic and plain",
       [](U3DBitWriter& w) {
         w.WriteCompressedU32(1, 0);
         for (uint32_t k = 0; k < 3; ++k) {
           w.WriteCompressedU32(0x403, k);
           w.WriteCompressedU32(0x401, 0);
         }
         w.WriteU32(0);
       },
       {0x00, 0x00, 0x00, 0x00, 0xF4, 0xE6, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const VectorCase& c : cases) {
    U3DBitWriter writer;
    c.write(writer);
    EXPECT_TRUE(writer.Ok()) << c.name;
    EXPECT_EQ(writer.Finish(), c.expected) << c.name;
  }
}

TEST(U3DBitWriterTest, NoCompressionProfileWritesPlainValues) {
  U3DBitWriter writer(/*noCompression=*/true);
  writer.WriteCompressedU32(0x403, 2);
  writer.WriteCompressedU16(1, 0x1234);
  writer.WriteCompressedU8(7, 0xAB);
  EXPECT_EQ(writer.Finish(), (Bytes{0x02, 0x00, 0x00, 0x00, 0x34, 0x12, 0xAB}));
}

TEST(U3DBitWriterTest, BrokenPreconditionsMarkTheWriterFailed) {
  U3DBitWriter staticOverflow;
  staticOverflow.WriteCompressedU32(0x403, 3);
  EXPECT_FALSE(staticOverflow.Ok());

  U3DBitWriter longText;
  longText.WriteString(std::string(0x10000, 'x'));
  EXPECT_FALSE(longText.Ok());
}

// One value of a random mix, written and read through the same kind of call.
enum class Kind { kU8, kU16, kU32, kU64, kF32, kString, kC8, kC16, kC32 };
struct Item {
  Kind kind;
  uint32_t context;
  uint64_t value;
  std::string text;
};

void WriteItem(U3DBitWriter& w, const Item& item) {
  switch (item.kind) {
    case Kind::kU8: w.WriteU8(static_cast<uint8_t>(item.value)); break;
    case Kind::kU16: w.WriteU16(static_cast<uint16_t>(item.value)); break;
    case Kind::kU32: w.WriteU32(static_cast<uint32_t>(item.value)); break;
    case Kind::kU64: w.WriteU64(item.value); break;
    case Kind::kF32: w.WriteU32(static_cast<uint32_t>(item.value)); break;
    case Kind::kString: w.WriteString(item.text); break;
    case Kind::kC8: w.WriteCompressedU8(item.context, static_cast<uint8_t>(item.value)); break;
    case Kind::kC16: w.WriteCompressedU16(item.context, static_cast<uint16_t>(item.value)); break;
    case Kind::kC32: w.WriteCompressedU32(item.context, static_cast<uint32_t>(item.value)); break;
  }
}

void ExpectItem(U3DBitReader& r, const Item& item, size_t index) {
  switch (item.kind) {
    case Kind::kU8: EXPECT_EQ(r.ReadU8(), item.value) << index; break;
    case Kind::kU16: EXPECT_EQ(r.ReadU16(), item.value) << index; break;
    case Kind::kU32: EXPECT_EQ(r.ReadU32(), item.value) << index; break;
    case Kind::kU64: EXPECT_EQ(r.ReadU64(), item.value) << index; break;
    case Kind::kF32: {
      const float f = r.ReadF32();
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      EXPECT_EQ(bits, item.value) << index;
      break;
    }
    case Kind::kString: EXPECT_EQ(r.ReadString(), item.text) << index; break;
    case Kind::kC8: EXPECT_EQ(r.ReadCompressedU8(item.context), item.value) << index; break;
    case Kind::kC16: EXPECT_EQ(r.ReadCompressedU16(item.context), item.value) << index; break;
    case Kind::kC32: EXPECT_EQ(r.ReadCompressedU32(item.context), item.value) << index; break;
  }
}

// Draws a context of every kind and a value that fits it. Dynamic contexts
// get a few frequent values (mostly coded) and rare large ones (escapes).
Item RandomItem(std::mt19937& rng) {
  std::uniform_int_distribution<int> kindPick(0, 8);
  Item item{static_cast<Kind>(kindPick(rng)), 0, 0, {}};
  const uint64_t raw = (static_cast<uint64_t>(rng()) << 32) | rng();
  switch (item.kind) {
    case Kind::kU8: item.value = raw & 0xFF; return item;
    case Kind::kU16: item.value = raw & 0xFFFF; return item;
    case Kind::kU32: case Kind::kF32: item.value = raw & 0xFFFFFFFF; return item;
    case Kind::kU64: item.value = raw; return item;
    case Kind::kString: item.text = std::string(rng() % 6, static_cast<char>('a' + rng() % 26)); return item;
    default: break;
  }
  const uint64_t widthMask = item.kind == Kind::kC8 ? 0xFF : item.kind == Kind::kC16 ? 0xFFFF : 0xFFFFFFFF;
  switch (rng() % 4) {
    case 0: {  // static
      const uint32_t n = 1 + rng() % (u3d::kUncompressedLimit - u3d::kStaticBase - 1);
      item.context = u3d::kStaticBase + n;
      item.value = (rng() % n) & widthMask;
      if (item.value >= n) item.value = 0;
      return item;
    }
    case 1:  // uncompressed by context number
      item.context = (rng() % 2) ? 0 : u3d::kUncompressedLimit + rng() % 100;
      item.value = raw & widthMask;
      return item;
    default:  // dynamic
      item.context = 1 + rng() % 8;
      item.value = (rng() % 16 == 0) ? (raw & widthMask) : (rng() % 12);
      return item;
  }
}

TEST(U3DBitCoderRoundTripTest, RandomMixesOfEveryKind) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    std::vector<Item> items(200 + rng() % 2000);
    for (Item& item : items) item = RandomItem(rng);
    U3DBitWriter writer;
    for (const Item& item : items) WriteItem(writer, item);
    ASSERT_TRUE(writer.Ok());
    const Bytes bytes = writer.Finish();
    U3DBitReader reader(bytes.data(), bytes.size());
    for (size_t i = 0; i < items.size(); ++i) ExpectItem(reader, items[i], i);
    EXPECT_TRUE(reader.Ok()) << "seed " << seed;
    EXPECT_FALSE(reader.WindowPastEnd()) << "seed " << seed;  // the flush covers every window
  }
}

// Long runs in a few contexts: thousands of renormalisations and, with more
// than 0x1FFF additions, repeated halving of the histograms; values near
// the top of the counted range and the full static range are included.
TEST(U3DBitCoderRoundTripTest, LongRunsRescaleHistograms) {
  struct RunCase {
    const char* name;
    uint32_t context;
    uint32_t distinct;  // values drawn from 0 .. distinct-1, skewed
    uint32_t length;
  };
  const std::vector<RunCase> cases = {
      {"one shading id", 1, 1, 100000},
      {"two ids, skewed", 1, 2, 50000},
      {"41 symbols", 5, 41, 60000},
      {"wide dynamic values", 0x400, 3000, 40000},
      {"largest static context", u3d::kUncompressedLimit - 1, 16382, 30000},
      {"two-value static", 0x402, 2, 50000},
  };
  for (const RunCase& c : cases) {
    std::mt19937 rng(c.context * 7919 + c.distinct);
    std::geometric_distribution<uint32_t> skew(c.distinct > 100 ? 0.002 : 0.3);
    std::vector<uint32_t> values(c.length);
    for (uint32_t& v : values) v = skew(rng) % c.distinct;
    if (u3d::IsDynamicContext(c.context)) values[c.length / 2] = 0xFFFE;  // never counted
    U3DBitWriter writer;
    for (uint32_t i = 0; i < c.length; ++i) {
      writer.WriteCompressedU32(c.context, values[i]);
      if (i % 1000 == 999) writer.WriteU8(static_cast<uint8_t>(i));
    }
    const Bytes bytes = writer.Finish();
    U3DBitReader reader(bytes.data(), bytes.size());
    size_t mismatches = 0;
    for (uint32_t i = 0; i < c.length; ++i) {
      if (reader.ReadCompressedU32(c.context) != values[i]) ++mismatches;
      if (i % 1000 == 999 && reader.ReadU8() != static_cast<uint8_t>(i)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << c.name;
    EXPECT_TRUE(reader.Ok()) << c.name;
  }
}

TEST(U3DBitCoderRoundTripTest, NoCompressionProfile) {
  U3DBitWriter writer(true);
  writer.WriteCompressedU32(1, 70000);
  writer.WriteCompressedU16(0x405, 3);
  writer.WriteCompressedU8(2, 9);
  const Bytes bytes = writer.Finish();
  U3DBitReader reader(bytes.data(), bytes.size(), true);
  EXPECT_EQ(reader.ReadCompressedU32(1), 70000u);
  EXPECT_EQ(reader.ReadCompressedU16(0x405), 3u);
  EXPECT_EQ(reader.ReadCompressedU8(2), 9u);
  EXPECT_TRUE(reader.Ok());
  EXPECT_TRUE(reader.AtEnd());
}

TEST(U3DBitReaderTest, DamagedInputIsReported) {
  struct DamageCase {
    const char* name;
    Bytes data;
    std::function<void(U3DBitReader&)> read;
    U3DBitReader::Status expected;
  };
  const std::vector<DamageCase> cases = {
      {"U32 past the end", {1, 2, 3}, [](U3DBitReader& r) { r.ReadU32(); },
       U3DBitReader::Status::kTruncated},
      {"string longer than the data", {5, 0, 'a', 'b'}, [](U3DBitReader& r) { r.ReadString(); },
       U3DBitReader::Status::kTruncated},
      {"escape without its raw value", {}, [](U3DBitReader& r) { r.ReadCompressedU32(1); },
       U3DBitReader::Status::kTruncated},
      {"whole reads fit", {1, 0, 0, 0}, [](U3DBitReader& r) { r.ReadU32(); },
       U3DBitReader::Status::kOk},
  };
  for (const DamageCase& c : cases) {
    U3DBitReader reader(c.data.data(), c.data.size());
    c.read(reader);
    EXPECT_EQ(reader.GetStatus(), c.expected) << c.name;
  }
}

TEST(U3DBitReaderTest, ABlockThatLostItsLastBytesIsNoticed) {
  U3DBitWriter writer;
  for (uint32_t i = 0; i < 50; ++i) writer.WriteCompressedU32(0x403, i % 3);
  Bytes bytes = writer.Finish();
  bytes.resize(bytes.size() - 4);
  U3DBitReader reader(bytes.data(), bytes.size());
  for (uint32_t i = 0; i < 50; ++i) reader.ReadCompressedU32(0x403);
  EXPECT_TRUE(reader.WindowPastEnd());
  EXPECT_GE(reader.BitsConsumed(), 50u);
}

// The byte a decoder finds, worked out without a division, equals the
// quotient for every interval size a byte is decoded from. Its estimate only
// grows with the offset, so right answers on both sides of every place where
// the quotient steps up mean right answers throughout.
TEST(U3DCoderIntervalTest, ByteTargetEqualsTheQuotientForEveryRange) {
  uint64_t wrong = 0;
  for (uint32_t range = 0x4001; range <= 0x10000; ++range) {
    for (uint32_t step = 0; step < 256; ++step) {
      // The least offset whose quotient is `step` (256 * offset + 255 reaches
      // step * range), and the one before it.
      const uint32_t first = step * range / 256;
      for (uint32_t offset : {first, first == 0 ? 0 : first - 1}) {
        const uint32_t want = (256 * offset + 255) / range;
        uint32_t below = 0, upTo = 0;
        const uint32_t got = u3d::U3DByteTarget(offset, range, &below, &upTo);
        if (got != want || below != range * want || upTo != range * (want + 1)) {
          if (++wrong <= 5) ADD_FAILURE() << "range " << range << " offset " << offset << ": " << got << ", not " << want;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The steps that renormalise a byte's interval, counted at once, are as many
// as the coder's rules take one at a time, for every low end and every width
// a byte leaves (0x40 to 0x101).
TEST(U3DCoderIntervalTest, RenormalisingStepsCountTheRulesSteps) {
  auto oneByOne = [](uint32_t low, uint32_t high) {
    int steps = 0;
    for (;; ++steps) {
      if (((low ^ high) & 0x8000) == 0) {  // top bits settled
        low = (low << 1) & 0xFFFF;
        high = ((high << 1) & 0xFFFF) | 1;
      } else if ((low & 0x4000) != 0 && (high & 0x4000) == 0) {  // underflow
        low = (low << 1) & 0x7FFF;
        high = 0x8000 | ((high << 1) & 0x7FFF) | 1;
      } else {
        return steps;
      }
    }
  };
  uint64_t wrong = 0;
  for (uint32_t range = 0x40; range <= 0x101; ++range) {
    for (uint32_t low = 0; low + range - 1 <= 0xFFFF; ++low) {
      const int want = oneByOne(low, low + range - 1);
      const int got = u3d::U3DRenormalisingSteps(low, range);
      if (got != want && ++wrong <= 5) ADD_FAILURE() << "low " << low << " width " << range << ": " << got << ", not " << want;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// A plain word read from any state the coder reaches equals its four bytes
// read one by one: value and failure, and while they are read whole, the
// position and whether a window passed the end. Noise read through a few
// adaptive and static values reaches states a writer seldom leaves, among
// them the initial one coming back in the middle of a word.
TEST(U3DBitReaderTest, AWordReadsAsItsFourBytes) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    Bytes data(8 + rng() % 40);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    std::vector<uint32_t> lead(rng() % 20);
    for (uint32_t& context : lead) context = rng() % 2 ? u3d::kStaticBase + 1 + rng() % 40 : 1 + rng() % 3;
    U3DBitReader words(data.data(), data.size());
    U3DBitReader bytes(data.data(), data.size());
    for (uint32_t context : lead) {
      words.ReadCompressedU32(context);
      bytes.ReadCompressedU32(context);
    }
    for (int w = 0; w < 16; ++w) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", word " + std::to_string(w));
      const uint32_t got = words.ReadU32();
      uint32_t want = 0;
      for (int i = 0; i < 4; ++i) want |= uint32_t(bytes.ReadU8()) << (8 * i);
      ASSERT_EQ(got, bytes.Ok() ? want : 0u);
      ASSERT_EQ(words.GetStatus(), bytes.GetStatus());
      if (!bytes.Ok()) break;
      ASSERT_EQ(words.BitsConsumed(), bytes.BitsConsumed());
      ASSERT_EQ(words.WindowPastEnd(), bytes.WindowPastEnd());
    }
  }
}

TEST(U3DBitReaderTest, ErrorsAreSticky) {
  const Bytes data = {1};
  U3DBitReader reader(data.data(), data.size());
  EXPECT_EQ(reader.ReadU16(), 0u);
  EXPECT_EQ(reader.ReadU8(), 0u);
  EXPECT_FALSE(reader.Ok());
}

}  // namespace
