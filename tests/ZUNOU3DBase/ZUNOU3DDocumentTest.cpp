#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GeometryWanted.h"
#include "U3DCodec.h"
#include "ZUNODocument.h"
#include "ZUNOFileHandle.h"
#include "ZUNOPlexonLibrary.h"
#include "ZUNORepType.h"
#include "ZUNOValue.h"
#include "ZUNOVisualizationRepresentation.h"
#include "ZUNOWarningEvent.h"

namespace {

using Bytes = std::vector<uint8_t>;
using CreateDocument = int32_t (*)(ZUNODocument**);

std::string Fixture(const std::string& name) { return std::string(ZUNO_U3D_FIXTURES) + "/" + name; }

Bytes ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct DocumentDeleter {
  void operator()(ZUNODocument* d) const { delete d; }
};
using Document = std::unique_ptr<ZUNODocument, DocumentDeleter>;

// The plug-in as the driver finds it: by name, through the plug-in folders.
class U3DPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_.reset(new ZUNOPlexonLibrary(ZUNOString(L"ZUNOU3DBase"), ZUNOString(), ZUNOString(), true));
    ASSERT_TRUE(library_->Load().IsSuccess()) << library_->GetError();
    void* f = nullptr;
    ASSERT_TRUE(library_->GetFunction("ZUNOU3DReaderCreateDocument", f).IsSuccess());
    reader_ = reinterpret_cast<CreateDocument>(f);
    ASSERT_TRUE(library_->GetFunction("ZUNOU3DWriterCreateDocument", f).IsSuccess());
    writer_ = reinterpret_cast<CreateDocument>(f);
    // The process id keeps test runs side by side (other build trees) apart.
#if defined(_WIN32)
    const long long process = _getpid();
#else
    const long long process = getpid();
#endif
    output_ = ZUNOFilePath::GetTemporaryFolder().ToUTF8() + "/zuno-u3d-test-" + std::to_string(process) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".u3d";
    std::remove(output_.c_str());
  }
  void TearDown() override { std::remove(output_.c_str()); }

  Document Open(CreateDocument factory, const std::string& path) {
    ZUNODocument* document = nullptr;
    EXPECT_EQ(factory(&document), 0);
    Document owned(document);
    if (owned) owned->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())));
    return owned;
  }
  static std::shared_ptr<ZUNOScene> SceneOf(ZUNODocument& document) {
    ZUNORepType type(L"Visualization");
    ZUNOExportRepresentation* representation = nullptr;
    if (!document.GetOrvikExportRep(type, representation).IsSuccess()) return nullptr;
    auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
    return visualization ? visualization->GetScene() : nullptr;
  }

  std::unique_ptr<ZUNOPlexonLibrary> library_;
  CreateDocument reader_ = nullptr;
  CreateDocument writer_ = nullptr;
  std::string output_;
};

