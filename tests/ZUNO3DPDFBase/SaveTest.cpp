/*
 * Runs whole saves against the recording component and checks the resulting PDF, the folder around
 * it, the warnings and the last error. The usual path is to configure the control object, let
 * MakeImportedWriter bind and import, call Save, then read the file back with ParsePdf, whose
 * offsets and inflated stream feed the checks. The control must be configured before the step it
 * affects. Failing saves are held to one rule: an earlier file stays as it was and nothing new
 * appears in the folder.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "TestSupport.h"
#include "ZUNO3DPDFBase.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNOFileHandle.h"
#include "ZUNOMemoryManager.h"
#include "ZUNO3DPDFWriteUtils.h"
#include "ZUNO3DPDFFixedSections.h"
#include "ZUNOWarningEvent.h"

using namespace testing3dpdf;
namespace fs = std::filesystem;

namespace {

// Object 9 as written when no view is fitted to a bounding box. It is 290 bytes long, a number
// that the size check in ExpectedFile relies on.
const std::string kFixedView =
    "9 0 obj\r<</Type /3DView /CO 898.472 /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R /RM 12 0 R "
    "/BG 11 0 R /IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[0.251755 -0.651806 0.71538 0.653526 0.659697 "
    "0.371084 -0.713809 0.374097 0.592054 665.432 -330.109 -556.616] /MS /M>>\rendobj\r";

// The whole file as the layout fixes it, for a model saved with the fixed
// view and a black background; the dates are taken from the file itself.
std::string ExpectedFile(const std::vector<uint8_t>& model, const std::string& file, const PdfFacts& facts) {
  using namespace zuno3dpdf;
  // The dates depend on the time of the save and cannot be predicted, so they are copied from the
  // file. The caller pins their length to 92 bytes instead.
  const std::string dates = ObjectText(file, facts, 19);
  std::string out(kHeader, kHeaderSize);
  out += "1 0 obj\r\n<</Type /3D /Length " + std::to_string(model.size()) +
         " /AN 22 0 R /VA 0 0 R  /Filter /FlateDecode /Subtype /U3D>>stream\r\n";
  // The deflated bytes are copied as well, which keeps this comparison independent of how the
  // model was compressed; the caller checks separately that they inflate to the model.
  out += facts.streamData;
  out += kCloseStream;
  const uint32_t s = static_cast<uint32_t>(out.size());
  out += kBody1;
  out += kFixedView;
  out += kBodySizeMarkup;
  out += "11 0 obj\r<</Subtype /SC /C[0.000 0.000 0.000]>>\rendobj\r";
  out += kBody12;
  out += "18 0 obj\r<</Subtype /P /FOV 30.0/PS /Min>>\rendobj\r";
  out += dates;
  out += kBody2;
  const uint32_t x = static_cast<uint32_t>(out.size());
  // 290, 55 and 50 are the lengths of objects 9, 11 and 18 as built above. The remaining 1930
  // bytes are the constant sections together with the dates object.
  EXPECT_EQ(x, s + 1930 + 290 + 55 + 50);
  // Entry 0 is the head of the free list, and object 1 starts at 16 whatever the model, straight
  // after the header. Each entry is 20 bytes with its line end, so the table takes 12 + 24 * 20 =
  // 492 bytes.
  out += "xref\r\n0 24\r\n0000000000 65535 f\r\n0000000016 00000 n\r\n";
  for (int n = 2; n < 24; ++n) {
    // An entry is 20 characters and a terminator, so 24 is enough.
    char line[24];
    snprintf(line, sizeof line, "%010u 00000 n\r\n", facts.offsets[n]);
    out += line;
  }
  out += kTail1;
  out += std::to_string(x);
  out += kTail2;
  return out;
}

TEST(Save, FilesOfEverySizeFollowTheLayout) {
  // Covers an empty model, a single byte, 65536 with one byte more, twice that size, and 3 MiB.
  for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(65537), size_t(131072), size_t(3) << 20}) {
    SCOPED_TRACE(size);
    ScratchFolder folder;
    const std::string path = folder.File("model.pdf");
    const std::vector<uint8_t> model = SampleModel(size, static_cast<uint32_t>(size));
    ASSERT_EQ(SaveModel(path, model), 0u);
    const std::string file = ReadFile(path);
    const PdfFacts facts = ParsePdf(file);
    ASSERT_TRUE(facts.parsed) << facts.problem;
    EXPECT_EQ(CheckOffsets(file, facts), "");
    EXPECT_EQ(facts.offsets[1], 16u);
    EXPECT_EQ(facts.lengthField, size);
    ASSERT_GE(facts.streamData.size(), 2u);
    // The two bytes with which a zlib stream at the default level begins.
    EXPECT_EQ(facts.streamData.substr(0, 2), "\x78\x9C");
    EXPECT_TRUE(facts.inflateOk);
    EXPECT_TRUE(facts.inflated == std::string(model.begin(), model.end()));
    EXPECT_EQ(ObjectText(file, facts, 19).size(), 92u);
    // After the table come 119 fixed bytes, the table's offset in decimal and 9 closing bytes.
    // With startxref at 2500 this gives 2500 + 492 + 119 + 4 + 9 = 3124.
    EXPECT_EQ(file.size(), facts.startxref + 492 + 119 + std::to_string(facts.startxref).size() + 9);
    EXPECT_EQ(file.substr(file.size() - 7), "%%EOF\r\n");
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(file == ExpectedFile(model, file, facts)) << "bytes outside the computed objects differ";
    // Nothing but the output is left in its folder.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"model.pdf"});
  }
}

TEST(Save, FittedViewAndColourReachTheFile) {
  TestComponentControl& control = RecordingComponent();
  control.u3d = SampleModel(5000);
  control.boxResult = 0;
  // The smallest corner comes first, then the largest. The centre is (5, 10, 10) and the diagonal
  // is the root of 100 + 400 + 400, which is 30. That is the distance in /CO, and its inverse
  // 0.033333 is the scale in /OS.
  const float box[6] = {0, 0, 0, 10, 20, 20};
  std::copy(box, box + 6, control.box);
  ScratchFolder folder;
  const std::string path = folder.File("view.pdf");
  std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(path));
  document->SetUserOption(ZUNOString("*.Writer.BackgroundColor"), ZUNOString("1 0.5 0.25"));
  // The option was set after the import, so it has to be processed here to reach the file.
  document->ProcessUserOptions();
  ASSERT_EQ(document->Save(), 0u);
  const std::string file = ReadFile(path);
  const PdfFacts facts = ParsePdf(file);
  ASSERT_TRUE(facts.parsed) << facts.problem;
  EXPECT_EQ(CheckOffsets(file, facts), "");
  EXPECT_NE(ObjectText(file, facts, 9).find("/CO 30.000 "), std::string::npos);
  EXPECT_NE(ObjectText(file, facts, 9).find(" -22.208 -0.993 16.237]"), std::string::npos);
  EXPECT_EQ(ObjectText(file, facts, 11), "11 0 obj\r<</Subtype /SC /C[1.000 0.500 0.250]>>\rendobj\r");
  EXPECT_EQ(ObjectText(file, facts, 18), "18 0 obj\r<</FOV 859.200/OB/Min/OS 0.033333/Subtype/O>>\rendobj\r");
  // The named views look at the same centre from the same distance.
  EXPECT_NE(ObjectText(file, facts, 13).find("/CO 30.000 "), std::string::npos);
  EXPECT_NE(ObjectText(file, facts, 13).find(" -25.000 10.000 10.000]"), std::string::npos);
  // From the centre (5, 10, 10) this position is (15, 15, 21.213) away, whose length is again 30.
  // Object 13 sits at 5 - 30 = -25 on the x axis with y and z at the centre.
  EXPECT_NE(ObjectText(file, facts, 16).find(" 20.000 25.000 31.213]"), std::string::npos);
  EXPECT_EQ(ObjectText(file, facts, 17).substr(0, 9), "17 0 obj\r");
}

TEST(Save, NumbersUseAPeriodUnderACommaLocale) {
  // Copied into a string, because the buffer setlocale returns may be overwritten by the next
  // call.
  const std::string previous = setlocale(LC_ALL, nullptr);
  bool german = false;
  // The locale's name differs between platforms, so several spellings are tried and the first that
  // exists stays active.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de-DE", "German_Germany.1252"})
    if (!german && setlocale(LC_ALL, name) != nullptr) german = true;
  if (!german) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 0.5);
  // Confirms that ordinary formatting does give a comma now; without that the checks below would
  // pass for the wrong reason.
  EXPECT_STREQ(probe, "0,5") << "the locale should use a comma";
  TestComponentControl& control = RecordingComponent();
  control.u3d = SampleModel(3000);
  control.boxResult = 0;
  // A cube of side 2 has the diagonal 3.464, the /CO expected below, and the inverse 0.288675 in
  // /OS.
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  std::copy(box, box + 6, control.box);
  ScratchFolder folder;
  const std::string path = folder.File("komma.pdf");
  std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(path));
  document->SetUserOption(ZUNOString("*.Writer.BackgroundColor"), ZUNOString("1 0.5 0.25"));
  document->ProcessUserOptions();
  const ZUNOResult result = document->Save();
  // Restored before the first ASSERT, which would leave the test at once and keep the comma locale
  // for all later tests.
  setlocale(LC_ALL, previous.c_str());
  ASSERT_EQ(result, 0u);
  const std::string file = ReadFile(path);
  const PdfFacts facts = ParsePdf(file);
  ASSERT_TRUE(facts.parsed) << facts.problem;
  EXPECT_NE(ObjectText(file, facts, 9).find("/CO 3.464 "), std::string::npos);
  EXPECT_NE(ObjectText(file, facts, 9).find(" -3.142 -1.269 0.720]"), std::string::npos);
  EXPECT_EQ(ObjectText(file, facts, 11), "11 0 obj\r<</Subtype /SC /C[1.000 0.500 0.250]>>\rendobj\r");
  EXPECT_EQ(ObjectText(file, facts, 18), "18 0 obj\r<</FOV 99.212/OB/Min/OS 0.288675/Subtype/O>>\rendobj\r");
}

TEST(Save, ExtensionIsForcedToPdf) {
  struct Case {
    const char* name;
    const char* written;
    std::vector<std::string> warnings;
  };
  // The extension is compared without regard to case and an accepted spelling is kept as given.
  // Anything else is replaced, with a warning that names the old extension.
  const Case cases[] = {
      {"a.pdf", "a.pdf", {}},
      {"b.PDF", "b.PDF", {}},
      {"c.Pdf", "c.Pdf", {}},
      {"d.u3d", "d.pdf", {"Output PDF file extension has been replaced from\"u3d\" to \"pdf\" "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    ZUNOWarningCollector warnings;
    ASSERT_EQ(SaveModel(folder.File(c.name), SampleModel(100)), 0u);
    EXPECT_EQ(warnings.Messages(), c.warnings);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{c.written});
  }
}

TEST(Save, ImportHandsTheComponentWhatItNeeds) {
  TestComponentControl& control = RecordingComponent();
  ScratchFolder folder;
  fs::create_directory(folder.File("out"));
  ZUNO3DPDFDocument source(true, false);
  ZUNODocument* made = nullptr;
  ASSERT_EQ(ZUNO3DPDFWriterCreateDocument(&made), 0);
  std::unique_ptr<ZUNODocument> document(made);
  document->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(folder.File("out/model.pdf").c_str())));
  ASSERT_EQ(document->PreProcess(), 0u);
  // The import is made to fail on purpose: the calls before it must still have happened in this
  // order, and the component's code must come back to the caller.
  control.importResult = ZUNO_FAILURE;
  EXPECT_EQ(document->Import(&source, nullptr), ZUNO_FAILURE);
  EXPECT_EQ(control.calls,
            (std::vector<std::string>{"SetTranslationContext", "SetStreamFile", "SetPartName", "Import"}));
  // The part name is the output file's name without folder and extension.
  EXPECT_EQ(control.partName, "model");
  EXPECT_EQ(control.importSource, &source);
  // Made from the bare name "model.pdf": not in the output folder.
  EXPECT_EQ(fs::path(control.streamFilePath).filename().string().rfind("model.", 0), 0u) << control.streamFilePath;
  EXPECT_NE(fs::path(control.streamFilePath).parent_path(), fs::path(folder.File("out")));
}

TEST(Save, ImportWithoutRoomForTheStreamFileFails) {
#if defined(_WIN32)
  GTEST_SKIP() << "the temporary folder comes from TMPDIR on POSIX only";
#else
  TestComponentControl& control = RecordingComponent();
  ScratchFolder folder;
  const char* previous = getenv("TMPDIR");
  // Copied, because changing the environment may invalidate the pointer from getenv. The pointer
  // itself is only tested for null later, to tell an unset variable from an empty one.
  const std::string saved = previous ? previous : "";
  SetEnvironment("TMPDIR", folder.File("missing-folder"));
  ZUNO3DPDFDocument document(false, true);
  document.SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(folder.File("m.pdf").c_str())));
  ASSERT_EQ(document.PreProcess(), 0u);
  const ZUNOResult result = document.Import(nullptr, nullptr);
  // Put back before the checks, so the missing folder cannot disturb anything that needs a
  // temporary file later.
  if (previous) {
    SetEnvironment("TMPDIR", saved);
  } else {
    UnsetEnvironment("TMPDIR");
  }
  EXPECT_EQ(result, ZUNO_FAILURE);
  // The context was handed over; the file that could not be made was not.
  EXPECT_EQ(control.calls, std::vector<std::string>{"SetTranslationContext"});
  EXPECT_NE(document.GetLastError().find("m.pdf"), std::string::npos);
#endif
}

TEST(Save, NoHandlerTouchesNothing) {
  UseComponent("nullfactory");
  ScratchFolder folder;
  ZUNODocument* made = nullptr;
  ASSERT_EQ(ZUNO3DPDFWriterCreateDocument(&made), 0);
  std::unique_ptr<ZUNODocument> document(made);
  // With a handler, the extension u3d would be replaced with a warning. That no warning comes
  // shows that Save stops before it looks at the name.
  document->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(folder.File("x.u3d").c_str())));
  {
    // Takes the warning of the failed binding, so that the collector below sees only what Save
    // itself fires.
    ZUNOWarningCollector ignored;
    EXPECT_EQ(document->PreProcess(), ZUNO_NO_HANDLER);
  }
  ZUNOWarningCollector warnings;
  EXPECT_EQ(document->Save(), ZUNO_NO_HANDLER);
  EXPECT_TRUE(warnings.Messages().empty());
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(Save, ComponentProblemsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(TestComponentControl&)> setUp;
    uint32_t result;
  };
  // A failure code from the component reaches the caller unchanged, as 0x1000007 shows. If the
  // stream file is missing there is no code to pass on, and Save reports ZUNO_FAILURE.
  const Case cases[] = {
      {"write fails", [](TestComponentControl& c) { c.writeResult = ZUNO_FAILURE; }, ZUNO_FAILURE},
      {"write fails otherwise", [](TestComponentControl& c) { c.writeResult = 0x1000007; }, 0x1000007},
      {"no stream file", [](TestComponentControl& c) { c.dropStreamFile = true; }, ZUNO_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestComponentControl& control = RecordingComponent();
    control.u3d = SampleModel(100);
    // Has to come before MakeImportedWriter, so that the component is already set up when the
    // document binds to it.
    c.setUp(control);
    ScratchFolder folder;
    WriteFile(folder.File("old.pdf"), "earlier contents");
    std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(folder.File("old.pdf")));
    EXPECT_EQ(document->Save(), c.result);
    EXPECT_EQ(ReadFile(folder.File("old.pdf")), "earlier contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"old.pdf"});
    EXPECT_NE(document->GetLastError().find("old.pdf"), std::string::npos) << document->GetLastError();
  }
}

TEST(Save, ReplacesAnEarlierFileOnSuccess) {
  ScratchFolder folder;
  WriteFile(folder.File("m.pdf"), "earlier contents");
  ASSERT_EQ(SaveModel(folder.File("m.pdf"), SampleModel(100)), 0u);
  EXPECT_TRUE(ParsePdf(ReadFile(folder.File("m.pdf"))).parsed);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"m.pdf"});
}

TEST(Save, ReadOnlyFileAndFolderAreLeftAlone) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX permissions";
#else
  ScratchFolder folder;
  WriteFile(folder.File("ro.pdf"), "keep me");
  // Only the file loses its write permission. On POSIX replacing a file depends on the folder,
  // which is still writable, so Save has to look at the file itself to refuse.
  fs::permissions(folder.File("ro.pdf"), fs::perms::owner_read);
  TestComponentControl& control = RecordingComponent();
  control.u3d = SampleModel(100);
  {
    std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(folder.File("ro.pdf")));
    EXPECT_EQ(document->Save(), ZUNO_FAILURE);
    EXPECT_NE(document->GetLastError().find("read-only"), std::string::npos) << document->GetLastError();
  }
  EXPECT_EQ(ReadFile(folder.File("ro.pdf")), "keep me");
  fs::create_directory(folder.File("dir.pdf"));
  // The file inside shows that the folder was neither emptied nor replaced.
  WriteFile(folder.File("dir.pdf/inside"), "x");
  EXPECT_EQ(SaveModel(folder.File("dir.pdf"), SampleModel(100)), ZUNO_FAILURE);
  EXPECT_TRUE(fs::is_directory(folder.File("dir.pdf")));
  EXPECT_EQ(ReadFile(folder.File("dir.pdf/inside")), "x");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"dir.pdf", "ro.pdf"}));
#endif
}

TEST(Save, MissingFolderFailsWithTheFileNamed) {
  ScratchFolder folder;
  TestComponentControl& control = RecordingComponent();
  control.u3d = SampleModel(10);
  // The folder "nowhere" is never made. The import does not need it, because the stream file is
  // not placed in the output folder; only Save runs into it.
  std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(folder.File("nowhere/m.u3d")));
  ZUNOWarningCollector warnings;
  EXPECT_EQ(document->Save(), ZUNO_FAILURE);
  // The extension warning stands although the write failed.
  EXPECT_EQ(warnings.Messages(),
            std::vector<std::string>{"Output PDF file extension has been replaced from\"u3d\" to \"pdf\" "});
  // The error names the file as the caller gave it, m.u3d, and not the m.pdf that Save tried to
  // write.
  EXPECT_NE(document->GetLastError().find("m.u3d"), std::string::npos) << document->GetLastError();
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(Save, NamesOutsideAscii) {
  ScratchFolder folder;
  // The paths are UTF-8, and u8path converts them to the form the platform uses for its file
  // names.
  fs::create_directory(fs::u8path(folder.File("mod\xC3\xA8les")));
  // The letters c and e are written as escapes because both are hexadecimal digits and would
  // otherwise be read as part of the \xA8 before them.
  const std::string path = folder.File("mod\xC3\xA8les/pi\xC3\xA8\x63\x65.pdf");
  const std::vector<uint8_t> model = SampleModel(1000);
  ASSERT_EQ(SaveModel(path, model), 0u);
  std::ifstream in(fs::u8path(path), std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const PdfFacts facts = ParsePdf(file);
  ASSERT_TRUE(facts.parsed) << facts.problem;
  EXPECT_TRUE(facts.inflated == std::string(model.begin(), model.end()));
}

TEST(Save, ModelsOfTwoGibibytesAreRefusedBeforeWriting) {
  TestComponentControl& control = RecordingComponent();
  ScratchFolder folder;
  WriteFile(folder.File("big.pdf"), "earlier contents");
  std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(folder.File("big.pdf")));
  // A sparse stream file: measured, never read.
  std::error_code error;
  // Done after the import, which is when the path of the stream file is known. The error code form
  // lets a file system that cannot make such a file skip the test and not throw.
  fs::resize_file(control.streamFilePath, uint64_t(1) << 31, error);
  if (error) GTEST_SKIP() << "cannot make a 2 GiB sparse file: " << error.message();
  control.writeFile = false;
  // The memory in use before Save, the baseline for the limit below: Save may go at most 1 MiB
  // above it, far less than a buffer for the 2 GiB model would take.
  const size_t peak = ZUNOMemoryManager::GetBytesOutstanding();
  ZUNOMemoryManager::ResetPeak();
  EXPECT_EQ(document->Save(), ZUNO_FAILURE);
  EXPECT_LT(ZUNOMemoryManager::GetPeakBytes(), peak + (1u << 20)) << "no buffer for the model may be taken";
  EXPECT_EQ(ReadFile(folder.File("big.pdf")), "earlier contents");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"big.pdf"});
  EXPECT_NE(document->GetLastError().find("2 GiB"), std::string::npos) << document->GetLastError();
  // Shrinks the file again so that it does not keep its huge size after the test.
  fs::resize_file(control.streamFilePath, 0, error);
}

TEST(Save, CreatePDFFileRefusesSizesTheTableCannotHold) {
  ScratchFolder folder;
  ZUNO3DPDFDocument document(false, true);
  // A single byte stands for the data, so the call has to refuse by the size alone, before it
  // reads from the buffer. The sizes tried are 2 GiB and the largest 32-bit value.
  unsigned char byte = 0;
  for (uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ZUNO3DPDFWriteUtils::CreatePDFFile(&byte, size, ZUNOFilePath(folder.File("x.pdf").c_str()), &document),
              ZUNO_FAILURE);
  }
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(Save, FixtureModelsAreEmbeddedByteForByte) {
  // Real models are optional; without them the test is skipped and does not fail.
  const std::vector<std::string> fixtures = FixtureU3DFiles();
  if (fixtures.empty()) GTEST_SKIP() << "no U3D fixtures at " << FixturesFolder();
  for (const std::string& u3d : fixtures) {
    SCOPED_TRACE(u3d);
    const std::string bytes = ReadFile(u3d);
    ScratchFolder folder;
    ASSERT_EQ(SaveModel(folder.File("f.pdf"), std::vector<uint8_t>(bytes.begin(), bytes.end())), 0u);
    const std::string file = ReadFile(folder.File("f.pdf"));
    const PdfFacts facts = ParsePdf(file);
    ASSERT_TRUE(facts.parsed) << facts.problem;
    EXPECT_EQ(CheckOffsets(file, facts), "");
    // The stream must inflate to exactly the fixture's bytes, so the writer may not alter the
    // model in any way.
    EXPECT_TRUE(facts.inflated == bytes);
  }
}

}  // namespace
