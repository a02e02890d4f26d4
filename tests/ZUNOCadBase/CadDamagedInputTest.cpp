// Damaged, cut, empty and foreign files give a one-line error or the
// readable rest with the left-out shapes named; never a crash.
#include <sstream>
#include <string>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>

#include <gtest/gtest.h>

#include "CadFileReader.h"
#include "CadSceneBuilder.h"
#include "CadTestFiles.h"

namespace {

struct Outcome {
  bool read = false;
  bool built = false;
  std::string error;
  std::vector<std::string> leftOut;
  std::vector<std::string> damage;
  size_t meshes = 0;
};

Outcome Convert(const std::string& path, CadFileKind kind) {
  Outcome outcome;
  CadXdeDocument document;
  CadReadReport read;
  outcome.read = CadReadFile(path, kind, document, read, outcome.error);
  outcome.leftOut = read.unreadable;
  outcome.damage = read.damage;
  if (!outcome.read) return outcome;
  ZUNOScene scene;
  CadSceneReport report;
  outcome.built = CadBuildScene(document, CadSceneOptions(), scene, report, outcome.error);
  outcome.leftOut.insert(outcome.leftOut.end(), report.failed.begin(), report.failed.end());
  outcome.meshes = scene.meshes.size();
  return outcome;
}

void ExpectOneLineError(const Outcome& outcome) {
  EXPECT_FALSE(outcome.error.empty());
  EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
}

struct BytesCase {
  const char* name;
  const char* suffix;
  std::string bytes;
};

TEST(CadDamagedInputTest, FilesWithNothingUsableFailWithOneLine) {
  const BytesCase cases[] = {
      {"empty STEP", ".step", ""},
      {"empty IGES", ".igs", ""},
      {"empty BREP", ".brep", ""},
      {"text, not STEP", ".stp", "this is not a model\n"},
      {"binary junk", ".step", std::string("\x00\xff\x13\x37\x00\x01garbage", 14)},
      {"STEP header only", ".step", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n"},
      {"IGES junk", ".iges", std::string(80, 'x') + "\n" + std::string(80, 'S') + "\n"},
      {"BREP junk", ".brep", "DBRep_DrawableShape\n\nCASCADE Topology V1, (c) Matra-Datavision\nLocations 3\n"},
      // The reader would loop that many times on nothing.
      {"BREP claiming a huge section", ".brep",
       "DBRep_DrawableShape\n\nCASCADE Topology V1, (c) Matra-Datavision\nLocations 99999999999\n"},
  };
  for (const BytesCase& c : cases) {
    CadTempPath path(c.suffix);
    CadWriteBytes(path.Path(), c.bytes);
    const Outcome outcome = Convert(path.Path(), CadFileKindFromPath(path.Path()));
    EXPECT_FALSE(outcome.read && outcome.built) << c.name;
    ExpectOneLineError(outcome);
  }
}

// Found by fuzzing: OCCT's BREP reader loops for ever once a number in an
// edge's geometry cannot be parsed.
TEST(CadDamagedInputTest, BrepWithAnUnparsableNumberFailsAtOnce) {
  std::ostringstream text;
  BRepTools::Write(BRepPrimAPI_MakeBox(10.0, 6.0, 4.0).Shape(), text);
  std::string brep = text.str();
  const size_t edge = brep.find("\nEd\n", brep.find("TShapes"));
  ASSERT_NE(edge, std::string::npos);
  const size_t curveOnSurface = brep.find("\n2  ", edge);
  ASSERT_NE(curveOnSurface, std::string::npos);
  brep.insert(curveOnSurface + 5, "\xff\xff");
  CadTempPath path(".brep");
  CadWriteBytes(path.Path(), brep);
  const Outcome outcome = Convert(path.Path(), CadFileKind::Brep);
  EXPECT_FALSE(outcome.read);
  EXPECT_EQ(outcome.error, "not a readable BREP file (damaged or not BREP)");
}

TEST(CadDamagedInputTest, MissingFileAndUnknownKindFail) {
  Outcome missing = Convert("/nonexistent/folder/part.step", CadFileKind::Step);
  EXPECT_FALSE(missing.read);
  ExpectOneLineError(missing);
  CadTempPath path(".txt");
  CadWriteBytes(path.Path(), "ISO-10303-21;\n");
  Outcome unknown = Convert(path.Path(), CadFileKindFromPath(path.Path()));
  EXPECT_FALSE(unknown.read);
  ExpectOneLineError(unknown);
}

TEST(CadDamagedInputTest, DamagedStepGivesAnErrorOrTheRestWithTheLeftOutNamed) {
  const std::string source = CadFixture("as1-oc-214.stp");
  if (!CadFileExists(source)) GTEST_SKIP() << "fixture missing: " << source;
  const std::string step = CadReadBytes(source);
  const BytesCase cases[] = {
      {"cut in half", ".stp", step.substr(0, step.size() / 2)},
      {"cut at a tenth", ".stp", step.substr(0, step.size() / 10)},
      {"cut near the end", ".stp", step.substr(0, step.size() - 200)},
      {"garbage entities", ".stp", CadWithGarbageEntities(step, 7)},
      {"a few garbage entities", ".stp", CadWithGarbageEntities(step, 97)},
      {"binary bytes in entities", ".stp", CadWithGarbageEntities(step, 13, "'\x01\xff\x00'")},
  };
  for (const BytesCase& c : cases) {
    CadTempPath path(c.suffix);
    CadWriteBytes(path.Path(), c.bytes);
    const Outcome outcome = Convert(path.Path(), CadFileKind::Step);
    if (outcome.read && outcome.built) {
      EXPECT_GT(outcome.meshes, 0u) << c.name;
    } else {
      ExpectOneLineError(outcome);
    }
  }
}

// Here the damage hits the shapes of some parts only: the others convert and
// the lost ones are named.
TEST(CadDamagedInputTest, StepWithSomePartsDamagedConvertsTheRest) {
  const std::string source = CadFixture("as1-oc-214.stp");
  if (!CadFileExists(source)) GTEST_SKIP() << "fixture missing: " << source;
  CadTempPath path(".stp");
  CadWriteBytes(path.Path(), CadWithGarbageEntities(CadReadBytes(source), 500));
  const Outcome outcome = Convert(path.Path(), CadFileKind::Step);
  ASSERT_TRUE(outcome.read && outcome.built) << outcome.error;
  EXPECT_GT(outcome.meshes, 0u);
  ASSERT_FALSE(outcome.leftOut.empty());
  EXPECT_NE(outcome.leftOut.front().find("could not be read"), std::string::npos) << outcome.leftOut.front();
}

// A cut IGES file either fails or converts with a note of the damage: OCCT's
// reader may stop at the cut without failing any entity (46 % of this file
// gave half the faces, silently).
TEST(CadDamagedInputTest, CutIgesFailsOrIsReportedDamaged) {
  const std::string source = CadFixture("example_45_faces.iges");
  if (!CadFileExists(source)) GTEST_SKIP() << "fixture missing: " << source;
  const std::string iges = CadReadBytes(source);
  EXPECT_TRUE(Convert(source, CadFileKind::Iges).damage.empty());
  for (size_t cut : {iges.size() / 3, iges.size() * 46 / 100, iges.size() * 47 / 100, iges.size() / 2,
                     iges.size() * 80 / 100, iges.size() - 300}) {
    SCOPED_TRACE(cut);
    CadTempPath path(".igs");
    CadWriteBytes(path.Path(), iges.substr(0, cut));
    const Outcome outcome = Convert(path.Path(), CadFileKind::Iges);
    if (!(outcome.read && outcome.built)) {
      ExpectOneLineError(outcome);
      continue;
    }
    ASSERT_EQ(outcome.damage.size(), 1u);
    EXPECT_EQ(outcome.damage[0].find("the file is damaged: "), 0u) << outcome.damage[0];
    EXPECT_NE(outcome.damage[0].find(" of 601 entities could not be read"), std::string::npos) << outcome.damage[0];
  }
}

}  // namespace