TEST_F(U3DPluginTest, EveryFixtureGoesThroughByteForByte) {
  for (const char* name : {"cube.u3d", "scene.u3d", "dice.u3d", "cube_progressive.u3d", "sphere_progressive.u3d"}) {
    const Bytes original = ReadAll(Fixture(name));
    if (original.empty()) GTEST_SKIP() << "fixture " << name << " not found";
    Document source = Open(reader_, Fixture(name));
    ASSERT_TRUE(source->LoadHeader().IsSuccess()) << name;
    ASSERT_TRUE(source->Load().IsSuccess()) << name << ": " << source->GetLastError();
    auto scene = SceneOf(*source);
    ASSERT_TRUE(scene) << name;
    EXPECT_TRUE(scene->HasGeometry()) << name << ": " << scene->geometryError;
    EXPECT_EQ(scene->originalU3D, original) << name;

    Document target = Open(writer_, output_);
    ASSERT_TRUE(target->Import(source.get(), nullptr).IsSuccess()) << name;
    ASSERT_TRUE(target->Save().IsSuccess()) << name << ": " << target->GetLastError();
    EXPECT_EQ(ReadAll(output_), original) << name;
  }
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const char* const kFixtures[] = {"cube.u3d",          "scene.u3d",          "dice.u3d",        "cube_progressive.u3d",
                                  "scene_progressive.u3d", "sphere_progressive.u3d", "cube_texture_png.u3d",
                                  "box_texture_jpeg.u3d"};

uint32_t LoadU32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

void StoreU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// Offsets of the top-level blocks' frames, in file order.
std::vector<size_t> BlockOffsets(const Bytes& bytes) {
  std::vector<size_t> offsets;
  for (size_t at = 0; at + 12 <= bytes.size();) {
    offsets.push_back(at);
    const uint64_t data = LoadU32(bytes, at + 4), meta = LoadU32(bytes, at + 8);
    at += 12 + ((data + 3) / 4) * 4 + ((meta + 3) / 4) * 4;
  }
  return offsets;
}

// A block (type, data) appended, the header's file size updated.
void AppendBlock(Bytes& bytes, uint32_t type, const Bytes& data) {
  const size_t at = bytes.size();
  bytes.resize(at + 12);
  StoreU32(bytes, at, type);
  StoreU32(bytes, at + 4, uint32_t(data.size()));
  StoreU32(bytes, at + 8, 0);
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  for (int i = 0; i < 8; ++i) bytes[24 + i] = uint8_t(uint64_t(bytes.size()) >> (8 * i));
}

// The load measures the file instead of decoding it: its box is the decoded
// scene's, and the geometry comes only when the scene is asked for.
TEST_F(U3DPluginTest, TheLoadMeasuresTheBoxOfTheDecodedScene) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadAll(Fixture(name));
    if (bytes.empty()) GTEST_SKIP() << "fixture " << name << " not found";
    ZUNOScene decoded;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(U3DDecodeScene(bytes.data(), bytes.size(), decoded, warnings, error)) << error;
    double expected[6];
    ASSERT_TRUE(ZUNOSceneWorldBox(decoded, expected, expected + 3));

    Document source = Open(reader_, Fixture(name));
    ASSERT_TRUE(source->Load().IsSuccess()) << source->GetLastError();
    ZUNORepType type(L"Visualization");
    ZUNOExportRepresentation* representation = nullptr;
    ASSERT_TRUE(source->GetOrvikExportRep(type, representation).IsSuccess());
    auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
    ASSERT_NE(visualization, nullptr);
    EXPECT_TRUE(visualization->GetSceneAsLoaded()->meshes.empty());
    double box[6];
    ASSERT_TRUE(source->GetBoundingBox(box).IsSuccess());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], expected[i]) << "coordinate " << i;
    EXPECT_EQ(visualization->GetScene()->meshes.size(), decoded.meshes.size());
    EXPECT_TRUE(visualization->GetScene()->HasGeometry());
  }
}

// Cut anywhere after a whole header (at block boundaries too), a file fails
// to load, naming itself and where it breaks.
TEST_F(U3DPluginTest, ACutFileIsRefusedNamingTheFileAndTheBlock) {
  const std::string input = output_ + ".in";
  int cuts = 0;
  for (const char* name : kFixtures) {
    const Bytes whole = ReadAll(Fixture(name));
    if (whole.empty()) GTEST_SKIP() << "fixture " << name << " not found";
    std::vector<size_t> lengths = BlockOffsets(whole);
    lengths.erase(lengths.begin(), lengths.begin() + 1);  // the header must stay whole
    for (size_t length = lengths.front() + 1; length < whole.size(); length += 1 + whole.size() / 13) {
      lengths.push_back(length);
    }
    lengths.push_back(whole.size() - 1);
    // A cut of a large progressive file decodes everything before the cut:
    // a few cuts of it show the same checks as many.
    if (whole.size() > 65536 && lengths.size() > 4) {
      const std::vector<size_t> all = lengths;
      lengths = {all.front(), all[all.size() / 3], all[2 * all.size() / 3], all.back()};
    }
    for (size_t length : lengths) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length) + " bytes");
      WriteFile(input, Bytes(whole.begin(), whole.begin() + length));
      Document source = Open(reader_, input);
      EXPECT_TRUE(source->Load().IsFailure());
      const std::string error = source->GetLastError();
      EXPECT_NE(error.find(input), std::string::npos) << error;
      EXPECT_TRUE(error.find("block") != std::string::npos || error.find("cut short") != std::string::npos) << error;
      ++cuts;
    }
  }
  EXPECT_GT(cuts, 100);
  std::remove(input.c_str());
}

