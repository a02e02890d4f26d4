/*
 * Tests the document class directly, without looking at a saved PDF: the types it reports, its
 * options, its header record, and how it binds to the component. Documents that need a component
 * get it in PreProcess, from whatever UseComponent or RecordingComponent set up beforehand; the
 * control object returned by RecordingComponent then shows how many handlers were made, are alive
 * or were released. The other tests leave PreProcess out, which also lets them check what a
 * document without a handler answers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNODocumentInformation.h"
#include "ZUNOFileHandle.h"
#include "ZUNORepType.h"
#include "ZUNOValue.h"
#include "ZUNOWarningEvent.h"

using namespace testing3dpdf;

namespace {

// Turns the list into plain strings in its own order, so the comparisons below check the order as
// well as the contents.
std::vector<std::string> Names(const ZUNORepTypes& types) {
  std::vector<std::string> names;
  for (const ZUNORepType& t : types) names.push_back(t.GetName().ToUTF8());
  return names;
}

ZUNORepTypes Types(std::initializer_list<const char*> names) {
  ZUNORepTypes types;
  for (const char* n : names) types.Add(ZUNORepType(n));
  return types;
}

// Exposes the protected header operation for the header tests.
class HeaderDocument : public ZUNO3DPDFDocument {
 public:
  HeaderDocument() : ZUNO3DPDFDocument(true, false) {}
  using ZUNO3DPDFDocument::UpdateFileHeaderInfo;
};

TEST(Document, IdentityAndRepresentationTypes) {
  ZUNO3DPDFDocument document(false, true);
  ZUNOString type;
  EXPECT_EQ(document.GetType(type), 0u);
  EXPECT_EQ(type.ToUTF8(), "3DPDF");
  EXPECT_FALSE(document.IsThreadSafe());

  ZUNORepTypes exported;
  EXPECT_EQ(document.GetSupportedExportRepTypes(exported), 0u);
  EXPECT_EQ(Names(exported), (std::vector<std::string>{"Header", "Visualization"}));
  ZUNORepTypes preferred;
  EXPECT_EQ(document.GetPreferredExportRepTypes(preferred), 0u);
  EXPECT_EQ(Names(preferred), (std::vector<std::string>{"Visualization"}));
}

TEST(Document, ImportTypesTakeVisualizationThenAssembly) {
  struct Case {
    std::initializer_list<const char*> offered;
    uint32_t result;
    std::vector<std::string> accepted;
  };
  // The accepted order does not follow the offered one: Assembly before Visualization comes back
  // as Visualization, Assembly. Unknown types such as Mesh are dropped, and when nothing is left
  // the call fails with an empty list.
  const Case cases[] = {
      {{"Assembly", "Visualization"}, 0, {"Visualization", "Assembly"}},
      {{"Visualization"}, 0, {"Visualization"}},
      {{"Assembly", "Mesh"}, 0, {"Assembly"}},
      {{"Mesh"}, ZUNO_FAILURE, {}},
      {{}, ZUNO_FAILURE, {}},
  };
  ZUNO3DPDFDocument document(false, true);
  for (const Case& c : cases) {
    // The loop variable is a reference into the array, so subtracting the array start gives the
    // row number; with a copy this would be meaningless.
    SCOPED_TRACE("row " + std::to_string(&c - cases));
    ZUNORepTypes offered = Types(c.offered);
    ZUNORepTypes accepted;
    EXPECT_EQ(document.GetSupportedImportRepTypes(offered, accepted), c.result);
    EXPECT_EQ(Names(accepted), c.accepted);
  }
}

TEST(Document, BackgroundColourOption) {
  struct Case {
    const char* option;  // null: not set
    float r, g, b;
  };
  // Spaces, commas and the hexadecimal form are all accepted, with ff read as 1.0. Text that is no
  // colour is not an error: ProcessUserOptions still returns 0 and the colour stays black.
  const Case cases[] = {
      {nullptr, 0, 0, 0},
      {"1 0.5 0.25", 1.0f, 0.5f, 0.25f},
      {"0.1,0.2,0.3", 0.1f, 0.2f, 0.3f},
      {"#ff0000", 1.0f, 0.0f, 0.0f},
      {"not a colour", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "not set");
    ZUNO3DPDFDocument document(false, true);
    // Filled with nines so that the zeros checked next can only have been written by
    // GetBackgroundColor.
    float fresh[3] = {9, 9, 9};
    document.GetBackgroundColor(fresh);
    EXPECT_EQ(fresh[0], 0.0f);
    EXPECT_EQ(fresh[1], 0.0f);
    EXPECT_EQ(fresh[2], 0.0f);
    // The option has no effect until ProcessUserOptions has run, so it must be set before that
    // call. The null row skips this step and checks that processing without the option succeeds.
    if (c.option) document.SetUserOption(ZUNOString("*.Writer.BackgroundColor"), ZUNOString(c.option));
    EXPECT_EQ(document.ProcessUserOptions(), 0u);
    float colour[3];
    document.GetBackgroundColor(colour);
    EXPECT_FLOAT_EQ(colour[0], c.r) << (c.option ? c.option : "unset");
    EXPECT_FLOAT_EQ(colour[1], c.g);
    EXPECT_FLOAT_EQ(colour[2], c.b);
  }
}

// SetInputDocumentOptions sets the option on the document passed in, not on the one it is called
// on. The last check asks the target for the same option and expects it to be missing there.
TEST(Document, InputOptionsGoToTheSource) {
  ZUNO3DPDFDocument target(false, true);
  ZUNO3DPDFDocument source(true, false);
  EXPECT_EQ(target.SetInputDocumentOptions(nullptr), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(target.SetInputDocumentOptions(&source), 0u);
  ZUNOValue value;
  ASSERT_EQ(source.GetInternalOption(ZUNOString("AddTopNodeForFreeParts"), value), 0u);
  bool flag = false;
  EXPECT_EQ(value.GetBool(flag), 0u);
  EXPECT_TRUE(flag);
  EXPECT_NE(target.GetInternalOption(ZUNOString("AddTopNodeForFreeParts"), value), 0u);
}

TEST(Document, WithoutHandlerEverythingThatNeedsOneSaysSo) {
  // PreProcess is left out on purpose, so no handler is bound when the calls below are made.
  ZUNO3DPDFDocument document(false, true);
  // The sevens show whether a refused call leaves the caller's box as it was.
  float box[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(document.GetBoundingbox(box), ZUNO_NO_HANDLER);
  EXPECT_EQ(box[0], 7.0f);
  ZUNORepType type("Visualization");
  ZUNOExportRepresentation* representation = nullptr;
  EXPECT_EQ(document.GetOrvikExportRep(type, representation), ZUNO_NO_HANDLER);
  EXPECT_EQ(document.Import(nullptr, nullptr), ZUNO_NO_HANDLER);
  EXPECT_EQ(document.Save(), ZUNO_NO_HANDLER);
}

TEST(Document, HeaderRecordOfAFile) {
  ScratchFolder folder;
  const std::string path = folder.File("part.pdf");
  // Four bytes are no complete PDF, yet LoadHeader succeeds: the values checked below do not
  // depend on a model in the file.
  WriteFile(path, "%PDF");
  HeaderDocument document;
  document.SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())));
  EXPECT_EQ(document.LoadHeader(), 0u);
  ZUNODocumentInformation* record = nullptr;
  document.GetFileHeader(record);
  ASSERT_NE(record, nullptr);
  ZUNOString value;
  EXPECT_EQ(record->GetValue(ZUNODocumentInformation::FILE_NAME, value), 0u);
  EXPECT_EQ(value.ToUTF8(), "part.pdf");
  EXPECT_EQ(record->GetValue(ZUNODocumentInformation::DOCUMENT_TYPE, value), 0u);
  EXPECT_EQ(value.ToUTF8(), "Part");
  EXPECT_EQ(record->GetValue(ZUNODocumentInformation::UNITS, value), 0u);
  EXPECT_EQ(value.ToUTF8(), "Millimeter");
  EXPECT_EQ(record->GetValue(ZUNODocumentInformation::MODIFICATION_DATE, value), 0u);
  // The date depends on when the file was written, so the test only asks that there is one.
  EXPECT_FALSE(value.IsEmpty());
  ZUNOUnit unit = ZUNO_UNIT_UNKNOWN;
  document.GetUnit(unit);
  EXPECT_EQ(unit, ZUNO_UNIT_MILLIMETRE);
}

// A failed LoadHeader still leaves a usable record. File name, document type and units are filled
// in, and only the modification date is absent, so callers may read the record in spite of the
// failure result.
TEST(Document, HeaderRecordWithoutModificationDateStillNamesTheFile) {
  ScratchFolder folder;
  HeaderDocument document;
  // A file that does not exist has no modification date.
  document.SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(folder.File("gone.pdf").c_str())));
  const ZUNOResult result = document.LoadHeader();
  EXPECT_TRUE(result.IsFailure());
  ZUNODocumentInformation* record = nullptr;
  document.GetFileHeader(record);
  ASSERT_NE(record, nullptr);
  ZUNOString value;
  EXPECT_EQ(record->GetValue(ZUNODocumentInformation::FILE_NAME, value), 0u);
  EXPECT_EQ(value.ToUTF8(), "gone.pdf");
  EXPECT_EQ(record->GetValue(ZUNODocumentInformation::DOCUMENT_TYPE, value), 0u);
  EXPECT_EQ(record->GetValue(ZUNODocumentInformation::UNITS, value), 0u);
  EXPECT_FALSE(record->HasValue(ZUNODocumentInformation::MODIFICATION_DATE));
}

TEST(Document, OperationsOnADocumentWithoutFileRefuseCleanly) {
  HeaderDocument reader;
  // Called directly, which HeaderDocument makes possible, to see the result of the missing file
  // handle and that no record is created on the way.
  EXPECT_EQ(reader.UpdateFileHeaderInfo(), ZUNO_NULL_ARGUMENT);
  ZUNODocumentInformation* record = nullptr;
  reader.GetFileHeader(record);
  EXPECT_EQ(record, nullptr) << "nothing else happens";
  TestComponentControl& control = RecordingComponent();
  ZUNO3DPDFDocument writer(false, true);
  // Binding works without a file handle. The two calls below therefore fail because of the missing
  // file and not the missing handler, and the empty call list shows that the component was not
  // asked at all.
  ASSERT_EQ(writer.PreProcess(), 0u);
  EXPECT_EQ(writer.Import(nullptr, nullptr), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(writer.Save(), ZUNO_NULL_ARGUMENT);
  EXPECT_TRUE(control.calls.empty());
}

// A second PreProcess succeeds without making another writer. The inner block ends the document's
// life, so the counts after it show that the destructor gave back the one handler.
TEST(Document, BindsOnceAndReleasesOnDestruction) {
  TestComponentControl& control = RecordingComponent();
  {
    ZUNO3DPDFDocument document(false, true);
    EXPECT_EQ(document.PreProcess(), 0u);
    EXPECT_EQ(document.PreProcess(), 0u);
    EXPECT_EQ(control.writersMade, 1);
    EXPECT_EQ(control.handlersAlive, 1);
  }
  EXPECT_EQ(control.released, 1);
  EXPECT_EQ(control.handlersAlive, 0);
}

TEST(Document, WithoutComponentTriesAgainLater) {
  // A failed binding is not remembered: the same document returns ZUNO_NO_HANDLER now and binds
  // once a working component is in place.
  UseComponent("nullfactory");
  ZUNO3DPDFDocument document(false, true);
  {
    // Lives only for the first attempt, so the message is checked against exactly that PreProcess.
    ZUNOWarningCollector warnings;
    EXPECT_EQ(document.PreProcess(), ZUNO_NO_HANDLER);
    EXPECT_EQ(warnings.Messages(), std::vector<std::string>{"Can not load PDF Stream from ZUNO3DPDFU3DStream"});
  }
  TestComponentControl& control = RecordingComponent();
  EXPECT_EQ(document.PreProcess(), 0u);
  EXPECT_EQ(control.writersMade, 1);
}

}  // namespace
