#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "U3DCodec.h"
#include "U3DTestScenes.h"
#include "ZUNO3DPDFBase.h"
#include "ZUNO3DPDFStreamHandler.h"
#include "ZUNO3DPDFU3DStream.h"
#include "ZUNOFilePath.h"
#include "ZUNOConverter.h"
#include "ZUNODocument.h"
#include "ZUNOFileHandle.h"
#include "ZUNOPlexonLibrary.h"
#include "ZUNORepType.h"
#include "ZUNOTemporaryFile.h"
#include "ZUNOVisualizationRepresentation.h"
#include "ZUNOWarningEvent.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Factory = ZUNO3DPDFStreamHandler* (*)();
using Release = void (*)(ZUNO3DPDFStreamHandler*&);

// The component as the plug-in finds it: by name, through the plug-in folders.
class Component {
 public:
  Component() : library_(new ZUNOPlexonLibrary(ZUNOString(L"ZUNO3DPDFU3DStream"), ZUNOString(), ZUNOString(), true)) {
    if (!library_ || !library_->Load().IsSuccess()) return;
    void* f = nullptr;
    if (library_->GetFunction("CreateReaderZUNO3DPDFU3DStream", f).IsSuccess()) reader_ = reinterpret_cast<Factory>(f);
    if (library_->GetFunction("CreateWriterZUNO3DPDFU3DStream", f).IsSuccess()) writer_ = reinterpret_cast<Factory>(f);
    if (library_->GetFunction("ReleaseZUNO3DPDFU3DStream", f).IsSuccess()) release_ = reinterpret_cast<Release>(f);
  }
  bool Loaded() const { return reader_ && writer_ && release_; }
  std::string Why() const { return library_ ? library_->GetError() : "out of memory"; }

  struct Deleter {
    Release release;
    void operator()(ZUNO3DPDFStreamHandler* h) const { release(h); }
  };
  using Handler = std::unique_ptr<ZUNO3DPDFStreamHandler, Deleter>;
  Handler Make(bool forReading) const { return Handler((forReading ? reader_ : writer_)(), Deleter{release_}); }

 private:
  std::unique_ptr<ZUNOPlexonLibrary> library_;
  Factory reader_ = nullptr;
  Factory writer_ = nullptr;
  Release release_ = nullptr;
};

// A source document that hands out a given scene.
class SceneSource : public ZUNODocument {
 public:
  explicit SceneSource(std::shared_ptr<ZUNOScene> scene) : representation_(std::move(scene)) {}
  ZUNOResult GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) override {
    if (type != ZUNORepType(L"Visualization")) return ZUNO_FAILURE;
    representation = &representation_;
    return ZUNO_SUCCESS;
  }

 private:
  ZUNOVisualizationRepresentation representation_;
};

class U3DStreamComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!component_.Loaded()) FAIL() << "component not found: " << component_.Why();
  }
  static ZUNOTemporaryFile* NewStreamFile() {
    return new ZUNOTemporaryFile(ZUNOFilePath("model.pdf.U3D"), __FILE__, __LINE__);
  }
  static Bytes StreamBytes(ZUNO3DPDFStreamHandler& handler) {
    ZUNOTemporaryFile* file = nullptr;
    handler.GetStreamFile(file);
    return file ? ReadBytes(file->GetPath().ToUTF8()) : Bytes();
  }
  // Writes `scene` through a writer handler; returns the stream file's bytes.
  Bytes WriteThrough(std::shared_ptr<ZUNOScene> scene, ZUNOResult* writeResult = nullptr) {
    auto handler = component_.Make(false);
    SceneSource source(std::move(scene));
    EXPECT_TRUE(handler->SetStreamFile(NewStreamFile()).IsSuccess());
    EXPECT_TRUE(handler->Import(&source, nullptr).IsSuccess());
    const ZUNOResult result = handler->WriteStreamFile();
    if (writeResult) *writeResult = result;
    return StreamBytes(*handler);
  }
  static ZUNOScene* SceneOf(ZUNO3DPDFStreamHandler& handler) {
    ZUNORepType type(L"Visualization");
    ZUNOExportRepresentation* representation = nullptr;
    if (!handler.GetOrvikExportRep(type, representation).IsSuccess()) return nullptr;
    auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
    return visualization ? visualization->GetScene().get() : nullptr;
  }
  static ZUNOFileHandle HandleOn(const std::string& path) { return ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())); }

  Component component_;
};

