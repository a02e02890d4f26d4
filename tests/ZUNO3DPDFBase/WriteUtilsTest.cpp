#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNO3DPDFFixedSections.h"
#include "ZUNO3DPDFWriteUtils.h"
#include "ZUNOFileIO.h"
#include "ZUNOMemoryManager.h"

using namespace testing3dpdf;

// Reaches the single writer steps, which are private to the writer.
class ZUNO3DPDFWriteUtilsProbe {
 public:
  using W = ZUNO3DPDFWriteUtils;
  static constexpr auto GetDictionary = &W::GetDictionary;
  static constexpr auto WriteDictionary = &W::WriteDictionary;
  static constexpr auto DeflateBufferSize = &W::DeflateBufferSize;
  static constexpr auto Deflate = &W::Deflate;
  static constexpr auto WriteDeflatedData = &W::WriteDeflatedData;
  static constexpr auto WriteCloseStream = &W::WriteCloseStream;
  static constexpr auto CalculateBoundingSphere = &W::CalculateBoundingSphere;
  static constexpr auto GetCameraPositions = &W::GetCameraPositions;
  static constexpr auto WriteCameraPositions = &W::WriteCameraPositions;
  static constexpr auto GetCameraAngle = &W::GetCameraAngle;
  static constexpr auto WriteCameraAngle = &W::WriteCameraAngle;
  static constexpr auto GetBackgroundColor = &W::GetBackgroundColor;
  static constexpr auto WriteBackGroundColor = &W::WriteBackGroundColor;
  static constexpr auto GetCreationDate = &W::GetCreationDate;
  static constexpr auto WriteCreationDate = &W::WriteCreationDate;
  static constexpr auto GetNamedView = &W::GetNamedView;
  static constexpr auto WriteNamedViews = &W::WriteNamedViews;
  static constexpr auto GenerateXRefTable = &W::GenerateXRefTable;
  static constexpr auto GenerateXRefTableWithViews = &W::GenerateXRefTableWithViews;
  static constexpr auto WriteXRefTable = &W::WriteXRefTable;
  static constexpr auto GetXRefTableOffset = &W::GetXRefTableOffset;
  static constexpr auto WriteXRefTableOffset = &W::WriteXRefTableOffset;
  static constexpr auto WriteSectionDataHeader = &W::WriteSectionDataHeader;
  static constexpr auto WriteSectionDataBody_1 = &W::WriteSectionDataBody_1;
  static constexpr auto WriteSectionDataBodySize_Markup = &W::WriteSectionDataBodySize_Markup;
  static constexpr auto WriteSectionDataBody_12 = &W::WriteSectionDataBody_12;
  static constexpr auto WriteSectionDataBody_2 = &W::WriteSectionDataBody_2;
  static constexpr auto WriteSectionDataTail_1 = &W::WriteSectionDataTail_1;
  static constexpr auto WriteSectionDataTail_2 = &W::WriteSectionDataTail_2;
};
using P = ZUNO3DPDFWriteUtilsProbe;

namespace {

// Takes a built text and gives its block back.
std::string Take(char* text) {
  std::string s(text ? text : "");
  ZUNOMemoryManager::Deallocate(text);
  return s;
}

// A stream that collects what is written, read back with Contents(): a file
// of its own in a fresh folder. tmpfile() on Windows makes its files
// in the drive's root, under names that tests running side by side may both
// pick; one of them then gets no file at all.
class Sink {
 public:
  Sink() : file_(fopen(folder_.File("sink").c_str(), "w+b")) { EXPECT_NE(file_, nullptr); }
  ~Sink() {
    if (file_) fclose(file_);
  }
  FILE* Get() const { return file_; }
  std::string Contents() {
    fflush(file_);
    uint64_t size = 0;
    ZUNOFileIO::Measure(file_, size);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size) {
      EXPECT_EQ(fread(&bytes[0], 1, bytes.size(), file_), bytes.size());
    }
    return bytes;
  }

 private:
  ScratchFolder folder_;
  FILE* file_;
};

// A stream that takes no byte: every fwrite comes back short.
class RefusingSink {
 public:
  RefusingSink() {
    WriteFile(folder_.File("ro"), "x");
    file_ = fopen(folder_.File("ro").c_str(), "rb");
  }
  ~RefusingSink() {
    if (file_) fclose(file_);
  }
  FILE* Get() const { return file_; }

