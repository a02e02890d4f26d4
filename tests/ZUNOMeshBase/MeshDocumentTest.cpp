// The plug-in's documents as the host drives them.
#include <gtest/gtest.h>

#include <memory>

#include "GeometryWanted.h"
#include "MeshTestFiles.h"
#include "ZUNODocument.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOMeshBase.h"
#include "ZUNORepType.h"
#include "ZUNOVisualizationRepresentation.h"

namespace {

const char kTriangleStl[] =
    "solid t\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n"
    "endsolid t\n";

using DocumentPtr = std::unique_ptr<ZUNODocument>;

DocumentPtr Make(int32_t (*factory)(ZUNODocument**), const std::string& path) {
  ZUNODocument* document = nullptr;
  EXPECT_EQ(factory(&document), 0);
  DocumentPtr owned(document);
  if (owned) owned->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())));
  return owned;
}

std::shared_ptr<ZUNOScene> SceneOf(ZUNODocument& document) {
  ZUNORepType type("Visualization");
  ZUNOExportRepresentation* representation = nullptr;
  if (!document.GetOrvikExportRep(type, representation).IsSuccess()) return nullptr;
  auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
  return visualization != nullptr ? visualization->GetScene() : nullptr;
}

// A source that hands out a scene it was given.
class SceneSource : public ZUNODocument {
 public:
  explicit SceneSource(ZUNOScene scene) : representation_(std::make_shared<ZUNOScene>(std::move(scene))) {}
  ZUNOResult GetOrvikExportRep(ZUNORepType&, ZUNOExportRepresentation*& representation) override {
    representation = &representation_;
    return ZUNO_SUCCESS;
  }

 private:
  ZUNOVisualizationRepresentation representation_;
};

TEST(MeshDocument, ReaderHandsOutTheSceneWhichOutlivesIt) {
  MeshTempFolder folder;
  DocumentPtr reader = Make(ZUNOMeshReaderCreateDocument, folder.Write("part.stl", kTriangleStl));
  ASSERT_TRUE(reader->LoadHeader().IsSuccess()) << reader->GetLastError();
  ZUNODocumentInformation* header = nullptr;
  reader->GetFileHeader(header);
  ASSERT_NE(header, nullptr);
  ZUNOString name;
  EXPECT_TRUE(header->GetValue(ZUNODocumentInformation::FILE_NAME, name).IsSuccess());
  EXPECT_EQ(name.ToUTF8(), "part.stl");

  ASSERT_TRUE(reader->Load().IsSuccess()) << reader->GetLastError();
  std::shared_ptr<ZUNOScene> scene = SceneOf(*reader);
  ASSERT_NE(scene, nullptr);
  reader.reset();
  EXPECT_EQ(scene->meshes.at(0).TriangleCount(), 1u);
  EXPECT_EQ(scene->nodes.at(0).name, "part");
}

TEST(MeshDocument, AnnouncesItsRepresentationTypes) {
  DocumentPtr reader = Make(ZUNOMeshReaderCreateDocument, "x.stl");
  ZUNORepTypes exported;
  reader->GetSupportedExportRepTypes(exported);
  ASSERT_EQ(exported.Size(), 2u);
  EXPECT_EQ(exported[0], ZUNORepType("Header"));
  EXPECT_EQ(exported[1], ZUNORepType("Visualization"));

  DocumentPtr writer = Make(ZUNOMeshWriterCreateDocument, "x.stl");
  ZUNORepTypes offered, accepted;
  offered.Add(ZUNORepType("Mesh"));
  EXPECT_TRUE(writer->GetSupportedImportRepTypes(offered, accepted).IsFailure());
  offered.Add(ZUNORepType("Visualization"));
  EXPECT_TRUE(writer->GetSupportedImportRepTypes(offered, accepted).IsSuccess());
  EXPECT_TRUE(accepted.DoesContain(ZUNORepType("Visualization")));

  // Nothing loaded yet: nothing to hand out.
  EXPECT_EQ(SceneOf(*reader), nullptr);
}

struct ReadFailure {
  const char* name;
  const char* file;
  const char* bytes;  // null: the file is not created
};

class MeshDocumentReadFailure : public testing::TestWithParam<ReadFailure> {};