TEST_F(U3DPluginTest, AMeshBlockTheDecoderRefusesFailsTheLoad) {
  Bytes damaged = ReadAll(Fixture("cube.u3d"));
  if (damaged.empty()) GTEST_SKIP() << "fixture not found";
  size_t block = 0;
  for (size_t at : BlockOffsets(damaged)) {
    if (LoadU32(damaged, at) != 0xFFFFFF3Bu) continue;  // base mesh
    const size_t counts = at + 12 + 2 + (damaged[at + 12] | damaged[at + 13] << 8) + 4;
    StoreU32(damaged, counts, 0x7FFFFFFF);  // more faces than declared
    block = at;
  }
  ASSERT_NE(block, 0u);
  const std::string input = output_ + ".in";
  WriteFile(input, damaged);
  Document source = Open(reader_, input);
  EXPECT_TRUE(source->Load().IsFailure());
  EXPECT_NE(source->GetLastError().find("base mesh"), std::string::npos) << source->GetLastError();
  EXPECT_NE(source->GetLastError().find("at byte " + std::to_string(block)), std::string::npos)
      << source->GetLastError();
  std::remove(input.c_str());
}

// Lights, motion and other writers' blocks are not decoded: the file still
// loads and passes through byte for byte, with one warning naming them.
TEST_F(U3DPluginTest, BlocksThatAreNotDecodedPassThroughWithOneWarning) {
  Bytes extended = ReadAll(Fixture("cube.u3d"));
  if (extended.empty()) GTEST_SKIP() << "fixture not found";
  AppendBlock(extended, 0xFFFFFF51u, {1, 0, 'L', 0, 0, 0, 0, 0});  // a light resource
  AppendBlock(extended, 0xFFFFFF56u, {1, 0, 'M', 0});             // a motion
  AppendBlock(extended, 0x00012345u, {9, 9, 9});                  // an object of the extensible profile
  AppendBlock(extended, 0xFFFFFF99u, {1, 2, 3});                  // a block type nobody knows
  const std::string input = output_ + ".in";
  WriteFile(input, extended);
  ZUNOWarningCollector warnings;
  Document source = Open(reader_, input);
  ASSERT_TRUE(source->Load().IsSuccess()) << source->GetLastError();
  ASSERT_EQ(warnings.Messages().size(), 1u);
  for (const char* kind : {"lights", "animation", "extensible profile", "0xFFFFFF99"}) {
    EXPECT_NE(warnings.Messages()[0].find(kind), std::string::npos) << warnings.Messages()[0];
  }
  Document target = Open(writer_, output_);
  ASSERT_TRUE(target->Import(source.get(), nullptr).IsSuccess());
  ASSERT_TRUE(target->Save().IsSuccess()) << target->GetLastError();
  EXPECT_EQ(ReadAll(output_), extended);
  std::remove(input.c_str());
}

TEST_F(U3DPluginTest, FilesThatAreNotU3DAreRefusedNamingTheInput) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "the file is empty"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n', 'm', 'o', 'r', 'e'}, "not a U3D file"},
      {"signature only", {'U', '3', 'D', 0, 'g', 'a', 'r', 'b', 'a', 'g', 'e'}, "not a U3D file"},
      {"header cut short", {'U', '3', 'D', 0, 24, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9}, "not a U3D file"},
  };
  const std::string input = output_ + ".in";
  for (const auto& c : cases) {
    WriteFile(input, c.bytes);
    Document source = Open(reader_, input);
    EXPECT_TRUE(source->Load().IsFailure()) << c.name;
    EXPECT_NE(source->GetLastError().find(input), std::string::npos) << c.name << ": " << source->GetLastError();
    EXPECT_NE(source->GetLastError().find(c.says), std::string::npos) << c.name << ": " << source->GetLastError();
  }
  std::remove(input.c_str());
}

#ifndef _WIN32
TEST_F(U3DPluginTest, InputsThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  const std::string fifo = output_ + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    Document source = Open(reader_, path);
    EXPECT_TRUE(source->Load().IsFailure()) << path;  // returns at once: nothing opens the FIFO
    EXPECT_NE(source->GetLastError().find("is not a regular file"), std::string::npos) << source->GetLastError();
  }
  std::remove(fifo.c_str());
}
#endif

TEST_F(U3DPluginTest, AChangedSceneIsEncoded) {
  Document source = Open(reader_, Fixture("scene.u3d"));
  if (ReadAll(Fixture("scene.u3d")).empty()) GTEST_SKIP() << "fixture not found";
  ASSERT_TRUE(source->Load().IsSuccess());
  auto scene = SceneOf(*source);
  ASSERT_TRUE(scene);
  scene->originalU3D.clear();  // what a changed scene looks like
  Document target = Open(writer_, output_);
  ASSERT_TRUE(target->Import(source.get(), nullptr).IsSuccess());
  ASSERT_TRUE(target->Save().IsSuccess()) << target->GetLastError();
  const Bytes written = ReadAll(output_);
  ZUNOScene decoded;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(U3DDecodeScene(written.data(), written.size(), decoded, warnings, error)) << error;
  EXPECT_EQ(decoded.nodes.size(), scene->nodes.size());
  EXPECT_EQ(decoded.meshes.size(), scene->meshes.size());
}

