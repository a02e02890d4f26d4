#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOScene.h"
#include "ZUNOTranslator.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs translations against the fake plug-ins in a scratch folder of its own.
class TranslatorTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(testing::TempDir()) / (std::string("plexon_translator_") + ProcessTag() + "_" + test->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    log_ = folder_ / "calls.log";
    input_ = Path("model.u3d");
    WriteAll(input_, "U3D\0fake");
  }
  void TearDown() override {
    std::error_code ignored;
    // Windows refuses to delete a read-only file.
    fs::permissions(folder_ / "readonly.stl", fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> Calls() const { return Lines(ReadAll(log_)); }

  fs::path folder_;
  fs::path log_;
  std::string input_;
  ScopedEnvironment plugins_{"ZUNO_PLUGIN_PATH", ZUNO_FAKE_PLUGIN_ROOT};
  ScopedEnvironment readGate_{"ZUNO_READ_3DPDF", nullptr};
  std::unique_ptr<ScopedEnvironment> logVariable_;

  void EnableLog() { logVariable_.reset(new ScopedEnvironment("ZUNO_FAKE_LOG", log_.string().c_str())); }
};

}  // namespace

TEST_F(TranslatorTest, DrivesBothDocumentsInTheTranslationOrder) {
  EnableLog();
  ZUNOTranslator translator;
  translator.SetWriterOption("*.Writer.BackgroundColor", "1 0 0");
  translator.SetReaderOption("*.Reader.Deflection", "0.01");
  const std::string output = Path("model.stl");
  ASSERT_TRUE(translator.Translate(input_, output).IsSuccess()) << translator.GetError();
  EXPECT_EQ(ReadAll(output), "fake output");
  const std::vector<std::string> expected = {
      "ZUNOU3D reader SetFileHandle",
      "ZUNOU3D reader SetTranslationContext",
      "ZUNOMesh writer SetFileHandle",
      "ZUNOMesh writer SetTranslationContext",
      "ZUNOMesh writer SetInputDocumentOptions",
      "ZUNOU3D reader SetInternalOption AddTopNodeForFreeParts",
      "ZUNOU3D reader SetInternalOption GeometryWanted",
      "ZUNOU3D reader LoadHeader",
      "ZUNOU3D reader Load top=1 deflection=0.01",
      "ZUNOMesh writer PreProcess",
      "ZUNOMesh writer ProcessUserOptions 1 0 0",
      "ZUNOU3D reader GetSupportedExportRepTypes",
      "ZUNOMesh writer GetSupportedImportRepTypes",
      "ZUNOMesh writer Import 1",
      "ZUNOMesh writer Save",
      "ZUNOMesh writer Destroy",
      "ZUNOU3D reader Destroy",
  };
  EXPECT_EQ(Calls(), expected);
  ASSERT_EQ(translator.GetWarnings().size(), 1u);
  EXPECT_EQ(translator.GetWarnings()[0], "fake ZUNOU3D loaded with a warning");
}

TEST_F(TranslatorTest, TheSourcesBackgroundIsKeptUnlessAnotherIsGiven) {
  EnableLog();
  ZUNOTranslator inherits;
  ASSERT_TRUE(inherits.Translate(input_, Path("a.stl")).IsSuccess()) << inherits.GetError();
  ZUNOTranslator overrides;
  overrides.SetWriterOption("*.Writer.BackgroundColor", "#ffffff");
  ASSERT_TRUE(overrides.Translate(input_, Path("b.stl")).IsSuccess()) << overrides.GetError();
  std::vector<std::string> seen;
  for (const std::string& call : Calls()) {
    if (call.find("ProcessUserOptions") != std::string::npos) seen.push_back(call);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ZUNOMesh writer ProcessUserOptions 0.25 0.5 1",
                                            "ZUNOMesh writer ProcessUserOptions #ffffff"}));
}

TEST_F(TranslatorTest, WarningsReachTheSinkAsTheyCome) {
  std::vector<std::string> seen;
  ZUNOTranslator translator;
  translator.SetWarningSink(
      [](const char* message, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(message); },
      &seen);
  ASSERT_TRUE(translator.Translate(input_, Path("out.u3d")).IsSuccess()) << translator.GetError();
  EXPECT_EQ(seen, (std::vector<std::string>{"fake ZUNOU3D loaded with a warning"}));
}