 private:
  ScratchFolder folder_;
  FILE* file_ = nullptr;
};

TEST(WriteUtils, CrossReferenceTableOfTheLayoutExample) {
  // U = 10000, C = 4000: object 2 at 16 + 101 + 4000 + 19.
  char* text = nullptr;
  ASSERT_EQ(P::GenerateXRefTable(4136, 290, 55, 50, text), 0u);
  const std::string table = Take(text);
  ASSERT_EQ(table.size(), 492u);
  std::string expected = "xref\r\n0 24\r\n0000000000 65535 f\r\n0000000016 00000 n\r\n";
  for (unsigned offset : {4136, 4200, 4244, 4298, 4465, 4642, 4666, 4712, 5002, 5064, 5119, 5175, 5357, 5541, 5725,
                          5937, 6044, 6094, 6186, 6245, 6365, 6441}) {
    char line[32];
    snprintf(line, sizeof line, "%010u 00000 n\r\n", offset);
    expected += line;
  }
  EXPECT_EQ(table, expected);
  const uint32_t x = 4136 + 1930 + 290 + 55 + 50;
  EXPECT_EQ(x, 6461u);
  ASSERT_EQ(P::GetXRefTableOffset(x, text), 0u);
  const std::string offset = Take(text);
  EXPECT_EQ(offset, "6461");
  EXPECT_EQ(x + 492 + 119 + offset.size() + 9, 7085u);
}

TEST(WriteUtils, NamedViewsAreFittedLikeTheDefaultView) {
  // Box (0, 0, 0)-(10, 20, 20): centre (5, 10, 10), radius 15, distance 30;
  // each camera stands at centre - 30 x its third axis.
  const float centre[3] = {5, 10, 10};
  const std::string expected[4] = {
      "13 0 obj\r<</Type /3DView /XN(Left) /MS /M /CO 30.000 /IN(c2f30d78-8ae1-45d8-a2cc-988053bbdd06) /P 18 0 R "
      "/C2W[0.0 1.0 0.0 0.0 0.0 1.0 1.0 0.0 0.0 -25.000 10.000 10.000]>>\rendobj\r",
      "14 0 obj\r<</Type /3DView /XN(Top) /MS /M /CO 30.000 /IN(45d998f5-cef3-43b2-81a3-00cae1415f0c) /P 18 0 R "
      "/C2W[-1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 -1.0 5.000 10.000 40.000]>>\rendobj\r",
      "15 0 obj\r<</Type /3DView /XN(Front) /MS /M /CO 30.000 /IN(93f6982f-16ea-43a6-9b63-f052bb7c59df) /P 18 0 R "
      "/C2W[-1.0 0.0 0.0 0.0 0.0 1.0 0.0 1.0 0.0 5.000 -20.000 10.000]>>\rendobj\r",
      "16 0 obj\r<</Type /3DView /XN(Isometric) /MS /M /CO 30.000 /IN(a86af238-7972-4704-903a-1081da45202b) "
      "/P 18 0 R /C2W[0.707107 -0.707107 0.0 -0.5 -0.5 0.707107 -0.5 -0.5 -0.707107 20.000 25.000 31.213]>>"
      "\rendobj\r",
  };
  for (int i = 0; i < 4; ++i) {
    char* text = nullptr;
    ASSERT_EQ(P::GetNamedView(i, 15.0f, centre, text), 0u);
    EXPECT_EQ(Take(text), expected[i]);
  }
  // The section: objects 12 and 17 as fixed, the four views between them.
  Sink sink;
  uint32_t count = 7, lengths[4] = {0, 0, 0, 0};
  ASSERT_EQ(P::WriteNamedViews(sink.Get(), 15.0f, centre, false, lengths, count), 0u);
  const std::string body12(zuno3dpdf::kBody12);
  EXPECT_EQ(sink.Contents(), body12.substr(0, 56) + expected[0] + expected[1] + expected[2] + expected[3] +
                                 body12.substr(818));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lengths[i], expected[i].size()) << i;
  EXPECT_EQ(count, 7 + 56 + 107 + lengths[0] + lengths[1] + lengths[2] + lengths[3]);

  // Beside the fixed default view they keep the layout's fixed bytes.
  Sink fixed;
  count = 0;
  ASSERT_EQ(P::WriteNamedViews(fixed.Get(), 15.0f, centre, true, lengths, count), 0u);
  EXPECT_EQ(fixed.Contents(), body12);
  EXPECT_EQ(count, 925u);
  EXPECT_EQ(std::vector<uint32_t>(lengths, lengths + 4), (std::vector<uint32_t>{182, 184, 184, 212}));
}