TEST_F(U3DPluginTest, FailuresNameTheFileAndLeaveNothingBehind) {
  Document missing = Open(reader_, "/nonexistent/folder/model.u3d");
  EXPECT_TRUE(missing->Load().IsFailure());
  EXPECT_NE(missing->GetLastError().find("/nonexistent/folder/model.u3d"), std::string::npos)
      << missing->GetLastError();
  EXPECT_TRUE(missing->Load().IsFailure());  // a second load gives the first failure again

  Document source = Open(reader_, Fixture("cube.u3d"));
  if (ReadAll(Fixture("cube.u3d")).empty()) GTEST_SKIP() << "fixture not found";
  ASSERT_TRUE(source->Load().IsSuccess());
  const std::string badOutput = "/nonexistent/folder/out.u3d";
  Document target = Open(writer_, badOutput);
  ASSERT_TRUE(target->Import(source.get(), nullptr).IsSuccess());
  EXPECT_TRUE(target->Save().IsFailure());
  EXPECT_FALSE(target->GetLastError().empty());
  EXPECT_FALSE(ZUNOFilePath(badOutput.c_str()).Exists());

  Document nothing = Open(writer_, output_);
  EXPECT_TRUE(nothing->Save().IsFailure());  // nothing imported
  EXPECT_FALSE(ZUNOFilePath(output_.c_str()).Exists());
  EXPECT_EQ(reader_(nullptr), int32_t(ZUNO_NULL_ARGUMENT));
}

TEST_F(U3DPluginTest, PositionBitsAskForACompactEncoding) {
  const std::string input = Fixture("dice.u3d");
  const Bytes original = ReadAll(input);
  if (original.empty()) GTEST_SKIP() << "fixture not found";
  Document source = Open(reader_, input);
  ASSERT_TRUE(source->Load().IsSuccess());
  Document target = Open(writer_, output_);
  ASSERT_TRUE(target->SetUserOption(ZUNOString("*.Writer.U3DPositionBits"), ZUNOString("12")).IsSuccess());
  ASSERT_TRUE(target->Import(source.get(), nullptr).IsSuccess());
  ASSERT_TRUE(target->Save().IsSuccess()) << target->GetLastError();
  const Bytes compact = ReadAll(output_);
  EXPECT_LT(compact.size(), original.size());
  ZUNOScene decoded;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(U3DDecodeScene(compact.data(), compact.size(), decoded, warnings, error)) << error;
  size_t triangles = 0;
  for (const ZUNOSceneNode& node : decoded.nodes) {
    for (uint32_t m : node.meshes) triangles += decoded.meshes[m].TriangleCount();
  }
  EXPECT_EQ(triangles, 4716u);

  Document refused = Open(writer_, output_ + ".bad");
  ASSERT_TRUE(refused->SetUserOption(ZUNOString("*.Writer.U3DPositionBits"), ZUNOString("30")).IsSuccess());
  ASSERT_TRUE(refused->Import(source.get(), nullptr).IsSuccess());
  EXPECT_TRUE(refused->Save().IsFailure());
  EXPECT_NE(refused->GetLastError().find("U3DPositionBits"), std::string::npos) << refused->GetLastError();
  EXPECT_FALSE(ZUNOFilePath((output_ + ".bad").c_str()).Exists());
}

// What a load and a later decoding give, for comparing two ways of loading.
struct LoadOutcome {
  bool loaded = false;
  std::string error;
  std::vector<std::string> warnings;  // fired by the load, then by the decoding
  std::string geometryError;
  std::vector<std::vector<float>> arrays;  // each mesh's positions and normals
  std::vector<std::string> leftOut;
};

