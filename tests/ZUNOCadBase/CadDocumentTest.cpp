// The plug-in as the translator drives it: factories, load, options,
// errors and warnings.
#include <string>

#include <gtest/gtest.h>

#include "CadTestFiles.h"
#include "ZUNOCadBase.h"
#include "ZUNOConverter.h"
#include "ZUNODocument.h"
#include "ZUNOMemoryManager.h"
#include "ZUNORepType.h"
#include "ZUNOVisualizationRepresentation.h"
#include "ZUNOWarningEvent.h"

namespace {

// Holds a reader document from the plug-in and releases it.
class ReaderDocument {
 public:
  ReaderDocument() {
    EXPECT_EQ(ZUNOCadReaderCreateDocument(&document_), 0);
    if (document_ != nullptr) document_->RaiseReference();
  }
  ~ReaderDocument() {
    if (document_ != nullptr) document_->LowerReference();
  }
  ZUNODocument* operator->() const { return document_; }
  ZUNODocument* Get() const { return document_; }

  ZUNOResult Open(const std::string& path) {
    document_->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())));
    const ZUNOResult header = document_->LoadHeader();
    if (!header.IsSuccess()) return header;
    return document_->Load();
  }

  const ZUNOScene* Scene() const {
    ZUNORepType type("Visualization");
    ZUNOExportRepresentation* representation = nullptr;
    if (!document_->GetOrvikExportRep(type, representation).IsSuccess()) return nullptr;
    auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
    return visualization == nullptr ? nullptr : visualization->GetScene().get();
  }

 private:
  ZUNODocument* document_ = nullptr;
};

size_t Triangles(const ZUNOScene& scene) {
  size_t count = 0;
  for (const ZUNOSceneMesh& mesh : scene.meshes) count += mesh.TriangleCount();
  return count;
}

TEST(CadDocumentTest, FactoriesMakeReadersOnly) {
  ZUNODocument* writer = reinterpret_cast<ZUNODocument*>(1);
  EXPECT_EQ(uint32_t(ZUNOCadWriterCreateDocument(&writer)), ZUNO_NO_DOCUMENT);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(uint32_t(ZUNOCadReaderCreateDocument(nullptr)), ZUNO_NULL_ARGUMENT);
  {
    ZUNOScopedAllocationFailure outOfMemory(1);
    ZUNODocument* none = reinterpret_cast<ZUNODocument*>(1);
    EXPECT_EQ(uint32_t(ZUNOCadReaderCreateDocument(&none)), ZUNO_NO_DOCUMENT);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(outOfMemory.Delivered());
  }
  EXPECT_EQ(ZUNOCadLoader(), 0);
  EXPECT_EQ(ZUNOCadUnloader(), 0);
  ReaderDocument reader;
  ASSERT_NE(reader.Get(), nullptr);
  ZUNOString type;
  EXPECT_TRUE(reader->GetType(type).IsSuccess());
  EXPECT_EQ(type.ToUTF8(), "CAD");
  ZUNOString kernel;
  EXPECT_TRUE(reader->GetCADSystemKernelAndToolkitInfo(kernel).IsSuccess());
  EXPECT_EQ(kernel.ToUTF8().rfind("OpenCASCADE 7.", 0), 0u) << kernel.ToUTF8();
  EXPECT_EQ(reader.Scene(), nullptr) << "nothing before a load";
}

TEST(CadDocumentTest, LoadsTheDemoAssemblyAsAScene) {
  const std::string path = CadExample("zuno-demo-assembly.step");
  if (!CadFileExists(path)) GTEST_SKIP() << "example missing: " << path;
  ReaderDocument reader;
  ZUNOWarningCollector warnings;
  ASSERT_TRUE(reader.Open(path).IsSuccess()) << reader->GetLastError();
  const ZUNOScene* scene = reader.Scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->nodes.size(), 8u);
  EXPECT_EQ(scene->nodes.at(2).name, "Säule links");
  EXPECT_TRUE(warnings.Messages().empty());
  double box[6];
  ASSERT_TRUE(reader->GetBoundingBox(box).IsSuccess());
  EXPECT_NEAR(box[0], 0.0, 0.2);
  EXPECT_NEAR(box[3], 100.0, 0.2);
  EXPECT_NEAR(box[5], 62.0, 0.2);   // cap tips: 10 + 40 + 12
}

TEST(CadDocumentTest, DeflectionOptionsComeFromTheDocumentOrTheContext) {
  const std::string path = CadExample("zuno-demo-assembly.step");
  if (!CadFileExists(path)) GTEST_SKIP() << "example missing: " << path;
  ReaderDocument plain;
  ASSERT_TRUE(plain.Open(path).IsSuccess()) << plain->GetLastError();
  const size_t coarse = Triangles(*plain.Scene());

  ReaderDocument fromOption;
  fromOption->SetUserOption(ZUNOString("*.Reader.Deflection"), ZUNOString("0.0001"));
  fromOption->SetUserOption(ZUNOString("*.Reader.AngularDeflection"), ZUNOString("0.1"));
  ASSERT_TRUE(fromOption.Open(path).IsSuccess()) << fromOption->GetLastError();
  EXPECT_GT(Triangles(*fromOption.Scene()), 3 * coarse);

  ZUNOConverter context;
  context.SetOption(ZUNOString("*.Reader.Deflection"), ZUNOString("0.0001"));
  context.SetOption(ZUNOString("*.Reader.AngularDeflection"), ZUNOString("0.1"));
  ReaderDocument fromContext;
  fromContext->SetTranslationContext(&context);
  ASSERT_TRUE(fromContext.Open(path).IsSuccess()) << fromContext->GetLastError();
  EXPECT_EQ(Triangles(*fromContext.Scene()), Triangles(*fromOption.Scene()));
}

