// Zip packages (3MF): read when real, refused before inflating when a bomb.
#include <gtest/gtest.h>

#include <chrono>

#include "MeshFileReader.h"
#include "MeshInputCheck.h"
#include "MeshTestFiles.h"
#include "MeshTestZip.h"
#include "MeshZipDirectory.h"
#include "ZUNOInflateLimit.h"
#include "ZUNOChildProcess.h"

namespace {

struct ReadOutcome {
  bool ok = false;
  std::string error;
};

// Reads `path` in a child process with at most `budget` bytes of address
// space of its own, so that a bomb that got through could not take the
// machine's memory.
ReadOutcome ReadWithin(const std::string& path, uint64_t budget) {
  ZUNOChildLimits limits;
  limits.seconds = 20;
  limits.addressSpace = budget;
  std::string output, why;
  const ZUNOChildOutcome outcome = ZUNOChildProcess::Run(
      [&path] {
        ZUNOScene scene;
        std::vector<std::string> warnings;
        std::string error;
        const bool ok = MeshReadFileInProcess(path, MeshSceneFromAssimpOptions(), scene, warnings, error);
        return std::string(ok ? "1" : "0") + error;
      },
      limits, output, why);
  if (outcome != ZUNOChildOutcome::Finished || output.empty()) return {false, "the reader " + why};
  return {output[0] == '1', output.substr(1)};
}

std::string Repeated(const std::string& text, size_t bytes) {
  std::string out;
  out.reserve(bytes + text.size());
  while (out.size() < bytes) out += text;
  return out;
}

TEST(MeshPackage, RealPackageIsRead) {
  MeshTempFolder folder;
  const ReadOutcome read = ReadWithin(folder.Write("triangle.3mf", MeshTestThreeMf()), uint64_t(512) << 20);
  EXPECT_TRUE(read.ok) << read.error;
}

// The reader's memory budget follows what a package inflates to, up to the
// inflate limit; for other files, their size.
TEST(MeshPackage, WorkBytesAreWhatThePackageInflatesTo) {
  MeshTempFolder folder;
  const std::string stated = folder.Write("a.3mf", MeshTestZip({{"3D/3dmodel.model", "<m/>", true, 5 << 20}}));
  EXPECT_EQ(MeshInputWorkBytes(stated, "3mf"), uint64_t(5) << 20);
  const std::string bomb = folder.Write("b.3mf", MeshTestZip({{"3D/3dmodel.model", "<m/>", true, uint64_t(4) << 30}}));
  EXPECT_EQ(MeshInputWorkBytes(bomb, "3mf"), uint64_t(8) << 20);
  EXPECT_EQ(MeshInputWorkBytes(folder.Write("c.stl", std::string(684, 'x')), "stl"), 684u);
}

// Each bomb fails at once, saying that it inflates too far, without the
// reader inflating it.
TEST(MeshPackage, BombsFailBeforeAnythingIsInflated) {
  MeshTempFolder folder;
  const std::string model = "<?xml version=\"1.0\"?><model>" + Repeated("<vertex x=\"0\" y=\"0\" z=\"0\"/>", 64 << 20);
  const struct {
    const char* name;
    std::string package;
    uint64_t stated;
  } cases[] = {
      {"64 MiB from a small stream", MeshTestZip({{"3D/3dmodel.model", model, true}}), model.size()},
      {"4 GiB stated in zip64 form", MeshTestZip({{"3D/3dmodel.model", "<model/>", true, uint64_t(4) << 30}}),
       uint64_t(4) << 30},
      {"many entries adding up", MeshTestZip(std::vector<MeshTestZipEntry>(40, {"3D/part.model", "<m/>", true, 1 << 20})),
       uint64_t(40) << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const ReadOutcome read = ReadWithin(folder.Write("bomb.3mf", c.package), uint64_t(256) << 20);
    EXPECT_FALSE(read.ok);
    const std::string error = "the package inflates too far: its entries hold " + std::to_string(c.stated) +
                              " bytes, more than the " + std::to_string(ZUNOInflateLimit(c.package.size())) +
                              " allowed for its " + std::to_string(c.package.size()) +
                              " bytes";
    EXPECT_EQ(read.error, error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
}

// An entry that states a small size and inflates far is read only as far as
// its stated size: it fails as a damaged model, quickly and within budget.
TEST(MeshPackage, UnderstatedEntryIsReadOnlyToItsStatedSize) {
  MeshTempFolder folder;
  const std::string model = "<?xml version=\"1.0\"?><model>" + Repeated("<vertex x=\"0\" y=\"0\" z=\"0\"/>", 64 << 20);
  const std::string package = MeshTestZip({{"3D/3dmodel.model", model, true, 4096}});
  const auto start = std::chrono::steady_clock::now();
  const ReadOutcome read = ReadWithin(folder.Write("understated.3mf", package), uint64_t(256) << 20);
  EXPECT_FALSE(read.ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(MeshPackage, DamagedDirectoriesAreRefused) {
  MeshTempFolder folder;
  std::string cut = MeshTestThreeMf();
  cut.erase(cut.size() - 40, 18);  // into the last directory record
  std::string pointingAway = MeshTestThreeMf();
  pointingAway[pointingAway.size() - 6] = '\x7f';  // the directory's offset, far past the end
  for (const std::string& package : {cut, pointingAway, std::string("PK\x03\x04 not a zip at all")}) {
    const ReadOutcome read = ReadWithin(folder.Write("damaged.3mf", package), uint64_t(256) << 20);
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.error.empty());
  }
}

}  // namespace