TEST(WriteUtils, CrossReferenceTableFollowsTheNamedViewsLengths) {
  const uint32_t fixed[4] = {182, 184, 184, 212};
  char* a = nullptr;
  char* b = nullptr;
  ASSERT_EQ(P::GenerateXRefTable(4136, 290, 55, 50, a), 0u);
  ASSERT_EQ(P::GenerateXRefTableWithViews(4136, 290, 55, fixed, 50, b), 0u);
  EXPECT_EQ(Take(a), Take(b));
  // Each view 10 bytes longer: 14 moves by 10, 17 and later by 40.
  const uint32_t longer[4] = {192, 194, 194, 222};
  ASSERT_EQ(P::GenerateXRefTableWithViews(4136, 290, 55, longer, 50, b), 0u);
  const std::string table = Take(b);
  auto entry = [&](int n) { return std::stoul(table.substr(12 + 20 * static_cast<size_t>(n), 10)); };
  EXPECT_EQ(entry(13), 5175u);
  EXPECT_EQ(entry(14), 5357u + 10);
  EXPECT_EQ(entry(16), 5725u + 30);
  for (int n = 17; n < 24; ++n) EXPECT_EQ(entry(n), (std::vector<unsigned long>{5937, 6044, 6094, 6186, 6245, 6365, 6441})[n - 17] + 40) << n;
}

TEST(WriteUtils, StartxrefKeepsAllTenDigits) {
  for (uint32_t x : {0u, 1000000000u, 4294967295u}) {
    char* text = nullptr;
    ASSERT_EQ(P::GetXRefTableOffset(x, text), 0u);
    EXPECT_EQ(Take(text), std::to_string(x));
  }
}

TEST(WriteUtils, DictionaryLineCarriesTheUncompressedSizeAtByte45) {
  struct Case {
    uint32_t size;
    size_t length;
  };
  for (Case c : {Case{0, 97}, Case{7, 97}, Case{10000, 101}, Case{4294967295u, 106}}) {
    char* text = nullptr;
    ASSERT_EQ(P::GetDictionary(c.size, text), 0u);
    const std::string line = Take(text);
    EXPECT_EQ(line.size(), c.length);
    EXPECT_EQ(line, "1 0 obj\r\n<</Type /3D /Length " + std::to_string(c.size) +
                        " /AN 22 0 R /VA 0 0 R  /Filter /FlateDecode /Subtype /U3D>>stream\r\n");
    // 16 header bytes come first in the file.
    EXPECT_EQ(line.substr(45 - 16, std::to_string(c.size).size()), std::to_string(c.size));
  }
}

TEST(WriteUtils, FixedSectionsAreWrittenWholeAndCounted) {
  Sink sink;
  uint32_t count = 0;
  for (auto step : {P::WriteSectionDataHeader, P::WriteSectionDataBody_1, P::WriteSectionDataBodySize_Markup,
                    P::WriteSectionDataBody_12, P::WriteSectionDataBody_2, P::WriteSectionDataTail_1,
                    P::WriteSectionDataTail_2, P::WriteCloseStream})
    ASSERT_EQ(step(sink.Get(), count), 0u);
  EXPECT_EQ(count, 16u + 576 + 62 + 925 + 275 + 119 + 9 + 19);
  const std::string bytes = sink.Contents();
  EXPECT_EQ(bytes.size(), count);
  EXPECT_EQ(bytes.substr(0, 16), std::string("%PDF-1.7\r%\xE2\xE3\xCF\xD3\r\n", 16));
  EXPECT_EQ(bytes.substr(16, 64), "2 0 obj\r<</Type /Catalog /Pages 4 0 R /Outlines 3 0 R >>\rendobj\r");
  EXPECT_EQ(bytes.substr(bytes.size() - 19 - 9), "\r\n%%EOF\r\nendstream\r\nendobj\r\n");
}