// A host that will want the geometry says so before the load; the reader
// then decodes its progressive meshes once, which must change nothing the
// host sees, failures included.
TEST_F(U3DPluginTest, AHostThatWantsTheGeometrySeesTheSameLoadAndScene) {
  const Bytes progressive = ReadAll(Fixture("cube_progressive.u3d"));
  if (progressive.empty()) GTEST_SKIP() << "fixture not found";
  Bytes misordered = progressive;  // a progressive block that does not start where the mesh stands
  for (size_t at : BlockOffsets(misordered)) {
    if (LoadU32(misordered, at) != 0xFFFFFF3Cu) continue;
    const size_t start = at + 12 + 2 + (misordered[at + 12] | misordered[at + 13] << 8) + 4;
    StoreU32(misordered, start, LoadU32(misordered, start) + 1);
    break;
  }
  const std::string input = output_ + ".in";
  struct Case {
    const char* name;
    Bytes bytes;
    bool loads;
  };
  const Case cases[] = {
      {"cube_progressive.u3d", progressive, true},
      {"scene_progressive.u3d", ReadAll(Fixture("scene_progressive.u3d")), true},
      {"cube.u3d", ReadAll(Fixture("cube.u3d")), true},
      {"misordered progressive block", misordered, false},
      {"cut in its last block", Bytes(progressive.begin(), progressive.end() - 12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.empty()) continue;
    WriteFile(input, c.bytes);
    LoadOutcome outcomes[2];
    for (bool wanted : {false, true}) {
      LoadOutcome& outcome = outcomes[wanted];
      ZUNOWarningCollector warnings;
      Document source = Open(reader_, input);
      if (wanted) source->SetInternalOption(ZUNOString(kZUNOGeometryWantedOption), ZUNOValue(true));
      outcome.loaded = source->Load().IsSuccess();
      outcome.error = source->GetLastError();
      if (outcome.loaded) {
        auto scene = SceneOf(*source);
        ASSERT_TRUE(scene);
        outcome.geometryError = scene->geometryError;
        outcome.leftOut = scene->leftOut;
        for (const ZUNOSceneMesh& mesh : scene->meshes) {
          outcome.arrays.push_back(mesh.positions);
          outcome.arrays.push_back(mesh.normals);
        }
      }
      outcome.warnings = warnings.Messages();
    }
    EXPECT_EQ(outcomes[0].loaded, c.loads) << outcomes[0].error;
    EXPECT_EQ(outcomes[1].loaded, outcomes[0].loaded);
    EXPECT_EQ(outcomes[1].error, outcomes[0].error);
    EXPECT_EQ(outcomes[1].warnings, outcomes[0].warnings);
    EXPECT_EQ(outcomes[1].geometryError, outcomes[0].geometryError);
    EXPECT_EQ(outcomes[1].leftOut, outcomes[0].leftOut);
    ASSERT_EQ(outcomes[1].arrays.size(), outcomes[0].arrays.size());
    for (size_t i = 0; i < outcomes[0].arrays.size(); ++i) {
      const std::vector<float>& want = outcomes[0].arrays[i];
      const std::vector<float>& got = outcomes[1].arrays[i];
      EXPECT_TRUE(got.size() == want.size() &&
                  (want.empty() || std::memcmp(got.data(), want.data(), want.size() * sizeof(float)) == 0))
          << "array " << i;
    }
  }
  std::remove(input.c_str());
}

// Only a writer that may encode carried bytes again takes their geometry,
// and says so to its source before it loads.
TEST_F(U3DPluginTest, AWriterThatMayEncodeAgainTellsItsSourceItWantsTheGeometry) {
  struct Case {
    const char* bits;  // the position bits option, null when unset
    bool told;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"12", true}, Case{"nonsense", true}}) {
    SCOPED_TRACE(c.bits ? c.bits : "unset");
    Document target = Open(writer_, output_);
    if (c.bits) target->SetUserOption(ZUNOString("*.Writer.U3DPositionBits"), ZUNOString(c.bits));
    ZUNODocument source;
    ASSERT_TRUE(target->SetInputDocumentOptions(&source).IsSuccess());
    EXPECT_EQ(ToldGeometryWanted(source), c.told);
  }
  EXPECT_EQ(Open(writer_, output_)->SetInputDocumentOptions(nullptr), ZUNO_NULL_ARGUMENT);
}

TEST_F(U3DPluginTest, DocumentTypeAndRepresentations) {
  Document document = Open(reader_, Fixture("cube.u3d"));
  ZUNOString type;
  ASSERT_TRUE(document->GetType(type).IsSuccess());
  EXPECT_EQ(type.ToUTF8(), "U3D");
  ZUNORepTypes offered, accepted;
  offered.Add(ZUNORepType(L"Assembly"));
  EXPECT_TRUE(document->GetSupportedImportRepTypes(offered, accepted).IsFailure());
  offered.Add(ZUNORepType(L"Visualization"));
  EXPECT_TRUE(document->GetSupportedImportRepTypes(offered, accepted).IsSuccess());
  EXPECT_TRUE(accepted.DoesContain(ZUNORepType(L"Visualization")));
}

}  // namespace