TEST_F(U3DStreamComponentTest, WritingEncodesTheSceneAndReportsItsBox) {
  auto scene = std::make_shared<ZUNOScene>(MakeMultiPartScene());
  auto handler = component_.Make(false);
  SceneSource source(scene);
  ASSERT_TRUE(handler->SetStreamFile(NewStreamFile()).IsSuccess());
  ASSERT_TRUE(handler->Import(&source, nullptr).IsSuccess());
  ASSERT_TRUE(handler->WriteStreamFile().IsSuccess());
  const Bytes bytes = StreamBytes(*handler);
  Bytes expected;
  std::string error;
  ASSERT_TRUE(U3DEncodeScene(*scene, U3DEncodeOptions(), expected, error)) << error;
  EXPECT_EQ(bytes, expected);

  float box[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(handler->GetModelBoundingBox(box).IsSuccess());
  double min[3], max[3];
  ASSERT_TRUE(ZUNOSceneWorldBox(*scene, min, max));
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(box[k], static_cast<float>(min[k]));
    EXPECT_FLOAT_EQ(box[3 + k], static_cast<float>(max[k]));
  }
}

TEST_F(U3DStreamComponentTest, ThePartNameNamesAModelWithoutNodes) {
  auto scene = std::make_shared<ZUNOScene>(MakeReferenceCube());
  scene->nodes.clear();
  auto handler = component_.Make(false);
  SceneSource source(scene);
  handler->SetStreamFile(NewStreamFile());
  handler->SetPartName(ZUNOString("bracket"));
  ASSERT_TRUE(handler->Import(&source, nullptr).IsSuccess());
  ASSERT_TRUE(handler->WriteStreamFile().IsSuccess());
  const Bytes bytes = StreamBytes(*handler);
  ZUNOScene decoded;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(U3DDecodeScene(bytes.data(), bytes.size(), decoded, warnings, error)) << error;
  ASSERT_EQ(decoded.nodes.size(), 1u);
  EXPECT_EQ(decoded.nodes[0].name, "bracket");
}

TEST_F(U3DStreamComponentTest, CarriedBytesAreWrittenUnchanged) {
  const Bytes original = ReadBytes(U3DFixturePath("cube_progressive.u3d"));
  if (original.empty()) GTEST_SKIP() << "fixture not found";
  auto scene = std::make_shared<ZUNOScene>();
  scene->originalU3D = original;
  scene->geometryError = "progressive U3D meshes are not supported yet";
  ZUNOResult result;
  EXPECT_EQ(WriteThrough(scene, &result), original);
  EXPECT_TRUE(result.IsSuccess());
}

TEST_F(U3DStreamComponentTest, PositionBitsFromTheContextReencodeCompactly) {
  const std::string path = U3DFixturePath("dice.u3d");
  const Bytes original = ReadBytes(path);
  if (original.empty()) GTEST_SKIP() << "fixture not found";
  auto reader = component_.Make(true);
  ZUNOFileHandle file = HandleOn(path);
  ASSERT_TRUE(reader->Load(file).IsSuccess());
  ZUNOScene* loaded = SceneOf(*reader);
  ASSERT_NE(loaded, nullptr);
  auto scene = std::make_shared<ZUNOScene>(*loaded);

  for (const char* bits : {"12", "nonsense"}) {
    ZUNOConverter context;
    context.SetOption(ZUNOString("*.Writer.U3DPositionBits"), ZUNOString(bits));
    auto writer = component_.Make(false);
    SceneSource source(scene);
    writer->SetTranslationContext(&context);
    writer->SetStreamFile(NewStreamFile());
    ASSERT_TRUE(writer->Import(&source, nullptr).IsSuccess());
    const ZUNOResult result = writer->WriteStreamFile();
    if (std::string(bits) == "12") {
      ASSERT_TRUE(result.IsSuccess());
      const Bytes compact = StreamBytes(*writer);
      EXPECT_LT(compact.size(), original.size() / 2);
      ZUNOScene decoded;
      std::vector<std::string> warnings;
      std::string error;
      EXPECT_TRUE(U3DDecodeScene(compact.data(), compact.size(), decoded, warnings, error)) << error;
    } else {
      EXPECT_TRUE(result.IsFailure());
    }
  }
}

