/*
 * Runs complete loads of 3D PDF documents and checks what reaches the component behind the
 * document. The earlier tests build the bytes with pdflayout or the real writer, take a control
 * from RecordingComponent, set its results where a failure is wanted, and pass both to LoadBytes,
 * which returns the result, the recorded calls, the U3D bytes, the view sphere and the colour. The
 * control is shared with the component, so results are set before the load and recordings are read
 * after it. The later tests drive the document directly, for repeated loads, absent handlers,
 * unusual folder names and null arguments.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PdfLayout.h"
#include "ReadSupport.h"
#include "TestSupport.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNO3DPDFReadUtils.h"
#include "ZUNODefaultTxtBuffer.h"
#include "ZUNOMemoryManager.h"
#include "ZUNORepType.h"

namespace {

using readsupport::LoadBytes;
using readsupport::LoadOutcome;
using testing3dpdf::RecordingComponent;
using testing3dpdf::ScratchFolder;

// The order of calls in a load where Load returns 0: FinishLoad comes next, then the view and the
// colour. Tests compare the complete list, so an extra, missing or swapped call fails them.
const std::vector<std::string> kFullLoad = {"Load", "FinishLoad", "ApplyViewSphere", "ApplyBackgroundColor"};

// Saves `model` through the real writer with the given box (or none) and colour.
std::string WriteWithWriter(const ScratchFolder& folder, const std::string& model, const float* box,
                            const char* colour) {
  TestComponentControl& control = RecordingComponent();
  control.u3d.assign(model.begin(), model.end());
  // Without a box the control keeps whatever RecordingComponent gave it. The six floats are the
  // three lower bounds followed by the three upper ones; the round trip below pairs box[0] with
  // box[3] and so on.
  if (box != nullptr) {
    control.boxResult = 0;
    for (int i = 0; i < 6; ++i) control.box[i] = box[i];
  }
  const std::string path = folder.File("written.pdf");
  std::unique_ptr<ZUNO3DPDFDocument> writer(testing3dpdf::MakeImportedWriter(path));
  if (!writer) return std::string();
  // The colour goes in before ProcessUserOptions, and both steps come before Save. A null writer
  // or a failed save ends in an empty string, which the caller must check before it loads
  // anything.
  if (colour != nullptr) writer->SetUserOption(ZUNOString(L"*.Writer.BackgroundColor"), ZUNOString(colour));
  writer->ProcessUserOptions();
  if (writer->Save() != 0) return std::string();
  return testing3dpdf::ReadFile(path);
}

TEST(ZUNO3DPDFLoad, TheLayoutExampleGivesItsOffsetsAndLoads) {
  std::string compressed;
  const std::string model = pdflayout::ModelWithCompressedSize(10000, 4000, compressed);
  ASSERT_EQ(compressed.size(), 4000u) << "no model compresses to 4000 bytes";
  pdflayout::Pieces pieces;
  pieces.lengthField = 10000;
  pieces.data = compressed;
  pieces.object9 = pdflayout::FixedView();
  pieces.object11 = pdflayout::Background(0.0, 0.0, 0.0);
  pieces.object18 = pdflayout::PerspectiveProjection();
  pieces.object19 = pdflayout::Dates();
  std::vector<uint32_t> entries;
  uint32_t startxref = 0;
  const std::string file = pdflayout::Assemble(pieces, &entries, &startxref);
  // The table takes 12 bytes of heading and 24 entries of 20 bytes, 492 in all, so it ends at 6461
  // + 492 = 6953. The remaining 132 bytes up to 7085 are the trailer with the four digits of the
  // offset.
  ASSERT_EQ(startxref, 6461u);
  ASSERT_EQ(file.size(), 7085u);

  ScratchFolder folder;
  testing3dpdf::WriteFile(folder.File("example.pdf"), file);
  {
    ZUNODefaultTxtBuffer buffer(ZUNOFileHandle::Create(ZUNOFilePath(folder.File("example.pdf").c_str())), false);
    // The length digits come after the 16 header bytes and the first 29 bytes of object 1, so
    // their place does not depend on the stream or on the number itself.
    buffer.SetOffsetExplicit(ZUNO3DPDFReadUtils::kLengthOffset);
    int length = 0;
    EXPECT_EQ(buffer.ReadInt(length), ZUNO_SUCCESS);
    EXPECT_EQ(length, 10000);
    unsigned int object1 = 0, streamEnd = 0, view = 0, background = 0;
    EXPECT_EQ(ZUNO3DPDFReadUtils::GetU3dBufferOffset(&buffer, object1, streamEnd, view, background), ZUNO_SUCCESS);
    // Object 1 follows the 16-byte header. Its opening text, with a five-digit length, takes 101
    // bytes, so the data runs from 117 to 4117. The 19 closing bytes put object 2 at 4136, 576
    // bytes of fixed text put the view at 4712, and 290 bytes of view plus 62 of object 10 put the
    // background at 5064.
    EXPECT_EQ(object1, 16u);
    EXPECT_EQ(streamEnd, 4117u);
    EXPECT_EQ(view, 4712u);
    EXPECT_EQ(background, 5064u);
  }
  TestComponentControl& control = RecordingComponent();
  const LoadOutcome outcome = LoadBytes(folder, file, control);
  EXPECT_EQ(outcome.result, 0u) << outcome.lastError;
  EXPECT_EQ(outcome.calls, kFullLoad);
  // The data start is 117 and the stream 4000 bytes: anything else would not
  // inflate to the model.
  EXPECT_TRUE(outcome.u3d == model);
  EXPECT_TRUE(outcome.temporaryGone);
}

TEST(ZUNO3DPDFLoad, TheSearchTakesTheFirstExactStartxrefLine) {
  const std::string model = pdflayout::SampleModel(3000);
  const std::string good = pdflayout::SimpleFile(model);
  // An incremental update appends a second table and "startxref" pointing at
  // nothing useful; the first one stays in force.
  const std::string updated = good + "xref\r\n0 1\r\n0000000000 65535 f\r\ntrailer\r\n<<>>\r\nstartxref\r\n5\r\n%%EOF\r\n";
  // A "startxref " line with a trailing blank is no match, so the real one is found.
  std::string blank = good;
  const size_t trailer = blank.find("trailer\r\n");
  // A PDF trailer stands after the cross-reference table, so text inserted here moves none of the
  // offsets in the table, nor the table itself. The genuine startxref number therefore stays
  // correct.
  blank.insert(trailer, "startxref \r\n1\r\n");
  // The first exact line decides even when it leads nowhere.
  std::string wrongFirst = good;
  // Byte 12 lies inside the 16-byte header, where no table can start. The correct startxref
  // further down must not rescue the load.
  wrongFirst.insert(wrongFirst.find("trailer\r\n"), "startxref\r\n12\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {{"two startxref", updated, true}, {"startxref with blank", blank, true},
               {"first leads nowhere", wrongFirst, false}};
  for (const Case& c : cases) {
    ScratchFolder folder;
    TestComponentControl& control = RecordingComponent();
    const LoadOutcome outcome = LoadBytes(folder, c.bytes, control);
    EXPECT_EQ(outcome.result == 0, c.loads) << c.name << ": " << outcome.lastError;
    if (c.loads) {
      EXPECT_TRUE(outcome.u3d == model) << c.name;
    }
  }
}

TEST(ZUNO3DPDFLoad, RoundTripsThroughTheWriter) {
  const float box[6] = {-3.5f, 0.25f, 10.0f, 7.0f, 12.5f, 40.0f};
  // Besides the empty and the one-byte model, the sizes sit on and just past multiples of 64 KiB,
  // with 5 MiB as a long run. The size also seeds the sample, so the models differ in content as
  // well as in length.
  const size_t sizes[] = {0, 1, 65536, 65537, 131072, 5u << 20};
  for (size_t size : sizes) {
    SCOPED_TRACE("a model of " + std::to_string(size) + " bytes");
    ScratchFolder folder;
    const std::string model = pdflayout::SampleModel(size, static_cast<uint32_t>(size));
    const std::string file = WriteWithWriter(folder, model, box, "0.1 0.5 0.25");
    ASSERT_FALSE(file.empty()) << size;
    // The call list is compared as a whole below, so nothing recorded while the file was being
    // written may remain in it.
    TestComponentControl& control = RecordingComponent();
    const LoadOutcome outcome = LoadBytes(folder, file, control, "back.pdf");
    EXPECT_EQ(outcome.result, 0u) << size << ": " << outcome.lastError;
    EXPECT_EQ(outcome.calls, kFullLoad) << size;
    EXPECT_EQ(outcome.temporaryFiles, 1) << size;
    EXPECT_EQ(outcome.u3d.size(), model.size());
    EXPECT_TRUE(outcome.u3d == model) << size;
    EXPECT_TRUE(outcome.temporaryGone) << size;
    // The writer prints the view to three decimals: the sphere comes back
    // within about a thousandth plus float rounding.
    const float centre[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
    const float radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(outcome.viewTarget[i], centre[i], 0.0015) << size << " axis " << i;
    // The radius is half of the printed CO value, so the rounding error of at most 0.0005 is
    // halved too. That is why this tolerance is tighter than the one for the centre, which adds up
    // the rounding of the position and of CO.
    EXPECT_NEAR(outcome.viewRadius, radius, 0.0006) << size;
    EXPECT_FLOAT_EQ(outcome.colour[0], 0.1f);
    EXPECT_FLOAT_EQ(outcome.colour[1], 0.5f);
    EXPECT_FLOAT_EQ(outcome.colour[2], 0.25f);
  }
}

TEST(ZUNO3DPDFLoad, ViewExamplesReadBackAsStated) {
  // The target is the position plus CO times the direction (0.906923, 0.366421, -0.207912), and
  // the radius is CO / 2. For the first case x is -22.208 + 30 * 0.906923 = 4.99969 and the radius
  // 15. The fixed view is expected to use the same direction, not the third row of its own matrix:
  // 665.432 + 898.472 * 0.906923 = 1480.277.
  struct Case {
    const char* name;
    std::string view;
    float target[3];
    float radius;
  } cases[] = {
      {"box 0..(10,20,20)", pdflayout::ComputedView(30.0, -22.208, -0.993, 16.237), {4.99969f, 9.99963f, 9.99964f}, 15.0f},
      {"unit cube", pdflayout::ComputedView(3.464, -3.142, -1.269, 0.720), {0.0f, 0.0f, 0.0f}, 1.732f},
      {"fixed view", pdflayout::FixedView(), {1480.277f, -0.890f, -743.419f}, 449.236f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pdflayout::Pieces pieces;
    const std::string model = pdflayout::SampleModel(500);
    pieces.lengthField = 500;
    pieces.data = pdflayout::Deflate(model);
    pieces.object9 = c.view;
    pieces.object11 = pdflayout::Background(1.0, 0.5, 0.25);
    pieces.object18 = pdflayout::PerspectiveProjection();
    pieces.object19 = pdflayout::Dates();
    ScratchFolder folder;
    TestComponentControl& control = RecordingComponent();
    const LoadOutcome outcome = LoadBytes(folder, pdflayout::Assemble(pieces), control);
    EXPECT_EQ(outcome.result, 0u) << c.name << ": " << outcome.lastError;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(outcome.viewTarget[i], c.target[i], 0.0005) << c.name << " axis " << i;
    EXPECT_NEAR(outcome.viewRadius, c.radius, 0.0005) << c.name;
    EXPECT_FLOAT_EQ(outcome.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(outcome.colour[1], 0.5f);
    EXPECT_FLOAT_EQ(outcome.colour[2], 0.25f);
  }
}

TEST(ZUNO3DPDFLoad, ADecimalCommaLocaleDoesNotChangeTheNumbers) {
  pdflayout::Pieces pieces;
  pieces.lengthField = 100;
  pieces.data = pdflayout::Deflate(pdflayout::SampleModel(100));
  pieces.object9 = pdflayout::ComputedView(3.464, -3.142, -1.269, 0.720);
  pieces.object11 = pdflayout::Background(0.5, 0.5, 0.5);
  pieces.object18 = pdflayout::PerspectiveProjection();
  pieces.object19 = pdflayout::Dates();
  const std::string file = pdflayout::Assemble(pieces);  // printed before the locale changes
  // A null name only queries the locale. The answer is copied into a string because a later
  // setlocale call may overwrite the storage it points to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  bool commaLocale = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de-DE", "German_Germany.1252"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      commaLocale = true;
      break;
    }
  }
  // A setlocale call that fails leaves the locale as it was, so skipping here has nothing to
  // restore.
  if (!commaLocale) GTEST_SKIP() << "no German locale is installed";
  ScratchFolder folder;
  TestComponentControl& control = RecordingComponent();
  const LoadOutcome outcome = LoadBytes(folder, file, control);
  // The locale belongs to the whole process, so it is put back before the checks. A parser that
  // followed the German locale would stop at the point in "0.500" and give 0, which the colour
  // check would catch.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_FLOAT_EQ(outcome.colour[0], 0.5f);
  EXPECT_NEAR(outcome.viewRadius, 1.732f, 0.0005);
}

// Results of the handler's reading operations and what DoLoad makes of them.
TEST(ZUNO3DPDFLoad, TheFirstFailureDecidesAndTheReadBacksStillRun) {
  // The four results are what the component returns, in call order; expected is what the
  // document's Load reports. When view and colour both fail, the earlier code 0x1000044 is kept. A
  // Load result of 7 is neither 0 nor treated as a failure: FinishLoad is left out, the read-backs
  // run and the document reports 0.
  struct Case {
    const char* name;
    uint32_t load, finish, view, colour;
    uint32_t expected;
    std::vector<std::string> calls;
  } cases[] = {
      {"all succeed", 0, 0, 0, 0, 0, kFullLoad},
      {"Load fails", 0x1000042, 0, 0, 0, 0x1000042, {"Load", "ApplyViewSphere", "ApplyBackgroundColor"}},
      {"FinishLoad fails", 0, 0x1000043, 0, 0, 0x1000043, kFullLoad},
      {"view fails", 0, 0, 0x1000044, 0, 0x1000044, kFullLoad},
      {"colour fails", 0, 0, 0, 0x1000045, 0x1000045, kFullLoad},
      {"view and colour fail", 0, 0, 0x1000044, 0x1000045, 0x1000044, kFullLoad},
      {"Load neither", 7, 0, 0, 0, 0, {"Load", "ApplyViewSphere", "ApplyBackgroundColor"}},
  };
  const std::string file = pdflayout::SimpleFile(pdflayout::SampleModel(2000));
  for (const Case& c : cases) {
    ScratchFolder folder;
    TestComponentControl& control = RecordingComponent();
    control.loadResult = c.load;
    control.finishLoadResult = c.finish;
    control.viewResult = c.view;
    control.colourResult = c.colour;
    const LoadOutcome outcome = LoadBytes(folder, file, control);
    EXPECT_EQ(outcome.result, c.expected) << c.name;
    EXPECT_EQ(outcome.calls, c.calls) << c.name;
    // An error text has to be present exactly when the reported result is not 0.
    EXPECT_EQ(outcome.lastError.empty(), c.expected == 0) << c.name << ": " << outcome.lastError;
  }
}

TEST(ZUNO3DPDFLoad, TheFileIsReadOncePerDocument) {
  ScratchFolder folder;
  const std::string model = pdflayout::SampleModel(700);
  testing3dpdf::WriteFile(folder.File("good.pdf"), pdflayout::SimpleFile(model));
  // Each pass makes a new reader on the same file, once with a load that succeeds and once with
  // one that fails, because the remembered result must be repeated in both cases.
  for (uint32_t loadResult : {0u, 0x1000042u}) {
    TestComponentControl& control = RecordingComponent();
    control.loadResult = loadResult;
    std::unique_ptr<ZUNO3DPDFDocument> reader = readsupport::MakeReader(folder.File("good.pdf"));
    const uint32_t first = reader->Load();
    EXPECT_EQ(first, loadResult);
    control.calls.clear();
    // A second load reads nothing and reports the first one again, so a model
    // that never loaded is never reported as loaded.
    EXPECT_EQ(reader->Load(), first);
    EXPECT_TRUE(control.calls.empty());
  }
}

TEST(ZUNO3DPDFLoad, AWriterBoundHandlerIsKept) {
  ScratchFolder folder;
  testing3dpdf::WriteFile(folder.File("model.pdf"), pdflayout::SimpleFile(pdflayout::SampleModel(300)));
  TestComponentControl& control = RecordingComponent();
  std::unique_ptr<ZUNO3DPDFDocument> document = readsupport::MakeReader(folder.File("model.pdf"));
  // PreProcess binds a handler made for writing. The load that follows has to go through that one,
  // so one writer and no reader is counted, yet the calls are those of an ordinary load.
  EXPECT_EQ(document->PreProcess(), 0u);
  EXPECT_EQ(document->Load(), 0u);
  EXPECT_EQ(control.writersMade, 1);
  EXPECT_EQ(control.readersMade, 0);
  EXPECT_EQ(control.calls, kFullLoad);
}

TEST(ZUNO3DPDFLoad, WithoutAComponentTheLoadFailsAfterReadingTheFile) {
  ScratchFolder folder;
  testing3dpdf::WriteFile(folder.File("model.pdf"), pdflayout::SimpleFile(pdflayout::SampleModel(300)));
  testing3dpdf::UseComponent("nullfactory");
  std::unique_ptr<ZUNO3DPDFDocument> document = readsupport::MakeReader(folder.File("model.pdf"));
  EXPECT_EQ(document->Load(), ZUNO_NO_HANDLER);
  // The message has to name the file, so that the user can tell which load found no handler.
  EXPECT_NE(document->GetLastError().find("model.pdf"), std::string::npos);
  ZUNORepType visualization(L"Visualization");
  ZUNOExportRepresentation* representation = nullptr;
  EXPECT_EQ(document->GetOrvikExportRep(visualization, representation), ZUNO_NO_HANDLER);
}

TEST(ZUNO3DPDFLoad, AFolderWithANonAsciiNameIsReadAndWrittenBeside) {
  ScratchFolder folder;
  const std::string models = folder.File("mod\xC3\xA8les");
  ASSERT_EQ(ZUNOFilePath(models.c_str()).Exists(), false);
  std::filesystem::create_directory(std::filesystem::u8path(models));
  const std::string model = pdflayout::SampleModel(1234);
  {
    // Through a wide path on Windows, where narrow names are not UTF-8.
    const std::string file = pdflayout::SimpleFile(model);
    // The literal is split after \xA8 because a hex escape takes in every hex digit that follows,
    // and the c and e of "ce" are hex digits. The stream closes at the end of this block, so the
    // bytes are on disk before the reader opens the file.
    std::ofstream out(std::filesystem::u8path(models + "/pi\xC3\xA8" "ce.pdf"), std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  TestComponentControl& control = RecordingComponent();
  std::unique_ptr<ZUNO3DPDFDocument> reader = readsupport::MakeReader(models + "/pi\xC3\xA8" "ce.pdf");
  EXPECT_EQ(reader->Load(), 0u) << reader->GetLastError();
  EXPECT_TRUE(std::string(control.loadedBytes.begin(), control.loadedBytes.end()) == model);
  // The path handed to the component must begin with the accented folder, which shows that the
  // temporary file was put beside the PDF.
  EXPECT_EQ(control.loadedPath.compare(0, models.size(), models), 0) << control.loadedPath;
}

TEST(ZUNO3DPDFLoad, ReadBacksCheckTheirArgumentsFirst) {
  ScratchFolder folder;
  testing3dpdf::WriteFile(folder.File("model.pdf"), pdflayout::SimpleFile(pdflayout::SampleModel(300)));
  ZUNODefaultTxtBuffer buffer(ZUNOFileHandle::Create(ZUNOFilePath(folder.File("model.pdf").c_str())), false);
  ZUNO3DPDFDocument unbound(true, false);
  // Neither a buffer nor a handler exists here, and the null argument is the error that must win.
  // With a real buffer the absent handler is reported instead.
  EXPECT_EQ(unbound.ReadCameraPositions(nullptr, 0), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(unbound.ReadBackgroundColor(nullptr, 0), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(unbound.ReadCameraPositions(&buffer, 0), ZUNO_NO_HANDLER);
  EXPECT_EQ(unbound.ReadBackgroundColor(&buffer, 0), ZUNO_NO_HANDLER);
  // The 9s tell a colour that was written as 0 from one that was left untouched.
  float colour[3] = {9, 9, 9};
  unbound.GetBackgroundColor(colour);
  EXPECT_EQ(colour[0], 0.0f);
  ZUNO3DPDFDocument noFile(true, false);
  EXPECT_EQ(noFile.Load(), ZUNO_NULL_ARGUMENT);
}

}  // namespace