// Objects 9 and 18 as the writer makes them for a box the component reports.
struct ViewCase {
  const char* name;
  uint32_t boxResult;
  float box[6];
  bool flagIn;
  std::string object9;  // exact text, or "fixed"
  std::string object18;  // exact text, or "perspective"
  bool flagOut;
  float radiusOut;
};

std::string Fitted(const char* co, const char* translation) {
  return std::string("9 0 obj\r<</Type /3DView /CO ") + co +
         " /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R /RM 12 0 R /BG 11 0 R "
         "/IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[-0.374607 0.927184 0.00000000000000479971 0.192772 "
         "0.0778851 0.978148 0.906923 0.366421 -0.207912 " +
         translation + "] /MS /M>>\rendobj\r";
}

std::string Orthographic(const char* fov, const char* scale) {
  return std::string("18 0 obj\r<</FOV ") + fov + "/OB/Min/OS " + scale + "/Subtype/O>>\rendobj\r";
}

const std::string kFixedView =
    "9 0 obj\r<</Type /3DView /CO 898.472 /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R /RM 12 0 R "
    "/BG 11 0 R /IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[0.251755 -0.651806 0.71538 0.653526 0.659697 "
    "0.371084 -0.713809 0.374097 0.592054 665.432 -330.109 -556.616] /MS /M>>\rendobj\r";
const std::string kPerspective = "18 0 obj\r<</Subtype /P /FOV 30.0/PS /Min>>\rendobj\r";

TEST(WriteUtils, DefaultViewAndProjection) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ViewCase cases[] = {
      {"box", 0, {0, 0, 0, 10, 20, 20}, false, Fitted("30.000", "-22.208 -0.993 16.237"),
       Orthographic("859.200", "0.033333"), false, 15.0f},
      {"swapped", 0, {10, 20, 20, 0, 0, 0}, false, Fitted("30.000", "-22.208 -0.993 16.237"),
       Orthographic("859.200", "0.033333"), false, 15.0f},
      {"cube", 0, {-1, -1, -1, 1, 1, 1}, false, Fitted("3.464", "-3.142 -1.269 0.720"),
       Orthographic("99.212", "0.288675"), false, 1.7320508f},
      {"cube swapped", 0, {1, 1, 1, -1, -1, -1}, false, Fitted("3.464", "-3.142 -1.269 0.720"),
       Orthographic("99.212", "0.288675"), false, 1.7320508f},
      {"box failure", ZUNO_FAILURE, {0, 0, 0, 10, 20, 20}, false, kFixedView, kPerspective, true, 1.0f},
      {"flag passed true", 0, {0, 0, 0, 10, 20, 20}, true, kFixedView, kPerspective, true, 15.0f},
      {"informational result", 0x5, {0, 0, 0, 10, 20, 20}, false, Fitted("2.000", "-1.814 -0.733 0.416"),
       Orthographic("57.280", "0.500000"), false, 1.0f},
      // A point: the preset radius 1.0 around it.
      {"zero size", 0, {5, 5, 5, 5, 5, 5}, false, Fitted("2.000", "3.186 4.267 5.416"),
       Orthographic("57.280", "0.500000"), false, 1.0f},
      // Finite box whose diagonal overflows single precision.
      {"overflowing box", 0, {0, 0, 0, 1e20f, 0, 0}, false, kFixedView, kPerspective, true, 1.0f},
      {"infinite corner", 0, {0, 0, 0, inf, 1, 1}, false, kFixedView, kPerspective, true, 1.0f},
      {"nan corner", 0, {0, 0, nan, 1, 1, 1}, false, kFixedView, kPerspective, true, 1.0f},
      // A scale that would print as 0.000000.
      {"huge box", 0, {0, 0, 0, 3e6f, 0, 0}, false, kFixedView, kPerspective, true, 1.0f},
  };
  TestComponentControl& control = RecordingComponent();
  ZUNO3DPDFDocument document(false, true);
  ASSERT_EQ(document.PreProcess(), 0u);
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    control.boxResult = c.boxResult;
    for (int i = 0; i < 6; ++i) control.box[i] = c.box[i];
    Sink sink;
    uint32_t count = 100;
    uint32_t length9 = 0;
    uint32_t length18 = 0;
    bool flag = c.flagIn;
    float radius = 1.0f;
    ASSERT_EQ(P::WriteCameraPositions(sink.Get(), &document, flag, radius, length9, count), 0u);
    EXPECT_EQ(flag, c.flagOut);
    EXPECT_FLOAT_EQ(radius, c.radiusOut);
    ASSERT_EQ(P::WriteCameraAngle(sink.Get(), radius, flag, length18, count), 0u);
    const std::string written = sink.Contents();
    EXPECT_EQ(written.substr(0, length9), c.object9);
    EXPECT_EQ(written.substr(length9), c.object18);
    EXPECT_EQ(count, 100 + length9 + length18);
    EXPECT_EQ(written.find("nan"), std::string::npos);
    EXPECT_EQ(written.find("inf"), std::string::npos);
  }
  EXPECT_EQ(Fitted("30.000", "-22.208 -0.993 16.237").size(), 301u);
  EXPECT_EQ(Orthographic("859.200", "0.033333").size(), 62u);
}