TEST_F(U3DStreamComponentTest, BoxQueryFailsWithoutGeometry) {
  auto noGeometry = std::make_shared<ZUNOScene>();
  noGeometry->originalU3D = {1, 2, 3};
  noGeometry->geometryError = "cannot be read";
  auto empty = std::make_shared<ZUNOScene>();
  for (const auto& scene : {noGeometry, empty}) {
    auto handler = component_.Make(false);
    SceneSource source(scene);
    ASSERT_TRUE(handler->Import(&source, nullptr).IsSuccess());
    float box[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(handler->GetModelBoundingBox(box).IsFailure());
  }
  ZUNOResult result;
  WriteThrough(empty, &result);
  EXPECT_TRUE(result.IsFailure());  // nothing to write is not a success
}

TEST_F(U3DStreamComponentTest, ASecondStreamFileReplacesAndRemovesTheFirst) {
  auto handler = component_.Make(false);
  ZUNOTemporaryFile* first = NewStreamFile();
  const std::string firstPath = first->GetPath().ToUTF8();
  ASSERT_TRUE(ZUNOFilePath(firstPath.c_str()).Exists());
  handler->SetStreamFile(first);
  handler->SetStreamFile(NewStreamFile());
  EXPECT_FALSE(ZUNOFilePath(firstPath.c_str()).Exists());
  ZUNOTemporaryFile* second = nullptr;
  handler->GetStreamFile(second);
  ASSERT_NE(second, nullptr);
  const std::string secondPath = second->GetPath().ToUTF8();
  handler.reset();  // the release destroys the handler and with it the file
  EXPECT_FALSE(ZUNOFilePath(secondPath.c_str()).Exists());
}

TEST_F(U3DStreamComponentTest, LoadingDecodesAndKeepsTheBytes) {
  const std::string path = U3DFixturePath("scene.u3d");
  const Bytes original = ReadBytes(path);
  if (original.empty()) GTEST_SKIP() << "fixture not found";
  for (bool forReading : {true, false}) {  // the load flow may use a writer's handler
    auto handler = component_.Make(forReading);
    ZUNOFileHandle file = HandleOn(path);
    ASSERT_TRUE(handler->Load(file).IsSuccess());
    ASSERT_TRUE(handler->FinishLoad().IsSuccess());
    ZUNOScene* scene = SceneOf(*handler);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->originalU3D, original);
    EXPECT_TRUE(scene->HasGeometry());
    EXPECT_EQ(scene->nodes.size(), 4u);

    float target[3] = {1, 2, 3};
    float colour[3] = {0.25f, 0.5f, 1.0f};
    EXPECT_TRUE(handler->ApplyViewSphere(target, 7.5f).IsSuccess());
    EXPECT_TRUE(handler->ApplyBackgroundColor(colour).IsSuccess());
    EXPECT_TRUE(scene->hasView && scene->hasBackground);
    EXPECT_EQ(scene->viewRadius, 7.5f);
    EXPECT_EQ(scene->background[1], 0.5f);
    EXPECT_EQ(scene->originalU3D, original);  // setting them keeps the bytes

    ZUNORepType header(L"Header");
    ZUNOExportRepresentation* representation = nullptr;
    ASSERT_TRUE(handler->GetOrvikExportRep(header, representation).IsSuccess());
    auto* info = dynamic_cast<ZUNO3DPDFU3DHeaderRepresentation*>(representation);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->byteCount, original.size());
    EXPECT_EQ(info->triangleCount, 18u);

    // What was loaded can be written again, byte for byte.
    handler->SetStreamFile(NewStreamFile());
    ASSERT_TRUE(handler->WriteStreamFile().IsSuccess());
    EXPECT_EQ(StreamBytes(*handler), original);
  }
}

TEST_F(U3DStreamComponentTest, AFileThatCannotBeDecodedStillLoads) {
  ZUNOTemporaryFile damaged(ZUNOFilePath("damaged.U3D"), __FILE__, __LINE__);
  FILE* stream = damaged.Open("wb");
  ASSERT_NE(stream, nullptr);
  const Bytes garbage = {'U', '3', 'D', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  fwrite(garbage.data(), 1, garbage.size(), stream);
  ASSERT_TRUE(damaged.Close().IsSuccess());

  ZUNOWarningCollector warnings;
  auto handler = component_.Make(true);
  ZUNOFileHandle file = HandleOn(damaged.GetPath().ToUTF8());
  ASSERT_TRUE(handler->Load(file).IsSuccess());
  EXPECT_FALSE(warnings.Messages().empty());
  ZUNOScene* scene = SceneOf(*handler);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->originalU3D, garbage);
  EXPECT_FALSE(scene->geometryError.empty());
  float box[6];
  EXPECT_TRUE(handler->GetModelBoundingBox(box).IsFailure());
}