TEST_P(MeshDocumentReadFailure, FailsNamingTheFile) {
  MeshTempFolder folder;
  const std::string path =
      GetParam().bytes != nullptr ? folder.Write(GetParam().file, GetParam().bytes) : folder.File(GetParam().file);
  DocumentPtr reader = Make(ZUNOMeshReaderCreateDocument, path);
  const bool failed = reader->LoadHeader().IsFailure() || reader->Load().IsFailure();
  EXPECT_TRUE(failed);
  EXPECT_EQ(reader->GetLastError().rfind(path + ": ", 0), 0u) << reader->GetLastError();
  EXPECT_EQ(reader->GetLastError().find('\n'), std::string::npos);
  EXPECT_EQ(SceneOf(*reader), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshDocumentReadFailure,
                         testing::Values(ReadFailure{"Missing", "gone.stl", nullptr},
                                         ReadFailure{"Damaged", "junk.obj", "f 1 2 3\nthis is no model\n"},
                                         ReadFailure{"Unsupported", "notes.txt", "hello"}),
                         [](const testing::TestParamInfo<ReadFailure>& info) { return std::string(info.param.name); });

TEST(MeshDocument, WriterSavesWhatItImported) {
  MeshTempFolder folder;
  DocumentPtr reader = Make(ZUNOMeshReaderCreateDocument, folder.Write("in.stl", kTriangleStl));
  ASSERT_TRUE(reader->LoadHeader().IsSuccess());
  ASSERT_TRUE(reader->Load().IsSuccess());
  DocumentPtr writer = Make(ZUNOMeshWriterCreateDocument, folder.File("out.glb"));
  ASSERT_TRUE(writer->Import(reader.get(), nullptr).IsSuccess()) << writer->GetLastError();
  reader.reset();  // the writer keeps its own share of the scene
  ASSERT_TRUE(writer->Save().IsSuccess()) << writer->GetLastError();
  EXPECT_EQ(folder.List(), (std::vector<std::string>{"in.stl", "out.glb"}));
  EXPECT_EQ(MeshReadWholeFile(folder.File("out.glb")).substr(0, 4), "glTF");
}

// Import always takes the geometry: the source is told so before it loads.
TEST(MeshDocument, WriterTellsItsSourceThatItWantsTheGeometry) {
  MeshTempFolder folder;
  DocumentPtr writer = Make(ZUNOMeshWriterCreateDocument, folder.File("out.glb"));
  ZUNODocument source;
  ASSERT_TRUE(writer->SetInputDocumentOptions(&source).IsSuccess());
  EXPECT_TRUE(ToldGeometryWanted(source));
  EXPECT_EQ(writer->SetInputDocumentOptions(nullptr), ZUNO_NULL_ARGUMENT);
}

TEST(MeshDocument, WriterRefusesAModelWithoutGeometryNamingTheSource) {
  ZUNOScene broken = MeshTwoPartScene();
  broken.geometryError = "the mesh block is damaged";
  MeshTempFolder folder;
  const std::string sourcePath = folder.File("model.pdf");
  const struct {
    const char* sourceFile;  // null: a source without a file
    std::string expected;
  } cases[] = {{"model.pdf", sourcePath + ": the mesh block is damaged"},
               {nullptr, folder.File("out.stl") + ": the mesh block is damaged"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourceFile ? c.sourceFile : "a source without a file");
    SceneSource source(broken);
    if (c.sourceFile != nullptr) source.SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(sourcePath.c_str())));
    DocumentPtr writer = Make(ZUNOMeshWriterCreateDocument, folder.File("out.stl"));
    EXPECT_TRUE(writer->Import(&source, nullptr).IsFailure());
    EXPECT_EQ(writer->GetLastError(), c.expected);
    EXPECT_TRUE(writer->Save().IsFailure());
  }
  // A reason that names the source already is passed on as it is.
  broken.geometryError = sourcePath + ": the mesh block is damaged";
  SceneSource named(broken);
  named.SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(sourcePath.c_str())));
  DocumentPtr writer = Make(ZUNOMeshWriterCreateDocument, folder.File("out.stl"));
  EXPECT_TRUE(writer->Import(&named, nullptr).IsFailure());
  EXPECT_EQ(writer->GetLastError(), broken.geometryError);
  EXPECT_TRUE(folder.List().empty());

  EXPECT_EQ(writer->Import(nullptr, nullptr).GetCode(), uint32_t(ZUNO_NULL_ARGUMENT));
}

TEST(MeshDocument, WriterFailuresLeaveNoFile) {
  SceneSource source(MeshTwoPartScene());
  MeshTempFolder folder;
  const std::string targets[] = {folder.File("no/such/folder/out.stl"), folder.File("out.3mf"), folder.File("out.xyz")};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    DocumentPtr writer = Make(ZUNOMeshWriterCreateDocument, target);
    ASSERT_TRUE(writer->Import(&source, nullptr).IsSuccess());
    EXPECT_TRUE(writer->Save().IsFailure()) << target;
    EXPECT_NE(writer->GetLastError().find(target), std::string::npos) << writer->GetLastError();
  }
  EXPECT_TRUE(folder.List().empty());
}

TEST(MeshDocument, FactoriesReportNullArgumentsAndExhaustedMemory) {
  EXPECT_EQ(uint32_t(ZUNOMeshReaderCreateDocument(nullptr)), uint32_t(ZUNO_NULL_ARGUMENT));
  EXPECT_EQ(uint32_t(ZUNOMeshWriterCreateDocument(nullptr)), uint32_t(ZUNO_NULL_ARGUMENT));
  for (auto factory : {ZUNOMeshReaderCreateDocument, ZUNOMeshWriterCreateDocument}) {
    ZUNODocument* document = reinterpret_cast<ZUNODocument*>(&factory);
    {
      ZUNOScopedAllocationFailure failure(1);
      EXPECT_EQ(uint32_t(factory(&document)), uint32_t(ZUNO_NO_DOCUMENT));
      EXPECT_TRUE(failure.Delivered());
    }
    EXPECT_EQ(document, nullptr);
  }
}

}  // namespace