TEST(WriteUtils, ViewThatWouldNotFitIsRefused) {
  // Finite but with three 38-digit coordinates: more than the view's buffer holds.
  TestComponentControl& control = RecordingComponent();
  control.boxResult = 0;
  for (int i = 0; i < 6; ++i) control.box[i] = 1e37f;
  ZUNO3DPDFDocument document(false, true);
  ASSERT_EQ(document.PreProcess(), 0u);
  Sink sink;
  uint32_t count = 100, length9 = 5;
  bool flag = false;
  float radius = 1.0f;
  EXPECT_EQ(P::WriteCameraPositions(sink.Get(), &document, flag, radius, length9, count), ZUNO_FAILURE);
  EXPECT_EQ(length9, 0u);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(sink.Contents(), "");
}

TEST(WriteUtils, NoHandlerGivesTheFixedViewAndPerspective) {
  ZUNO3DPDFDocument document(false, true);
  Sink sink;
  uint32_t count = 0, length9 = 0, length18 = 0;
  bool flag = false;
  float radius = 1.0f;
  ASSERT_EQ(P::WriteCameraPositions(sink.Get(), &document, flag, radius, length9, count), 0u);
  ASSERT_EQ(P::WriteCameraAngle(sink.Get(), radius, flag, length18, count), 0u);
  EXPECT_TRUE(flag);
  EXPECT_EQ(radius, 1.0f);
  EXPECT_EQ(length9, 290u);
  EXPECT_EQ(length18, 50u);
  EXPECT_EQ(sink.Contents(), kFixedView + kPerspective);
}

TEST(WriteUtils, BoundingSphere) {
  float box[6] = {0, 0, 0, 10, 20, 20};
  float centre[3];
  float radius = 0;
  EXPECT_EQ(P::CalculateBoundingSphere(box, centre, radius), 0u);
  EXPECT_EQ(radius, 15.0f);
  EXPECT_EQ(centre[0], 5.0f);
  EXPECT_EQ(centre[1], 10.0f);
  EXPECT_EQ(centre[2], 10.0f);
}