TEST(CadDocumentTest, WrongOptionFailsNamingFileAndOption) {
  const std::string path = CadExample("zuno-demo-assembly.step");
  if (!CadFileExists(path)) GTEST_SKIP() << "example missing: " << path;
  const char* const wrong[][2] = {{"*.Reader.Deflection", "fine"},
                                  {"*.Reader.Deflection", "0"},
                                  {"*.Reader.AngularDeflection", "7"}};
  for (const auto& option : wrong) {
    ReaderDocument reader;
    reader->SetUserOption(ZUNOString(option[0]), ZUNOString(option[1]));
    EXPECT_TRUE(reader.Open(path).IsFailure()) << option[0] << "=" << option[1];
    const std::string& error = reader->GetLastError();
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(option[0]), std::string::npos) << error;
    EXPECT_EQ(reader.Scene(), nullptr);
  }
}

TEST(CadDocumentTest, UnreadableFilesFailNamingTheFile) {
  CadTempPath empty(".step");
  CadWriteBytes(empty.Path(), "");
  CadTempPath junk(".igs");
  CadWriteBytes(junk.Path(), "not IGES at all\n");
  for (const std::string& path : {empty.Path(), junk.Path(), std::string("/nonexistent/model.stp")}) {
    ReaderDocument reader;
    EXPECT_TRUE(reader.Open(path).IsFailure()) << path;
    const std::string& error = reader->GetLastError();
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(CadDocumentTest, PartlyDamagedFileWarnsOnceWithCountAndNames) {
  const std::string source = CadFixture("as1-oc-214.stp");
  if (!CadFileExists(source)) GTEST_SKIP() << "fixture missing: " << source;
  const std::string step = CadReadBytes(source);
  CadTempPath path(".stp");
  // Every 500th entity replaced by nonsense hits some parts and spares others.
  const std::string damaged = CadWithGarbageEntities(step, 500);
  CadWriteBytes(path.Path(), damaged);
  ReaderDocument reader;
  ZUNOWarningCollector warnings;
  ASSERT_TRUE(reader.Open(path.Path()).IsSuccess()) << reader->GetLastError();
  ASSERT_EQ(warnings.Messages().size(), 1u);
  const std::string& warning = warnings.Messages().front();
  EXPECT_NE(warning.find(path.Path()), std::string::npos) << warning;
  EXPECT_NE(warning.find("shape(s) could not be converted"), std::string::npos) << warning;
  EXPECT_NE(warning.find("could not be read"), std::string::npos) << warning;
  ASSERT_NE(reader.Scene(), nullptr);
  EXPECT_FALSE(reader.Scene()->meshes.empty());
}

}  // namespace

namespace {

TEST(CadDocumentTest, TopNodeGathersSeveralFreeShapesWhenAsked) {
  const std::string loose = CadFixture("example_45_faces.iges");
  const std::string assembly = CadExample("zuno-demo-assembly.step");
  if (!CadFileExists(loose) || !CadFileExists(assembly)) GTEST_SKIP() << "model files missing";
  struct Case {
    std::string path;
    bool ask;
    size_t roots;
    const char* firstName;
  };
  const Case cases[] = {
      {loose, false, 45, "FACE"},
      {loose, true, 1, "example_45_faces"},
      {assembly, true, 1, "Zuno demo assembly"},   // one root already: nothing added
  };
  for (const Case& c : cases) {
    ReaderDocument reader;
    if (c.ask) reader->SetInternalOption(ZUNOString("AddTopNodeForFreeParts"), ZUNOValue(true));
    ASSERT_TRUE(reader.Open(c.path).IsSuccess()) << reader->GetLastError();
    const ZUNOScene& scene = *reader.Scene();
    size_t roots = 0;
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
      roots += scene.nodes[i].parent < 0 ? 1 : 0;
      EXPECT_LT(scene.nodes[i].parent, static_cast<int32_t>(i)) << "parents come first";
    }
    EXPECT_EQ(roots, c.roots) << c.path;
    EXPECT_EQ(scene.nodes.at(0).name, c.firstName) << c.path;
  }
}

}  // namespace

namespace {

// Files on which OpenCASCADE itself crashes or loops: the reader process
// takes the blow, the host gets a one-line error naming the file.
TEST(CadDocumentTest, FilesThatBreakTheCadKernelFailWithOneLine) {
  const std::string header =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\nDATA;\n";
  struct Case {
    const char* what;
    const char* suffix;
    std::string bytes;
  };
  const Case cases[] = {
      // The parser recurses once per level and runs out of stack.
      {"deeply nested STEP", ".step",
       header + "#1=A(" + std::string(200000, '(') + std::string(200000, ')') + ");\nENDSEC;\nEND-ISO-10303-21;\n"},
      // The BREP reader would loop on a section claiming billions of entries.
      {"BREP with a huge section", ".brep",
       "DBRep_DrawableShape\n\nCASCADE Topology V1, (c) Matra-Datavision\nLocations 99999999999\n"},
  };
  for (const Case& c : cases) {
    CadTempPath path(c.suffix);
    CadWriteBytes(path.Path(), c.bytes);
    ReaderDocument reader;
    EXPECT_TRUE(reader.Open(path.Path()).IsFailure()) << c.what;
    const std::string& error = reader->GetLastError();
    EXPECT_EQ(error.rfind(path.Path() + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(reader.Scene(), nullptr) << c.what;
  }
}

}  // namespace