TEST_F(TranslatorTest, AFailedStepLeavesTheOutputPathAsItWas) {
  struct Case {
    const char* option;
    const char* value;
    bool partial;
    const char* message;  // part of the error
  };
  const Case cases[] = {
      {"*.Reader.FakeFail", "LoadHeader", false, "model.u3d"},
      {"*.Reader.FakeFail", "Load", false, "fake: the model cannot be read"},
      {"*.Reader.FakeFail", "Throw", false, "stopped: fake library gave up"},
      {"*.Writer.FakeFail", "PreProcess", false, "model stream component"},
      {"*.Writer.FakeFail", "Import", false, "could not be converted"},
      {"*.Writer.FakeFail", "Save", false, "out.stl"},
      {"*.Writer.FakeFail", "Save", true, "the disk is full"},
  };
  for (const Case& c : cases) {
    for (bool earlierFile : {false, true}) {
      const std::string output = Path("out.stl");
      fs::remove(output);
      if (earlierFile) WriteAll(output, "earlier");
      ZUNOTranslator translator;
      if (std::string(c.option).find("Reader") != std::string::npos) translator.SetReaderOption(c.option, c.value);
      else translator.SetWriterOption(c.option, c.value);
      if (c.partial) translator.SetWriterOption("*.Writer.FakePartial", "1");
      const std::string label = std::string(c.value) + (c.partial ? " partial" : "") +
                                (earlierFile ? " over an earlier file" : "");
      EXPECT_TRUE(translator.Translate(input_, output).IsFailure()) << label;
      EXPECT_NE(translator.GetError().find(c.message), std::string::npos) << label << ": " << translator.GetError();
      EXPECT_EQ(translator.GetError().find('\n'), std::string::npos) << label;
      if (c.partial) {
        // The fake writer writes in place, as another program writing there
        // meanwhile would: a file the run did not stage itself is never
        // removed, whoever wrote it.
        EXPECT_EQ(ReadAll(output), "partial") << label;
      } else if (earlierFile) {
        EXPECT_EQ(ReadAll(output), "earlier") << label;
      } else {
        EXPECT_FALSE(fs::exists(output)) << label;
      }
    }
  }
}

TEST_F(TranslatorTest, BadFilesAreRefusedWithAMessageNamingThem) {
  fs::create_directories(folder_ / "afolder.stl");
  WriteAll(folder_ / "readonly.stl", "kept");
  fs::permissions(folder_ / "readonly.stl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  WriteAll(folder_ / "notes.txt", "text");
  struct Case {
    std::string input;
    std::string output;
    std::string named;     // the file the message names
    std::string problem;   // part of the message
  };
  const Case cases[] = {
      {Path("missing.u3d"), Path("a.stl"), "missing.u3d", "no such file"},
      {Path("afolder.stl"), Path("a.u3d"), "afolder.stl", "folder"},
      {Path("notes.txt"), Path("a.stl"), "notes.txt", "unsupported input format '.txt'"},
      {input_, Path("a.docx"), "a.docx", "unsupported output format '.docx'"},
      {input_, Path("a"), "a", "unsupported output format"},
      {input_, Path("nowhere/a.stl"), "nowhere", "does not exist"},
      {input_, Path("afolder.stl"), "afolder.stl", "is a folder"},
      {input_, Path("readonly.stl"), "readonly.stl", "cannot be written"},
      {input_, input_, "model.u3d", "overwrite the input"},
      {input_, (folder_ / "." / "model.u3d").string(), "model.u3d", "overwrite the input"},
  };
  for (const Case& c : cases) {
    ZUNOTranslator translator;
    EXPECT_TRUE(translator.Translate(c.input, c.output).IsFailure()) << c.input << " -> " << c.output;
    EXPECT_NE(translator.GetError().find(c.named), std::string::npos) << translator.GetError();
    EXPECT_NE(translator.GetError().find(c.problem), std::string::npos) << translator.GetError();
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "afolder.stl"));
  EXPECT_EQ(ReadAll(folder_ / "readonly.stl"), "kept");
  EXPECT_EQ(ReadAll(input_), std::string("U3D\0fake"));
  EXPECT_FALSE(fs::exists(Path("a.stl")));
}

TEST_F(TranslatorTest, ReadingA3DPDFNeedsTheVariable) {
  const std::string pdf = Path("received.pdf");
  WriteAll(pdf, "%PDF-1.7\r%\xE2\xE3\xCF\xD3\r\n1 0 obj\r\n<</Type /3D /Length 3");
  for (const char* value : {static_cast<const char*>(nullptr), "0", "2", "yes"}) {
    ScopedEnvironment gate("ZUNO_READ_3DPDF", value);
    ZUNOTranslator translator;
    EXPECT_EQ(translator.Translate(pdf, Path("out.stl")).GetCode(), ZUNO_NO_DOCUMENT);
    EXPECT_EQ(translator.GetError(), pdf + ": " + ZUNOTranslator::kReadingDisabled);
    EXPECT_FALSE(fs::exists(Path("out.stl")));
  }
}

TEST_F(TranslatorTest, ListingAsksTheReaderForItsModels) {
  ZUNOTranslator translator;
  std::string listing;
  ASSERT_TRUE(translator.ListModels(input_, listing).IsSuccess()) << translator.GetError();
  EXPECT_EQ(listing, "1\t1\tU3D\t3\tfirst\n2\t2\tU3D\t3\tsecond\n");
}

