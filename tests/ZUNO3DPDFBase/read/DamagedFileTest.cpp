#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PdfLayout.h"
#include "ReadSupport.h"
#include "TestSupport.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNOMemoryManager.h"

namespace {

using readsupport::LoadBytes;
using readsupport::LoadOutcome;
using testing3dpdf::RecordingComponent;
using testing3dpdf::ScratchFolder;

struct Sample {
  std::string model;
  std::string file;
  std::vector<uint32_t> entries;
  uint32_t table = 0;
};

const Sample& TheSample() {
  static const Sample sample = [] {
    Sample s;
    s.model = pdflayout::SampleModel(6000, 21);
    pdflayout::Pieces pieces;
    pieces.lengthField = static_cast<int64_t>(s.model.size());
    pieces.data = pdflayout::Deflate(s.model);
    pieces.object9 = pdflayout::ComputedView(30.0, -22.208, -0.993, 16.237);
    pieces.object11 = pdflayout::Background(0.25, 0.5, 1.0);
    pieces.object18 = pdflayout::PerspectiveProjection();
    pieces.object19 = pdflayout::Dates();
    s.file = pdflayout::Assemble(pieces, &s.entries, &s.table);
    return s;
  }();
  return sample;
}

// A load of damaged bytes either fails with a message naming the file, and
// sets no loaded model, or hands the component exactly the model.
void ExpectFailureOrUnchangedModel(const std::string& bytes, const std::string& what) {
  ScratchFolder folder;
  TestComponentControl& control = RecordingComponent();
  const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
  ZUNOMemoryManager::ResetPeak();
  const LoadOutcome outcome = LoadBytes(folder, bytes, control);
  EXPECT_EQ(ZUNOMemoryManager::GetBytesOutstanding(), before) << what;
  // Two windows, the stream and what it really inflates to: no number in the
  // file can make the reader ask for more.
  EXPECT_LT(ZUNOMemoryManager::GetPeakBytes() - before, 1u << 20) << what;
  EXPECT_TRUE(outcome.temporaryGone) << what;
  if (outcome.result == 0) {
    EXPECT_TRUE(outcome.u3d == TheSample().model) << what << " loaded something else";
  } else {
    EXPECT_TRUE(ZUNOResult(outcome.result).IsFailure()) << what;
    EXPECT_NE(outcome.lastError.find("model.pdf"), std::string::npos) << what << ": " << outcome.lastError;
  }
}

std::string WithLength(const std::string& lengthText) {
  std::string file = TheSample().file;
  const std::string digits = std::to_string(TheSample().model.size());
  // Everything after /Length moves; the table no longer fits the file, which
  // must be found out rather than followed.
  return file.replace(45, digits.size(), lengthText);
}

TEST(ZUNO3DPDFDamagedFile, TheUndamagedSampleLoads) {
  ScratchFolder folder;
  TestComponentControl& control = RecordingComponent();
  const LoadOutcome outcome = LoadBytes(folder, TheSample().file, control);
  EXPECT_EQ(outcome.result, 0u) << outcome.lastError;
  EXPECT_TRUE(outcome.u3d == TheSample().model);
}

TEST(ZUNO3DPDFDamagedFile, CutAnywhere) {
  const std::string& file = TheSample().file;
  for (size_t cut = 0; cut < file.size(); cut += (cut < 200 || cut > file.size() - 700) ? 7 : 211) {
    ExpectFailureOrUnchangedModel(file.substr(0, cut), "cut at " + std::to_string(cut));
  }
}

TEST(ZUNO3DPDFDamagedFile, FlippedBytes) {
  const Sample& s = TheSample();
  std::vector<size_t> positions;
  for (size_t at = 16; at < 140; ++at) positions.push_back(at);                       // dictionary and data start
  for (size_t at = 140; at < s.entries[2]; at += 97) positions.push_back(at);          // compressed data
  for (size_t at = s.entries[2] - 19; at < s.entries[2]; ++at) positions.push_back(at);  // endstream, endobj
  for (size_t at = s.entries[9]; at < s.entries[10]; at += 3) positions.push_back(at);   // the view
  for (size_t at = s.entries[11]; at < s.entries[12]; ++at) positions.push_back(at);     // the background
  for (size_t at = s.table; at < s.file.size(); ++at) positions.push_back(at);           // table and trailer
  for (size_t at : positions) {
    for (unsigned char mask : {0x01, 0x20, 0xFF}) {
      std::string damaged = s.file;
      damaged[at] = static_cast<char>(damaged[at] ^ mask);
      ExpectFailureOrUnchangedModel(damaged, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
    }
  }
}

TEST(ZUNO3DPDFDamagedFile, BytesTheReaderNeverReadsChangeNothing) {
  const Sample& s = TheSample();
  std::vector<size_t> positions;
  for (int entry = 12; entry < 24; ++entry) positions.push_back(s.table + 12 + 20 * entry + 3);
  positions.push_back(s.file.size() - 4);  // in "%%EOF"
  positions.push_back(s.entries[19] + 30);  // the dates
  positions.push_back(s.entries[18] + 20);  // the projection
  for (size_t at : positions) {
    std::string damaged = s.file;
    damaged[at] = damaged[at] == '7' ? '8' : '7';
    ScratchFolder folder;
    TestComponentControl& control = RecordingComponent();
    const LoadOutcome outcome = LoadBytes(folder, damaged, control);
    EXPECT_EQ(outcome.result, 0u) << "byte " << at << ": " << outcome.lastError;
    EXPECT_TRUE(outcome.u3d == s.model) << "byte " << at;
  }
}

TEST(ZUNO3DPDFDamagedFile, LengthValues) {
  const std::string size = std::to_string(TheSample().model.size());
  const std::string oneMore = std::to_string(TheSample().model.size() + 1);
  const std::string oneLess = std::to_string(TheSample().model.size() - 1);
  // Same-width replacements keep every offset; the others move the file.
  const struct {
    const char* name;
    std::string length;
  } cases[] = {
      {"negative", "-" + size.substr(1)},  {"huge", "9999"},         {"zero", std::string(size.size() - 1, ' ') + "0"},
      {"one more", oneMore},               {"one less", oneLess},    {"not a number", std::string(size.size(), 'x')},
      {"far too big", "2147483647"},       {"overflowing", "99999999999999999999"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    TestComponentControl& control = RecordingComponent();
    const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
    ZUNOMemoryManager::ResetPeak();
    const LoadOutcome outcome = LoadBytes(folder, WithLength(c.length), control);
    EXPECT_LT(ZUNOMemoryManager::GetPeakBytes() - before, 1u << 20) << c.name;
    EXPECT_NE(outcome.result, 0u) << c.name;
    EXPECT_NE(outcome.lastError.find("model.pdf"), std::string::npos) << c.name;
  }
}

// 64 MiB that deflate to about 65 KB, with the true /Length: within what
// deflate can reach, far beyond what a real model needs. Refused before any
// of it is inflated, saying why.
TEST(ZUNO3DPDFDamagedFile, AStreamThatInflatesTooFarIsRefusedBeforeInflating) {
  std::string model(64u << 20, '\0');
  for (size_t at = 0; at < model.size(); at += 4096) model[at] = static_cast<char>(at >> 12);
  pdflayout::Pieces pieces;
  pieces.lengthField = static_cast<int64_t>(model.size());
  pieces.data = pdflayout::Deflate(model);
  ASSERT_GE(uint64_t(pieces.data.size()) * 1032, uint64_t(model.size())) << "beyond what deflate itself can reach";
  model.clear();
  model.shrink_to_fit();
  pieces.object9 = pdflayout::ComputedView(30.0, -22.208, -0.993, 16.237);
  pieces.object11 = pdflayout::Background(0.25, 0.5, 1.0);
  pieces.object18 = pdflayout::PerspectiveProjection();
  pieces.object19 = pdflayout::Dates();
  ScratchFolder folder;
  TestComponentControl& control = RecordingComponent();
  const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
  ZUNOMemoryManager::ResetPeak();
  const LoadOutcome outcome = LoadBytes(folder, pdflayout::Assemble(pieces, nullptr, nullptr), control);
  EXPECT_LT(ZUNOMemoryManager::GetPeakBytes() - before, 1u << 20);
  EXPECT_EQ(outcome.result, ZUNO_FAILURE);
  EXPECT_NE(outcome.lastError.find("model.pdf"), std::string::npos) << outcome.lastError;
  EXPECT_NE(outcome.lastError.find("inflates too far"), std::string::npos) << outcome.lastError;
}

TEST(ZUNO3DPDFDamagedFile, ThingsThatAreNoPlugInFile) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", std::string()},
      {"text", "hello, this is not a PDF at all\n"},
      {"other PDF", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 1\n0000000000 65535 f \ntrailer\n<<>>\n"
                    "startxref\n45\n%%EOF\n"},
      {"no line ends", std::string(300000, 'q')},
      {"header only", TheSample().file.substr(0, 16)},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    TestComponentControl& control = RecordingComponent();
    const LoadOutcome outcome = LoadBytes(folder, c.bytes, control);
    EXPECT_EQ(outcome.result, ZUNO_FAILURE) << c.name;
    EXPECT_TRUE(control.calls.empty()) << c.name;
  }
}

TEST(ZUNO3DPDFDamagedFile, AFolderOrAMissingFileIsRefused) {
  ScratchFolder folder;
  RecordingComponent();
  for (const std::string& path : {folder.Path(), folder.File("missing.pdf")}) {
    std::unique_ptr<ZUNO3DPDFDocument> reader = readsupport::MakeReader(path);
    EXPECT_EQ(reader->Load(), ZUNO_FAILURE) << path;
    EXPECT_NE(reader->GetLastError().find(path), std::string::npos) << reader->GetLastError();
  }
}

// Every request the load makes of the memory manager may fail: the load then
// fails with a result, gives back everything it took, and never hands the
// component a model other than the real one.
TEST(ZUNO3DPDFDamagedFile, OutOfMemoryAnywhereFailsCleanly) {
  ScratchFolder folder;
  testing3dpdf::WriteFile(folder.File("model.pdf"), TheSample().file);
  int failuresSeen = 0;
  for (uint64_t n = 1; n < 200; ++n) {
    TestComponentControl& control = RecordingComponent();
    const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
    std::unique_ptr<ZUNO3DPDFDocument> reader = readsupport::MakeReader(folder.File("model.pdf"));
    uint32_t result = 0;
    bool delivered = false;
    {
      ZUNOScopedAllocationFailure failure(n);
      result = reader->Load();
      delivered = failure.Delivered();
    }
    if (!delivered) {
      EXPECT_EQ(result, 0u) << reader->GetLastError();
      EXPECT_GT(failuresSeen, 3);
      return;
    }
    ++failuresSeen;
    if (result == 0) {
      EXPECT_TRUE(std::string(control.loadedBytes.begin(), control.loadedBytes.end()) == TheSample().model) << n;
    } else {
      EXPECT_NE(result & 0x1000000u, 0u) << n;
    }
    reader.reset();
    EXPECT_EQ(ZUNOMemoryManager::GetBytesOutstanding(), before) << n;
  }
  ADD_FAILURE() << "the load kept asking for memory";
}

TEST(ZUNO3DPDFDamagedFile, ARefusedFileLeavesTheDocumentUnloaded) {
  ScratchFolder folder;
  TestComponentControl& control = RecordingComponent();
  testing3dpdf::WriteFile(folder.File("model.pdf"), WithLength("-1"));
  std::unique_ptr<ZUNO3DPDFDocument> reader = readsupport::MakeReader(folder.File("model.pdf"));
  EXPECT_EQ(reader->Load(), ZUNO_FAILURE);
  // Mended in place, the same document now loads.
  testing3dpdf::WriteFile(folder.File("model.pdf"), TheSample().file);
  EXPECT_EQ(reader->Load(), 0u) << reader->GetLastError();
  EXPECT_TRUE(reader->GetLastError().empty());
  EXPECT_EQ(control.calls.size(), 4u);
}

}  // namespace