TEST(WriteUtils, BackgroundColourObject) {
  struct Case {
    const char* option;
    std::string text;
  };
  const Case cases[] = {
      {nullptr, "11 0 obj\r<</Subtype /SC /C[0.000 0.000 0.000]>>\rendobj\r"},
      {"1 0.5 0.25", "11 0 obj\r<</Subtype /SC /C[1.000 0.500 0.250]>>\rendobj\r"},
      {"-1 0 2", "11 0 obj\r<</Subtype /SC /C[-1.000 0.000 2.000]>>\rendobj\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "not set");
    ZUNO3DPDFDocument document(false, true);
    if (c.option) document.SetUserOption(ZUNOString("*.Writer.BackgroundColor"), ZUNOString(c.option));
    document.ProcessUserOptions();
    Sink sink;
    uint32_t count = 0, length = 0;
    ASSERT_EQ(P::WriteBackGroundColor(sink.Get(), &document, length, count), 0u);
    EXPECT_EQ(sink.Contents(), c.text);
    EXPECT_EQ(length, c.text.size());
    EXPECT_EQ(count, c.text.size());
  }
  EXPECT_EQ(cases[0].text.size(), 55u);
}

TEST(WriteUtils, BackgroundThatWouldNotFitIsRefused) {
  ZUNO3DPDFDocument document(false, true);
  document.SetUserOption(ZUNOString("*.Writer.BackgroundColor"), ZUNOString("1e30 1e30 1e30"));
  document.ProcessUserOptions();
  Sink sink;
  uint32_t count = 0, length = 0;
  EXPECT_EQ(P::WriteBackGroundColor(sink.Get(), &document, length, count), ZUNO_FAILURE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(sink.Contents(), "");
}

TEST(WriteUtils, DatesObjectIsNinetyTwoBytesWithEqualDates) {
  char* text = nullptr;
  ASSERT_EQ(P::GetCreationDate(text), 0u);
  const std::string object = Take(text);
  EXPECT_EQ(object.size(), 92u);
  const std::string head = "19 0 obj\r<</CreationDate(D:";
  const std::string middle = "-00'00')/ModDate(D:";
  const std::string tail = "-00'00')>>\rendobj\r";
  ASSERT_EQ(object.substr(0, head.size()), head);
  const std::string created = object.substr(head.size(), 14);
  ASSERT_EQ(object.substr(head.size() + 14, middle.size()), middle);
  const std::string modified = object.substr(head.size() + 14 + middle.size(), 14);
  EXPECT_EQ(object.substr(head.size() + 28 + middle.size()), tail);
  EXPECT_EQ(created.find_first_not_of("0123456789"), std::string::npos) << created;
  EXPECT_EQ(created, modified);
}

TEST(WriteUtils, DeflateRoundTripsEverySize) {
  // Sizes around the 64 KiB chunk, tiny incompressible inputs (where twice
  // the size is less than zlib's worst case) and data whose compressed form
  // needs several drains of one chunk.
  struct Case {
    size_t size;
    bool random;
  };
  const Case cases[] = {{0, true},       {1, true},      {2, true},       {5, true},      {17, true},
                        {65535, false},  {65536, false}, {65537, false},  {131072, false}, {131072, true},
                        {300000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> model = c.random ? SampleModel(c.size * 2, 7) : SampleModel(c.size, 3);
    model.resize(c.size);
    std::vector<uint8_t> out(static_cast<size_t>(P::DeflateBufferSize(static_cast<uint32_t>(c.size))));
    ASSERT_GE(out.size(), compressBound(static_cast<uLong>(c.size)));
    uint64_t length = 0;
    ASSERT_EQ(P::Deflate(model.data(), static_cast<uint32_t>(c.size), -1, out.data(), length), 0u);
    ASSERT_GE(length, 2u);
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0x9C);
    // Default level, 32 KiB window, memory level 8: the same bytes as zlib's
    // one-call compression at level 6.
    uLongf plainLength = compressBound(static_cast<uLong>(c.size));
    std::vector<uint8_t> plain(plainLength);
    ASSERT_EQ(compress2(plain.data(), &plainLength, model.data(), static_cast<uLong>(c.size), 6), Z_OK);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length), plain.begin(),
                           plain.begin() + static_cast<std::ptrdiff_t>(plainLength)) && length == plainLength);
    std::vector<uint8_t> back(c.size + 1);
    uLongf backLength = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(back.data(), &backLength, out.data(), static_cast<uLong>(length)), Z_OK);
    back.resize(backLength);
    EXPECT_EQ(back, model);
  }
}

TEST(WriteUtils, DeflateRefusesABadLevel) {
  uint8_t data[4] = {1, 2, 3, 4};
  uint8_t out[64];
  uint64_t length = 77;
  EXPECT_EQ(P::Deflate(data, 4, 42, out, length), ZUNO_FAILURE);
  EXPECT_EQ(length, 77u);
}