TEST_F(TranslatorTest, LoadingASourceAloneHandsOutItsScene) {
  ZUNOTranslator translator;
  std::shared_ptr<ZUNOScene> scene;
  ASSERT_TRUE(translator.LoadScene(input_, scene).IsSuccess()) << translator.GetError();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->originalU3D, (std::vector<uint8_t>{1, 2, 3}));
  // The scene outlives the document that made it.
  EXPECT_EQ(scene.use_count(), 1);

  translator.SetReaderOption("*.Reader.FakeFail", "Load");
  std::shared_ptr<ZUNOScene> none;
  EXPECT_TRUE(translator.LoadScene(input_, none).IsFailure());
  EXPECT_EQ(none, nullptr);
}

// A reader learns before it loads whether its geometry will be decoded: for a
// host that keeps the source scene's geometry, or one that draws it.
TEST_F(TranslatorTest, TheReaderIsToldWhenItsGeometryWillBeWanted) {
  const std::string told = "ZUNOU3D reader SetInternalOption GeometryWanted";
  struct Case {
    const char* name;
    std::function<void(ZUNOTranslator&)> run;
    bool told;
  };
  const Case cases[] = {
      {"translation, geometry kept", [&](ZUNOTranslator& t) { t.Translate(input_, Path("a.stl")); }, true},
      {"translation, geometry not kept",
       [&](ZUNOTranslator& t) {
         t.SetSourceGeometryWanted(false);
         t.Translate(input_, Path("b.stl"));
       },
       false},
      {"scene loaded alone",
       [&](ZUNOTranslator& t) {
         std::shared_ptr<ZUNOScene> scene;
         t.LoadScene(input_, scene);
       },
       true},
      {"models listed",
       [&](ZUNOTranslator& t) {
         std::string listing;
         t.ListModels(input_, listing);
       },
       false},
  };
  EnableLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log_);
    ZUNOTranslator translator;
    c.run(translator);
    const std::vector<std::string> calls = Calls();
    const auto at = std::find(calls.begin(), calls.end(), told);
    EXPECT_EQ(at != calls.end(), c.told);
    if (at != calls.end()) {
      EXPECT_LT(at - calls.begin(), std::find(calls.begin(), calls.end(), "ZUNOU3D reader LoadHeader") - calls.begin());
    }
  }
}

TEST_F(TranslatorTest, ATranslationGivesBackAllTheMemoryItTook) {
  const size_t blocks = ZUNOMemoryManager::GetBlocksOutstanding();
  const size_t bytes = ZUNOMemoryManager::GetBytesOutstanding();
  for (const char* fail : {"-", "Save", "Import"}) {
    ZUNOTranslator translator;
    translator.SetWriterOption("*.Writer.FakeFail", fail);
    translator.Translate(input_, Path("out.stl"));
  }
  EXPECT_EQ(ZUNOMemoryManager::GetBlocksOutstanding(), blocks);
  EXPECT_EQ(ZUNOMemoryManager::GetBytesOutstanding(), bytes);
}

TEST_F(TranslatorTest, AfterASuccessTheSourceSceneStaysAvailable) {
  ZUNOTranslator translator;
  ASSERT_TRUE(translator.Translate(input_, Path("out.stl")).IsSuccess()) << translator.GetError();
  ASSERT_NE(translator.GetSourceScene(), nullptr);
  EXPECT_EQ(translator.GetSourceScene()->originalU3D, (std::vector<uint8_t>{1, 2, 3}));
  translator.SetWriterOption("*.Writer.FakeFail", "Save");
  EXPECT_TRUE(translator.Translate(input_, Path("out2.stl")).IsFailure());
  EXPECT_EQ(translator.GetSourceScene(), nullptr);
}

#if !defined(_WIN32)
// Opening a FIFO waits for a writer: such paths are refused before anything
// opens them, on both sides.
TEST_F(TranslatorTest, FifosAreRefusedWithoutBeingOpened) {
  const std::string fifoIn = Path("pipe.u3d");
  const std::string fifoOut = Path("pipe.stl");
  ASSERT_EQ(mkfifo(fifoIn.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(fifoOut.c_str(), 0600), 0);
  ZUNOTranslator translator;
  EXPECT_TRUE(translator.Translate(fifoIn, Path("out.stl")).IsFailure());
  EXPECT_EQ(translator.GetError(), fifoIn + ": is not a regular file");
  EXPECT_TRUE(translator.Translate(input_, fifoOut).IsFailure());
  EXPECT_EQ(translator.GetError(), fifoOut + ": is not a regular file");
  EXPECT_TRUE(fs::is_fifo(fifoOut));
  EXPECT_FALSE(fs::exists(Path("out.stl")));
}
#endif