TEST_F(U3DStreamComponentTest, FailuresAreReportedNotThrown) {
  auto handler = component_.Make(true);
  ZUNOFileHandle empty;
  ZUNOFileHandle missing = HandleOn("/nonexistent/folder/model.U3D");
  EXPECT_TRUE(handler->Load(empty).IsFailure());
  EXPECT_TRUE(handler->Load(missing).IsFailure());
  EXPECT_TRUE(handler->FinishLoad().IsFailure());
  ZUNORepType type(L"Visualization");
  ZUNOExportRepresentation* representation = nullptr;
  EXPECT_TRUE(handler->GetOrvikExportRep(type, representation).IsFailure());
  EXPECT_EQ(handler->GetModelBoundingBox(nullptr).GetCode(), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(handler->Import(nullptr, nullptr).GetCode(), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(handler->ApplyViewSphere(nullptr, 1).GetCode(), ZUNO_NULL_ARGUMENT);
  EXPECT_EQ(handler->ApplyBackgroundColor(nullptr).GetCode(), ZUNO_NULL_ARGUMENT);
  EXPECT_TRUE(handler->WriteStreamFile().IsFailure());  // no stream file, no model
  float target[3] = {0, 0, 0};
  EXPECT_TRUE(handler->ApplyViewSphere(target, 1).IsFailure());  // nothing loaded
}

// Through the plug-in's document, as a host sees it: why the component failed
// is the document's one error line, and is not repeated as a warning.
TEST_F(U3DStreamComponentTest, TheComponentsReasonIsTheDocumentsError) {
  const std::string output = ::testing::TempDir() + "zuno_component_reason_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".pdf";
  struct Row {
    const char* name;
    bool visualization;  // whether the source offers a scene at all
    const char* reason;
  };
  const Row rows[] = {
      {"no scene to take", false, "has no Visualization representation"},
      {"a position that is no number", true, "not a finite number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ZUNODocument* made = nullptr;
    ASSERT_EQ(ZUNO3DPDFWriterCreateDocument(&made), 0);
    std::unique_ptr<ZUNODocument> document(made);
    document->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(output.c_str())));
    ASSERT_TRUE(document->PreProcess().IsSuccess());
    auto scene = std::make_shared<ZUNOScene>(MakeReferenceCube());
    scene->meshes[0].positions[0] = std::nanf("");
    SceneSource withScene(scene);
    ZUNODocument withoutScene;
    ZUNOWarningCollector warnings;
    ZUNOResult result = document->Import(row.visualization ? static_cast<ZUNODocument*>(&withScene) : &withoutScene, nullptr);
    if (result.IsSuccess()) result = document->Save();
    EXPECT_TRUE(result.IsFailure());
    const std::string& error = document->GetLastError();
    EXPECT_NE(error.find(output), std::string::npos) << error;
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    for (const std::string& warning : warnings.Messages()) EXPECT_EQ(warning.find(row.reason), std::string::npos) << warning;
  }
  EXPECT_FALSE(ReadBytes(output).size() > 0) << "a PDF was written at " << output;
}

TEST(U3DStreamComponentReleaseTest, ReleaseClearsThePointer) {
  Component component;
  ASSERT_TRUE(component.Loaded()) << component.Why();
  void* f = nullptr;
  ZUNOPlexonLibrary library(ZUNOString(L"ZUNO3DPDFU3DStream"), ZUNOString(), ZUNOString(), true);
  ASSERT_TRUE(library.Load().IsSuccess());
  ASSERT_TRUE(library.GetFunction("CreateReaderZUNO3DPDFU3DStream", f).IsSuccess());
  ZUNO3DPDFStreamHandler* handler = reinterpret_cast<Factory>(f)();
  ASSERT_NE(handler, nullptr);
  ASSERT_TRUE(library.GetFunction("ReleaseZUNO3DPDFU3DStream", f).IsSuccess());
  reinterpret_cast<Release>(f)(handler);
  EXPECT_EQ(handler, nullptr);
  reinterpret_cast<Release>(f)(handler);  // null does nothing
}

}  // namespace
