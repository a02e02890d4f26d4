/*
 * Tests the helpers that find and unpack the model inside a 3D PDF, without a document around
 * them. Locate puts bytes into a scratch file and asks for the four offsets, RunInflate unpacks a
 * zlib stream into a block and copies the result out, and the capacity check is called directly.
 * Inputs come from pdflayout and are then damaged in one chosen way. Outputs start from
 * recognisable presets, which shows whether a refused call wrote to them. The last tests measure
 * memory use and make allocations fail.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "PdfLayout.h"
#include "ScratchFile.h"
#include "ZUNO3DPDFReadUtils.h"
#include "ZUNODefaultTxtBuffer.h"
#include "ZUNOMemoryManager.h"

namespace {

struct Offsets {
  uint32_t result = 0;
  unsigned int object1 = 1, streamEnd = 2, view = 3, background = 4;  // presets that must survive a failure
};

Offsets Locate(const std::string& bytes, unsigned int from = ZUNO3DPDFReadUtils::kLengthOffset) {
  // The scratch file is declared before the buffer that reads it, so it is destroyed after the
  // buffer.
  ScratchFile file(bytes, ".pdf");
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  buffer.SetOffsetExplicit(from);
  Offsets out;
  out.result = ZUNO3DPDFReadUtils::GetU3dBufferOffset(&buffer, out.object1, out.streamEnd, out.view, out.background);
  return out;
}

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  // Text that is not found comes back unchanged. A damage case whose pattern no longer matches
  // thus passes an intact file, and its expected failure does not come.
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

TEST(ZUNO3DPDFReadUtils, ANullBufferReadsNothing) {
  unsigned int a = 1, b = 2, c = 3, d = 4;
  EXPECT_EQ(ZUNO3DPDFReadUtils::GetU3dBufferOffset(nullptr, a, b, c, d), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(a + b + c + d, 10u);
}

TEST(ZUNO3DPDFReadUtils, EntriesAreReadWithTheirLeadingZeros) {
  std::vector<uint32_t> entries;
  pdflayout::Pieces pieces;
  pieces.lengthField = 10;
  pieces.data = pdflayout::Deflate("0123456789");
  pieces.object9 = pdflayout::FixedView();
  pieces.object11 = pdflayout::Background(0, 0, 0);
  pieces.object18 = pdflayout::PerspectiveProjection();
  pieces.object19 = pdflayout::Dates();
  const std::string file = pdflayout::Assemble(pieces, &entries);
  const Offsets found = Locate(file);
  EXPECT_EQ(found.result, ZUNO_SUCCESS);
  // The table holds 0000000016. It has to be read as decimal; a parser that takes a leading zero
  // as a sign of octal would give 14.
  EXPECT_EQ(found.object1, 16u);
  // The stream ends where its closing text begins, and that text takes the 19 bytes before object
  // 2.
  EXPECT_EQ(found.streamEnd, entries[2] - 19);
  EXPECT_EQ(found.view, entries[9]);
  EXPECT_EQ(found.background, entries[11]);
  EXPECT_EQ(file.compare(found.streamEnd, 9, "endstream"), 0);
}

// Tables and trailers that do not lead to the model: each one is refused and
// the outputs keep their presets.
TEST(ZUNO3DPDFReadUtils, OffsetsThatDoNotFitTheFileAreRefused) {
  const std::string good = pdflayout::SimpleFile(pdflayout::SampleModel(400));
  // The "0 24" is part of the pattern because "startxref" also ends in "xref" and a line break.
  const size_t table = good.find("xref\r\n0 24");
  ASSERT_NE(table, std::string::npos);
  // The table heading is 12 bytes long, and entries 0 and 1 take 20 bytes each, so the ten digits
  // of entry 2 begin 52 bytes in.
  const std::string entry2 = good.substr(table + 12 + 40, 10);
  const std::string startxref = std::to_string(table);
  // Object 2 gives the end of the stream after 19 is subtracted, which explains three of the
  // values. With 18 the unsigned difference would wrap around; 35 gives 16, the start of object 1
  // itself; 300 gives 281, which is inside the compressed data, where no "endstream" stands. The
  // long numbers 9999999999 and 99999999999999 do not fit into 32 bits, while 999999999 does but
  // lies beyond the file.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no startxref", ReplaceFirst(good, "startxref\r\n", "startxreF\r\n")},
      {"startxref at the very end", good.substr(0, good.find("startxref\r\n") + 11)},
      {"startxref past the end", ReplaceFirst(good, "startxref\r\n" + startxref, "startxref\r\n999999999")},
      {"startxref overflows", ReplaceFirst(good, "startxref\r\n" + startxref, "startxref\r\n99999999999999")},
      {"startxref not at xref", ReplaceFirst(good, "startxref\r\n" + startxref, "startxref\r\n100")},
      {"startxref unreadable", ReplaceFirst(good, "startxref\r\n" + startxref, "startxref\r\nabc")},
      {"entry past the end", ReplaceFirst(good, entry2 + " 00000 n", "9999999999 00000 n")},
      {"entry unreadable", ReplaceFirst(good, entry2 + " 00000 n", "x000004136 00000 n")},
      {"entry 2 below 19", ReplaceFirst(good, entry2 + " 00000 n", "0000000018 00000 n")},
      {"entry 2 before object 1", ReplaceFirst(good, entry2 + " 00000 n", "0000000035 00000 n")},
      {"entry 2 not after the data", ReplaceFirst(good, entry2 + " 00000 n", "0000000300 00000 n")},
      {"table cut short", good.substr(0, table + 12 + 20 * 5)},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    const Offsets found = Locate(c.bytes);
    EXPECT_EQ(found.result, ZUNO_FAILURE) << c.name;
    EXPECT_EQ(found.object1 + found.streamEnd + found.view + found.background, 10u) << c.name;
  }
}

TEST(ZUNO3DPDFReadUtils, TheCapacityMustFitTheCompressedSize) {
  // For 200000 compressed bytes the limit is 64 * 200000 = 12800000, and one more is refused. For
  // 10 bytes the product is just 640, so the floor of 8388608 applies. For 40000000 the product is
  // 2560000000, more than a signed int can hold, and the largest int must still be accepted. The
  // smallest int is written as a subtraction because 2147483648 is not an int literal.
  struct Case {
    int length;
    unsigned int compressed;
    bool accepted;
  } cases[] = {
      {0, 8, true},           {10000, 4000, true},   {-1, 4000, false},       {-2147483647 - 1, 10, false},
      // At most 64 times the compressed size, never less than 8 MiB, never
      // more than the writer's largest stream.
      {8 << 20, 10, true},    {(8 << 20) + 1, 10, false}, {64 * 200000, 200000, true},
      {64 * 200000 + 1, 200000, false}, {64 << 20, 200000, false}, {2000000000, 100, false},
      {2147483647, 40000000, true},     {1024, 0, true},           {(8 << 20) + 1, 0, false},
  };
  for (const Case& c : cases) {
    // A refused length must leave this preset alone.
    unsigned int capacity = 77;
    const ZUNOResult result = ZUNO3DPDFReadUtils::CheckInflatedCapacity(c.length, c.compressed, capacity);
    EXPECT_EQ(result.IsSuccess(), c.accepted) << c.length << " from " << c.compressed;
    EXPECT_EQ(capacity, c.accepted ? static_cast<unsigned int>(c.length) : 77u) << c.length;
  }
}

struct InflateOutcome {
  uint32_t result;
  unsigned int length;
  std::string bytes;
};

InflateOutcome RunInflate(const std::string& compressed, unsigned int capacity) {
  ZUNOScopedBlock output;
  // The preset shows whether Inflate set the length at all. If it did not, no bytes are copied,
  // since 12345 says nothing about the size of the block. A model used here must therefore not be
  // 12345 bytes long.
  unsigned int length = 12345;
  InflateOutcome out;
  out.result = ZUNO3DPDFReadUtils::Inflate(reinterpret_cast<const unsigned char*>(compressed.data()),
                                           static_cast<unsigned int>(compressed.size()), output, length, capacity);
  out.length = length;
  // The block is released when this function returns, so its content is copied into the outcome
  // first.
  if (output.Get() != nullptr && length != 12345) out.bytes.assign(output.As<char>(), length);
  return out;
}

TEST(ZUNO3DPDFReadUtils, InflateProducesExactlyTheStreamOrFails) {
  const std::string model = pdflayout::SampleModel(300000, 3);
  const std::string good = pdflayout::Deflate(model);
  ASSERT_GT(good.size(), 131072u);  // several input chunks
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
  // The last four bytes of a zlib stream are a checksum of the model. Changing one of them spoils
  // nothing but the check, so the complete model comes out and the result is still a failure.
  std::string badCheck = good;
  badCheck[good.size() - 1] = static_cast<char>(badCheck[good.size() - 1] ^ 1);
  const unsigned int size = static_cast<unsigned int>(model.size());
  // A produced value of npos means that the amount is not predictable and is not checked.
  // "capacity one short" must stop at size - 1 bytes instead of writing past the block. The "not
  // zlib" input starts with 0x78, a usual first zlib byte, but 0x7878 is 30840 and leaves 26 when
  // divided by 31, so the header is refused before any output.
  struct Case {
    const char* name;
    std::string input;
    unsigned int capacity;
    uint32_t result;
    size_t produced;  // bytes of the model that come out
  } cases[] = {
      {"exact capacity", good, size, ZUNO_SUCCESS, model.size()},
      {"room to spare", good, size + 1000, ZUNO_SUCCESS, model.size()},
      {"capacity one short", good, size - 1, ZUNO_FAILURE, model.size() - 1},
      {"capacity far too small", good, 1000, ZUNO_FAILURE, 1000},
      {"capacity zero", good, 0, ZUNO_FAILURE, 0},
      {"cut in the middle", good.substr(0, good.size() / 2), size, ZUNO_FAILURE, std::string::npos},
      {"cut before the check", good.substr(0, good.size() - 2), size, ZUNO_FAILURE, model.size()},
      {"a byte after the end", good + "x", size, ZUNO_FAILURE, model.size()},
      {"a flipped byte", flipped, size, ZUNO_FAILURE, std::string::npos},
      {"a wrong check value", badCheck, size, ZUNO_FAILURE, model.size()},
      {"no data", std::string(), size, ZUNO_FAILURE, 0},
      {"not zlib", std::string(5000, 'x'), size, ZUNO_FAILURE, 0},
  };
  for (const Case& c : cases) {
    const InflateOutcome out = RunInflate(c.input, c.capacity);
    EXPECT_EQ(out.result, c.result) << c.name;
    EXPECT_LE(out.length, c.capacity) << c.name;
    // Whatever came out is never more than the capacity; before damage that
    // zlib notices only later, it is the start of the model.
    if (c.input != flipped) {
      EXPECT_TRUE(model.compare(0, out.bytes.size(), out.bytes) == 0) << c.name;
    }
    if (c.produced != std::string::npos) {
      EXPECT_EQ(out.bytes.size(), c.produced) << c.name;
    }
  }
}

// Compressed data goes to zlib in 64 KiB pieces; streams that end exactly on,
// just past and two pieces from that boundary come out whole.
TEST(ZUNO3DPDFReadUtils, StreamsOnThePieceBoundariesInflateWhole) {
  // With 65537 bytes the second piece is a single byte, the last one of the checksum. The 20000
  // extra model bytes leave space for the constant filler with which the compressed size is tuned.
  for (size_t compressedSize : {65536u, 65537u, 131072u}) {
    std::string compressed;
    const std::string model = pdflayout::ModelWithCompressedSize(compressedSize + 20000, compressedSize, compressed);
    ASSERT_EQ(compressed.size(), compressedSize) << "no model compresses to " << compressedSize;
    const InflateOutcome out = RunInflate(compressed, static_cast<unsigned int>(model.size()));
    EXPECT_EQ(out.result, ZUNO_SUCCESS) << compressedSize;
    EXPECT_TRUE(out.bytes == model) << compressedSize;
  }
}

TEST(ZUNO3DPDFReadUtils, AnEmptyModelInflatesToNothing) {
  // The stream itself is not empty, as zlib writes a header, an end mark and a checksum even for
  // no data. A capacity of 0 is then enough, whereas an input of no bytes at all fails in the test
  // above.
  const InflateOutcome out = RunInflate(pdflayout::Deflate(std::string()), 0);
  EXPECT_EQ(out.result, ZUNO_SUCCESS);
  EXPECT_EQ(out.length, 0u);
}

TEST(ZUNO3DPDFReadUtils, MemoryFollowsTheDataNotTheClaimedCapacity) {
  const std::string model = pdflayout::SampleModel(20000, 5);
  const std::string compressed = pdflayout::Deflate(model);
  ZUNOMemoryManager::ResetPeak();
  const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
  const InflateOutcome out = RunInflate(compressed, 2000000000u);
  EXPECT_EQ(out.result, ZUNO_SUCCESS);
  EXPECT_TRUE(out.bytes == model);
  // The claimed capacity is two billion bytes and the model has 20000. The peak may rise by less
  // than 1 MiB, so memory must be taken as output appears and not reserved from the claim.
  EXPECT_LT(ZUNOMemoryManager::GetPeakBytes() - before, 1u << 20);
  EXPECT_EQ(ZUNOMemoryManager::GetBytesOutstanding(), before);
}

TEST(ZUNO3DPDFReadUtils, InflateFailsCleanlyWhenMemoryRunsOut) {
  const std::string model = pdflayout::SampleModel(1 << 20, 9);
  const std::string compressed = pdflayout::Deflate(model);
  const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
  for (uint64_t n = 1; n < 6; ++n) {
    // Each pass asks for a failure at a later allocation. Once n is larger than the number of
    // allocations made, no failure is delivered; the run must then succeed, and the loop ends.
    ZUNOScopedAllocationFailure failure(n);
    const InflateOutcome out = RunInflate(compressed, static_cast<unsigned int>(model.size()));
    if (!failure.Delivered()) {
      EXPECT_EQ(out.result, ZUNO_SUCCESS);
      break;
    }
    EXPECT_EQ(out.result, ZUNO_FAILURE) << n;
    // Output from before the failure may be handed back, but it has to be the start of the model.
    EXPECT_TRUE(model.compare(0, out.bytes.size(), out.bytes) == 0) << n;
  }
  // Every failed pass must have given back its blocks, or the count would stay above the value
  // taken before the loop.
  EXPECT_EQ(ZUNOMemoryManager::GetBytesOutstanding(), before);
}

}  // namespace