// Every writer step: null file, a stream that refuses bytes, and a builder
// whose block cannot be had.
TEST(WriteUtils, EveryStepFailsCleanly) {
  RecordingComponent();
  ZUNO3DPDFDocument document(false, true);
  std::vector<uint8_t> model = SampleModel(1000);
  using Step = std::function<ZUNOResult(FILE*, uint32_t&, uint32_t&)>;  // file, count, length
  const std::vector<std::pair<const char*, Step>> steps = {
      {"header", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteSectionDataHeader(f, n); }},
      {"dictionary", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteDictionary(f, 1000, n); }},
      {"data", [&](FILE* f, uint32_t& n, uint32_t&) { return P::WriteDeflatedData(f, model.data(), 1000, n); }},
      {"close", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteCloseStream(f, n); }},
      {"body 1", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteSectionDataBody_1(f, n); }},
      {"view", [&](FILE* f, uint32_t& n, uint32_t& l) {
         bool flag = false;
         float radius = 1.0f;
         return P::WriteCameraPositions(f, &document, flag, radius, l, n);
       }},
      {"markup", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteSectionDataBodySize_Markup(f, n); }},
      {"background", [&](FILE* f, uint32_t& n, uint32_t& l) { return P::WriteBackGroundColor(f, &document, l, n); }},
      {"body 12", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteSectionDataBody_12(f, n); }},
      {"named views", [](FILE* f, uint32_t& n, uint32_t&) {
         const float centre[3] = {5, 10, 10};
         uint32_t lengths[4] = {0, 0, 0, 0};
         return P::WriteNamedViews(f, 15.0f, centre, false, lengths, n);
       }},
      {"projection", [](FILE* f, uint32_t& n, uint32_t& l) { return P::WriteCameraAngle(f, 2.0f, false, l, n); }},
      {"dates", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteCreationDate(f, n); }},
      {"body 2", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteSectionDataBody_2(f, n); }},
      {"table", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteXRefTable(f, 4136, 290, 55, 50, n); }},
      {"tail 1", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteSectionDataTail_1(f, n); }},
      {"startxref", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteXRefTableOffset(f, 6461, n); }},
      {"tail 2", [](FILE* f, uint32_t& n, uint32_t&) { return P::WriteSectionDataTail_2(f, n); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.first);
    uint32_t count = 500, length = 0;
    EXPECT_EQ(step.second(nullptr, count, length), ZUNO_NULL_ARGUMENT);
    EXPECT_EQ(count, 500u);

    RefusingSink refusing;
    length = 9;
    EXPECT_EQ(step.second(refusing.Get(), count, length), ZUNO_FAILURE);
    EXPECT_EQ(count, 500u);
    EXPECT_TRUE(length == 0 || length == 9);

    // Each allocation the step makes, failed in turn: nothing written.
    for (uint64_t n = 1;; ++n) {
      Sink sink;
      const size_t blocks = ZUNOMemoryManager::GetBlocksOutstanding();
      ZUNOScopedAllocationFailure failure(n);
      const ZUNOResult result = step.second(sink.Get(), count, length);
      if (!failure.Delivered()) {
        EXPECT_EQ(result, 0u);
        count = 500;
        break;
      }
      EXPECT_EQ(result, ZUNO_FAILURE) << "allocation " << n;
      EXPECT_EQ(count, 500u);
      EXPECT_EQ(sink.Contents(), "");
      EXPECT_EQ(ZUNOMemoryManager::GetBlocksOutstanding(), blocks);
    }
  }
}

TEST(WriteUtils, StepsGiveTheirBlocksBack) {
  ZUNO3DPDFDocument document(false, true);
  const size_t blocks = ZUNOMemoryManager::GetBlocksOutstanding();
  Sink sink;
  uint32_t count = 0, length = 0;
  bool flag = false;
  float radius = 1.0f;
  std::vector<uint8_t> model = SampleModel(70000);
  EXPECT_EQ(P::WriteDictionary(sink.Get(), 70000, count), 0u);
  EXPECT_EQ(P::WriteDeflatedData(sink.Get(), model.data(), 70000, count), 0u);
  EXPECT_EQ(P::WriteCameraPositions(sink.Get(), &document, flag, radius, length, count), 0u);
  EXPECT_EQ(P::WriteBackGroundColor(sink.Get(), &document, length, count), 0u);
  EXPECT_EQ(P::WriteCameraAngle(sink.Get(), radius, flag, length, count), 0u);
  EXPECT_EQ(P::WriteCreationDate(sink.Get(), count), 0u);
  EXPECT_EQ(P::WriteXRefTable(sink.Get(), 1, 2, 3, 4, count), 0u);
  EXPECT_EQ(P::WriteXRefTableOffset(sink.Get(), 5, count), 0u);
  EXPECT_EQ(ZUNOMemoryManager::GetBlocksOutstanding(), blocks);
  EXPECT_EQ(sink.Contents().size(), count);
}

}  // namespace
