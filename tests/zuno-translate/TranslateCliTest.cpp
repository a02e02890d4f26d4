/*
 * Runs the built translator as a user would and judges it by its exit code, its messages and the
 * files it leaves. Each test works in a folder of its own, where the relative names in its
 * arguments resolve. Most runs go through the shell helper with an environment given per run; the
 * interruption test starts the program directly, so that a signal reaches it and not a shell. Exit
 * code 0 means success, 1 a failed conversion and 2 a usage error. Tests that need plug-ins,
 * fixtures or tools look for them first.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "InflatedStream.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = ZUNO_FIXTURES_DIR;
const std::string kPlugins = ZUNO_PLUGIN_DIR;
// Both names are unset for the child, so settings in the developer's own shell cannot change a
// result. With the second one unset, 3D PDFs are refused as input.
const std::vector<std::string> kNoPluginPath = {"ZUNO_PLUGIN_PATH=", "ZUNO_READ_3DPDF="};
const std::vector<std::string> kReadingOn = {"ZUNO_PLUGIN_PATH=", "ZUNO_READ_3DPDF=1"};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The error code keeps a missing folder from throwing; the list is then empty. Sorting matters
// because directory order is unspecified and several tests take the first fixture.
std::vector<std::string> U3DFixtures() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kFixtures + "/u3d", error)) {
    if (entry.path().extension() == ".u3d") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool PluginsForU3DAndPdf() {
  for (const char* name : {"ZUNOU3DBase.so", "ZUNO3DPDFBase.so", "ZUNO3DPDFU3DStream.so"}) {
    if (!FileExists(kPlugins + "/" + name)) return false;
  }
  return true;
}

// Sets an environment variable of this process while it lives.
class ScopedVariable {
 public:
  // Remembers whether the variable was set at all, since one set to an empty string must come back
  // empty and not be removed.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Scopes of the same variable must end in the reverse order of their making, as locals do, or an
  // older value would win.
  ~ScopedVariable() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

struct ScopedTmpdir : ScopedVariable {
  explicit ScopedTmpdir(const std::string& folder) : ScopedVariable("TMPDIR", folder) {}
};

// Counts line ends, so a last line without one is not counted.
size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class TranslateCli : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep apart the folders of test programs running at the
    // same time.
    folder_ = (fs::path(testing::TempDir()) / (std::string("plexon_cli_") + std::to_string(getpid()) + "_" + test->name())).string();
    // An earlier process with the same id may have left files, which would upset the checks that
    // an output is absent.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // Names in the arguments are relative to the test's folder, because the run starts there.
  // Reading 3D PDFs stays off unless a test passes kReadingOn.
  CliRun Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = kNoPluginPath) {
    return RunTranslator(arguments, environment, folder_);
  }
  void RequireU3DRoad() {
    if (!PluginsForU3DAndPdf()) GTEST_SKIP() << "U3D and 3D PDF plug-ins not built";
    if (U3DFixtures().empty()) GTEST_SKIP() << "no U3D fixtures in " << kFixtures;
  }
  // A 3D PDF written from the first fixture.
  std::string MakePdf(const std::string& name) {
    const std::string pdf = Path(name);
    CliRun run = Run({U3DFixtures().front(), pdf, "--no-poster"});
    // An ASSERT would not compile here, as it returns without a value and this function returns a
    // string.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return pdf;
  }

  std::string folder_;
};

}  // namespace

TEST_F(TranslateCli, HelpAndVersionSucceed) {
  CliRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // A sample of formats, options and variables that the help must mention, not the full list.
  for (const char* listed : {".pdf", ".u3d", ".stl", ".step", "--background", "--jobs", "ZUNO_READ_3DPDF"}) {
    EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
  }
  CliRun version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the name.
  EXPECT_EQ(version.out.rfind("zuno-translate ", 0), 0u) << version.out;
}

TEST_F(TranslateCli, UsageErrorsExitWithTwoAndWriteNothing) {
  // Three bytes are no model, but the file exists, so a missing input cannot be what the command
  // complains about.
  WriteFile(Path("in.u3d"), "U3D");
  // Besides bad values, the cases cover options without their value, a single output combined with
  // options meant for batches, such as "--jobs" or "--shard", and batches that lack an output
  // folder or a target format.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"in.u3d"},
      {"in.u3d", "out.pdf", "extra.pdf"},
      {"in.u3d", "out.pdf", "--frobnicate"},
      {"in.u3d", "out.pdf", "--background"},
      {"in.u3d", "out.pdf", "--background", "2 0 0"},
      {"in.u3d", "out.pdf", "--background", "-0.1,0,0"},
      {"in.u3d", "out.pdf", "--background", "red"},
      {"in.u3d", "out.pdf", "--background", "#12345"},
      {"in.u3d", "out.pdf", "--background", "1 0"},
      {"in.u3d", "out.pdf", "--background", "nan 0 0"},
      {"in.u3d", "out.pdf", "--u3d-bits", "7"},
      {"in.u3d", "out.pdf", "--u3d-bits", "25"},
      {"in.u3d", "out.pdf", "--deflection", "-1"},
      {"in.u3d", "out.pdf", "--angle", "0"},
      {"in.u3d", "out.pdf", "--view", "back"},
      {"in.u3d", "out.pdf", "--size", "10x10"},
      {"in.u3d", "out.pdf", "--model", "0"},
      {"in.u3d", "out.pdf", "--jobs", "4"},
      {"in.u3d", "-o", "."},
      {"in.u3d", "-o", ".", "--to", "docx"},
      {"in.u3d", "-o", ".", "--to", "pdf", "--jobs", "0"},
      {"in.u3d", "out.docx"},
      {"in.u3d", "out"},
      {"in.u3d", "out.pdf", "--manifest", "m.txt"},
      {"in.u3d", "out.pdf", "--skip-existing"},
      {"in.u3d", "out.pdf", "--report", "r.jsonl"},
      {"in.u3d", "out.pdf", "--shard", "1/2"},
      {"--manifest", "m.txt"},
      {"--manifest", "m.txt", "--to", "pdf"},
      {"--manifest", "", "-o", ".", "--to", "pdf"},
      {"in.u3d", "-o", ".", "--to", "pdf", "--shard", "0/3"},
      {"in.u3d", "-o", ".", "--to", "pdf", "--shard", "3/2"},
      {"in.u3d", "-o", ".", "--to", "pdf", "--shard", "a/b"},
      {"in.u3d", "-o", ".", "--to", "pdf", "--shard"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const std::string& a : arguments) shown += "[" + a + "]";
    CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 2) << shown << ": " << run.err;
    // A single line also means that the usage text is not printed along with the error.
    EXPECT_EQ(LineCount(run.err), 1u) << shown << ": " << run.err;
    EXPECT_FALSE(FileExists(Path("out.pdf"))) << shown;
  }
}

TEST_F(TranslateCli, EveryFailureNamesTheFileInOneLine) {
  WriteFile(Path("notes.txt"), "text");
  WriteFile(Path("model.u3d"), "U3D");
  WriteFile(Path("received.pdf"), "%PDF-1.7\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string said;
  };
  // One case each for an absent input, an extension nobody reads, an output folder that does not
  // exist, and a 3D PDF while reading them is off. These exit with 1, not 2, because the command
  // line itself is well formed.
  const Case cases[] = {
      {{"missing.u3d", "out.pdf"}, "out.pdf", "missing.u3d: no such file"},
      {{"notes.txt", "out.pdf"}, "out.pdf", "notes.txt: unsupported input format"},
      {{"model.u3d", "nowhere/out.pdf"}, "nowhere/out.pdf", "does not exist"},
      {{"received.pdf", "out.u3d"}, "out.u3d",
       "received.pdf: reading 3D PDF is disabled; set ZUNO_READ_3DPDF=1 to enable it"},
  };
  for (const Case& c : cases) {
    CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.said << ": " << run.err;
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // A failed run must not leave an empty or partial output behind.
    EXPECT_FALSE(FileExists(Path(c.output))) << c.output;
  }
}

TEST_F(TranslateCli, U3DFixturesBecomePdfsCarryingTheirBytes) {
  RequireU3DRoad();
  for (const std::string& fixture : U3DFixtures()) {
    const std::string pdf = Path(fs::path(fixture).stem().string() + ".pdf");
    // Without the poster the PDF holds just what the conversion wrote.
    CliRun run = Run({fixture, pdf, "--no-poster"});
    ASSERT_EQ(run.exitCode, 0) << fixture << ": " << run.err;
    const std::string bytes = ReadFile(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-1.7\r", 0), 0u) << fixture;
    // With fewer than 7 bytes the subtraction below would wrap around and substr would throw.
    // Seven is the length of "%%EOF" with its CR and LF.
    ASSERT_GE(bytes.size(), 7u);
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "%%EOF\r\n") << fixture;
    std::string inflated;
    ASSERT_TRUE(InflateFirstStream(bytes, inflated)) << fixture;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
    EXPECT_TRUE(inflated == ReadFile(fixture)) << fixture;
  }
}

TEST_F(TranslateCli, BackgroundColourReachesTheFile) {
  RequireU3DRoad();
  CliRun run = Run({U3DFixtures().front(), "out.pdf", "--background", "1 0.5 0.25"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The colour is written with three decimals, and outside any compressed stream, or a plain
  // search could not find it.
  EXPECT_NE(ReadFile(Path("out.pdf")).find("1.000 0.500 0.250"), std::string::npos);
}

TEST_F(TranslateCli, U3DThroughPdfAndBackIsByteForByte) {
  RequireU3DRoad();
  for (const std::string& fixture : U3DFixtures()) {
    const std::string stem = fs::path(fixture).stem().string();
    CliRun there = Run({fixture, stem + ".pdf", "--no-poster"});
    ASSERT_EQ(there.exitCode, 0) << fixture << ": " << there.err;
    // Only this direction needs reading switched on; writing a PDF does not.
    CliRun back = Run({stem + ".pdf", stem + "_back.u3d"}, kReadingOn);
    ASSERT_EQ(back.exitCode, 0) << fixture << ": " << back.err;
    EXPECT_TRUE(ReadFile(Path(stem + "_back.u3d")) == ReadFile(fixture)) << fixture;
  }
}

TEST_F(TranslateCli, DamagedPdfFailsAndKeepsAnEarlierOutput) {
  RequireU3DRoad();
  const std::string pdf = ReadFile(MakePdf("good.pdf"));
  // Half the file has lost its end, where a PDF keeps its trailer and the pointer to its
  // cross-reference table.
  WriteFile(Path("cut.pdf"), pdf.substr(0, pdf.size() / 2));
  WriteFile(Path("earlier.u3d"), "earlier");
  // The same failure twice: a new output must not appear, and one that was there must keep its old
  // content.
  for (const char* output : {"fresh.u3d", "earlier.u3d"}) {
    CliRun run = Run({"cut.pdf", output}, kReadingOn);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cut.pdf"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(FileExists(Path("fresh.u3d")));
  EXPECT_EQ(ReadFile(Path("earlier.u3d")), "earlier");
}

TEST_F(TranslateCli, BatchGoesOnPastFailuresWithTheSameResultsInParallel) {
  RequireU3DRoad();
  std::vector<std::string> inputs;
  for (const std::string& fixture : U3DFixtures()) {
    const std::string pdf = fs::path(fixture).stem().string() + ".pdf";
    ASSERT_EQ(Run({fixture, pdf, "--no-poster"}).exitCode, 0);
    // The inputs are names relative to the test's folder, so the same list serves both runs below.
    inputs.push_back(pdf);
  }
  const std::string good = ReadFile(Path(inputs.front()));
  WriteFile(Path("damaged_cut.pdf"), good.substr(0, good.size() / 3));
  std::string flipped = good;
  // Overwrites ten bytes near the end, where a PDF points to its cross-reference table, without
  // changing the file's length. This damage differs from the cut: the file is whole but its tail
  // is wrong.
  flipped.replace(flipped.size() - 30, 10, "XXXXXXXXXX");
  WriteFile(Path("damaged_table.pdf"), flipped);
  // Second place, so that good files still follow a failure; this needs at least one fixture in
  // the list. The other damaged file goes last.
  inputs.insert(inputs.begin() + 1, "damaged_cut.pdf");
  inputs.push_back("damaged_table.pdf");

  std::vector<std::vector<std::string>> listings;
  // One job and four jobs write to folders of their own, "out1" and "out4", so that the results
  // can be compared afterwards.
  for (const char* jobs : {"1", "4"}) {
    const std::string out = std::string("out") + jobs;
    fs::create_directories(Path(out));
    std::vector<std::string> arguments = inputs;
    for (const char* extra : {"-o", out.c_str(), "--to", "u3d", "--jobs", jobs}) arguments.push_back(extra);
    CliRun run = Run(arguments, kReadingOn);
    // A single failed input makes the whole batch exit with 1, even though the others were
    // converted.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("damaged_cut.pdf"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("damaged_table.pdf"), std::string::npos) << run.err;
    // Five fixtures would make seven inputs, and the summary "converted 5 of 7 files, 2 failed".
    const std::string summary = "converted " + std::to_string(inputs.size() - 2) + " of " +
                                std::to_string(inputs.size()) + " files, 2 failed";
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
    std::vector<std::string> listing;
    for (const auto& entry : fs::directory_iterator(Path(out))) {
      // Name and content together, so that equal listings mean the same files with the same bytes.
      listing.push_back(entry.path().filename().string() + " " + ReadFile(entry.path().string()));
    }
    // Directory order may differ between the two folders.
    std::sort(listing.begin(), listing.end());
    // The two failures must leave nothing here, neither an output nor a temporary file.
    EXPECT_EQ(listing.size(), inputs.size() - 2);
    listings.push_back(listing);
  }
  EXPECT_TRUE(listings[0] == listings[1]);
}

namespace {

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  // Moves on by one character after a match, so overlapping matches would count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

TEST_F(TranslateCli, PdfsOfMeshesCarryAPosterUnlessTurnedOff) {
  const std::string example = std::string(ZUNO_EXAMPLES_DIR) + "/assembly.gltf";
  if (!FileExists(example) || !FileExists(kPlugins + "/ZUNOMeshBase.so") || !PluginsForU3DAndPdf()) {
    GTEST_SKIP() << "mesh example or plug-ins absent";
  }
  CliRun plain = Run({example, "plain.pdf", "--no-poster"});
  // A mesh has to be encoded as U3D before it can go into a PDF. Only this message counts as a
  // reason to skip; other failures reach the assertion below.
  if (plain.exitCode != 0 && plain.err.find("not available yet") != std::string::npos) {
    GTEST_SKIP() << "U3D encoder not built yet: " << plain.err;
  }
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // The baseline for the poster check: a file written in one go has one end marker.
  EXPECT_EQ(Occurrences(ReadFile(Path("plain.pdf")), "%%EOF"), 1u);
  if (!FileExists(kPlugins + "/ZUNORender.so")) GTEST_SKIP() << "renderer not built";
  CliRun poster = Run({example, "poster.pdf"});
  ASSERT_EQ(poster.exitCode, 0) << poster.err;
  const std::string bytes = ReadFile(Path("poster.pdf"));
  // An incremental update is appended with an end marker of its own, which makes two.
  EXPECT_EQ(Occurrences(bytes, "%%EOF"), 2u);
  // The poster is an update after the plug-in's own file, which reads back.
  CliRun back = Run({"poster.pdf", "back.stl"}, kReadingOn);
  EXPECT_EQ(back.exitCode, 0) << back.err;
}

TEST_F(TranslateCli, PreviewsArePngPictures) {
  const std::string example = std::string(ZUNO_EXAMPLES_DIR) + "/assembly.gltf";
  if (!FileExists(example) || !FileExists(kPlugins + "/ZUNOMeshBase.so") || !FileExists(kPlugins + "/ZUNORender.so")) {
    GTEST_SKIP() << "mesh example, mesh plug-in or renderer absent";
  }
  CliRun run = Run({example, "preview.png", "--size", "320x200", "--view", "iso"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string png = ReadFile(Path("preview.png"));
  // The signature takes 8 bytes, the first chunk's length and type 4 each, then width at 16 and
  // height at 20: 24 bytes in all.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Width and height stand big-endian in the IHDR chunk.
  auto be32 = [&](size_t at) {
    // The step through unsigned char matters where char is signed. The height 200 is stored as 00
    // 00 00 C8, and C8 widened as a negative number would fill the upper bits with ones. The width
    // 320 is 00 00 01 40, that is 256 + 64.
    return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 320u);
  EXPECT_EQ(be32(20), 200u);
}

// The translator's options reach the plug-ins that read them: the CAD reader's
// meshing tolerances, and the U3D writer's position bits.
TEST_F(TranslateCli, MeshingTolerancesReachTheCadReader) {
  const std::string step = kFixtures + "/cad/as1-oc-214.stp";
  if (!FileExists(step) || !FileExists(kPlugins + "/ZUNOCadBase.so") || !FileExists(kPlugins + "/ZUNOMeshBase.so")) {
    GTEST_SKIP() << "CAD fixture or plug-ins absent";
  }
  CliRun coarse = Run({step, "coarse.stl", "--deflection", "0.01"});
  ASSERT_EQ(coarse.exitCode, 0) << coarse.err;
  CliRun fine = Run({step, "fine.stl", "--deflection", "0.0002", "--angle", "0.2"});
  ASSERT_EQ(fine.exitCode, 0) << fine.err;
  // Tighter tolerances give more triangles and so a larger file. If the coarse file had 1000
  // bytes, the fine one would need more than 1500; a slight difference would not show that the
  // options had arrived.
  EXPECT_GT(ReadFile(Path("fine.stl")).size(), ReadFile(Path("coarse.stl")).size() * 3 / 2);
}

TEST_F(TranslateCli, PositionBitsReachTheU3DWriter) {
  RequireU3DRoad();
  const std::string cube = kFixtures + "/u3d/cube.u3d";
  if (!FileExists(cube)) GTEST_SKIP() << "cube fixture absent";
  // Asking for position bits forces the model through the U3D writer; without the option the
  // input's bytes are carried over unchanged.
  CliRun compact = Run({cube, "compact.pdf", "--u3d-bits", "12", "--no-poster"});
  ASSERT_EQ(compact.exitCode, 0) << compact.err;
  std::string embedded;
  ASSERT_TRUE(InflateFirstStream(ReadFile(Path("compact.pdf")), embedded));
  EXPECT_FALSE(embedded.empty());
  // Re-encoded rather than carried byte for byte.
  EXPECT_FALSE(embedded == ReadFile(cube));
  // The re-encoded stream must still decode as a model, since an STL can only be made from its
  // geometry.
  CliRun back = Run({"compact.pdf", "compact.stl"}, kReadingOn);
  EXPECT_EQ(back.exitCode, 0) << back.err;
}

namespace {

// Starts the translator in `folder` with `arguments`, sends it `signal` after
// `delay`, and returns how it ended (the signal number when killed by one).
int InterruptedRun(const std::string& folder, const std::vector<std::string>& arguments, int signal,
                   std::chrono::milliseconds delay) {
  // Forked and executed directly, so that the process id is the translator's own and the signal
  // does not stop at a shell.
  const pid_t child = fork();
  if (child == 0) {
    // In the child, _exit leaves without running the test program's exit handlers or flushing its
    // copied buffers a second time.
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // The argument pointers point into these strings, so the list must be complete before they are
    // taken: growing it could move the strings. execv needs the null pointer at the end.
    std::vector<std::string> storage = {ZUNO_TRANSLATE_EXE};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::this_thread::sleep_for(delay);
  // A child that has already finished keeps its process id until waitpid collects it, so the
  // signal cannot hit another process.
  kill(child, signal);
  int status = 0;
  waitpid(child, &status, 0);
  // The offset keeps exit codes apart from signal numbers: SIGTERM gives 15, a normal end with
  // code 0 gives 1000, and a failed execv gives 1127.
  return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
}

}  // namespace

TEST_F(TranslateCli, AnInterruptedRunLeavesNoTemporaryFiles) {
  RequireU3DRoad();
  const std::string sphere = kFixtures + "/u3d/sphere_progressive.u3d";
  if (!FileExists(sphere)) GTEST_SKIP() << "sphere fixture absent";
  ASSERT_EQ(Run({sphere, "sphere.pdf", "--no-poster"}).exitCode, 0);
  const std::string temporary = Path("tmp");
  fs::create_directories(temporary);
  // The interrupted runs inherit this process's environment instead of getting one through env, so
  // the variables are set here. The folder starts empty, which makes anything found in it a
  // leftover.
  ScopedTmpdir tmpdir(temporary);
  ScopedVariable reading("ZUNO_READ_3DPDF", "1");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // The delay counts from the fork and so includes the start of the program; three lengths let
    // the signal arrive at different points of the work.
    for (int milliseconds : {20, 80, 200}) {
      const int ended =
          InterruptedRun(folder_, {"sphere.pdf", "sphere.stl"}, signal, std::chrono::milliseconds(milliseconds));
      // Killed by the signal, or finished before it came.
      EXPECT_TRUE(ended == signal || ended == 1000) << signal << " after " << milliseconds << " ms: " << ended;
      // Nothing in the temporary folder, and nothing half-written beside the
      // output: every name left is told.
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(temporary)) left.push_back(entry.path().string());
      for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        // The STL may be there only when the run ended normally with code 0. After a signal even a
        // file under the final name counts as a leftover.
        const bool expected = name == "sphere.pdf" || name == "tmp" || (name == "sphere.stl" && ended == 1000);
        if (!expected) left.push_back(entry.path().string());
      }
      EXPECT_EQ(left, std::vector<std::string>()) << "signal " << signal << " after " << milliseconds << " ms";
      // Otherwise a finished run's output would be counted against the next round, if that one is
      // killed. Removing a file that is not there is no error.
      fs::remove(Path("sphere.stl"));
    }
  }
}

TEST_F(TranslateCli, CarriedU3DSaysNothingOfWhatOnlyAConversionLoses) {
  RequireU3DRoad();
  // The cube with one block of a type nobody knows after its last block; the
  // file header's size (bytes 24 to 31) counts it.
  std::string bytes = ReadFile(kFixtures + "/u3d/cube.u3d");
  // The size field patched below ends at byte 31, so a shorter file would be written past its end.
  ASSERT_GT(bytes.size(), 32u);
  // Little-endian words: the type 0xFFFFFF99, a data size of 3 and a metadata size of 0, then the
  // three data bytes and one byte of padding up to a multiple of four.
  const unsigned char extra[] = {0x99, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0};
  bytes.append(reinterpret_cast<const char*>(extra), sizeof(extra));
  uint64_t size = bytes.size();
  // Writes the new size with its low byte first: 0x1234 becomes 34 12 and six zeros.
  for (int i = 0; i < 8; ++i) bytes[24 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  WriteFile(Path("extra.u3d"), bytes);

  // The U3D input names what it passes on undecoded, once...
  CliRun run = Run({"extra.u3d", "extra.pdf", "--no-poster"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LineCount(run.err), 1u) << run.err;
  EXPECT_NE(run.err.find("unknown block type 0xFFFFFF99"), std::string::npos) << run.err;
  // ...and taking it back out of the PDF, byte for byte, loses nothing.
  run = Run({"extra.pdf", "back.u3d"}, kReadingOn);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The warning came when the PDF was made. Repeating it here would report a loss that does not
  // happen.
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ReadFile(Path("back.u3d")) == bytes);
  // Re-encoded, the block is gone, and the user is told.
  run = Run({"extra.pdf", "compact.u3d", "--u3d-compact"}, kReadingOn);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("unknown block type 0xFFFFFF99"), std::string::npos) << run.err;
}

TEST_F(TranslateCli, WarningsAboutAPdfsModelNameThePdf) {
  RequireU3DRoad();
  // The scene with a node showing a mesh nobody declares.
  std::string bytes = ReadFile(kFixtures + "/u3d/scene.u3d");
  // The first place the name occurs is the node's reference to its mesh, as the expected warning
  // shows.
  const size_t first = bytes.find("TetraMesh");
  ASSERT_NE(first, std::string::npos);
  // Turns the ninth letter, the "h", into "X". The name keeps its length, so the sizes stored in
  // the file still hold.
  bytes[first + 8] = 'X';
  WriteFile(Path("odd.u3d"), bytes);
  CliRun run = Run({"odd.u3d", "odd.pdf", "--no-poster"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  run = Run({"odd.pdf", "back.u3d"}, kReadingOn);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The PDF is named in brackets because it is the file the user passed; the stream inside it has
  // no name the user would know.
  EXPECT_NE(run.err.find("U3D stream (odd.pdf): node \"Tetra\" shows \"TetraMesX\", which no block declares"),
            std::string::npos)
      << run.err;
  // The model stream's inflated copy is this program's business, not the user's.
  EXPECT_EQ(run.err.find(".U3D"), std::string::npos) << run.err;
}

TEST_F(TranslateCli, ListingOurOwnPdfGivesTheColumnsOfAnyOther) {
  RequireU3DRoad();
  const std::string pdf = MakePdf("own.pdf");
  // The model is carried unchanged, so the size listed must equal that of the fixture.
  const size_t u3d = ReadFile(U3DFixtures().front()).size();
  CliRun own = Run({"own.pdf", "--list"}, kReadingOn);
  ASSERT_EQ(own.exitCode, 0) << own.err;
  // One line for each model, its columns parted by tabs; the fourth is the size of the embedded
  // model in bytes.
  EXPECT_EQ(own.out, "1\t1\t3D annotation\t" + std::to_string(u3d) + "\t3D1\n");
  // The same file rewritten by qpdf goes to the general reader: same listing.
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf not installed";
  const std::string rewrite = "qpdf '" + pdf + "' '" + Path("other.pdf") + "' 2>/dev/null";
  // The exit status is not looked at; whether the rewritten file exists decides below.
  std::system(rewrite.c_str());
  if (!FileExists(Path("other.pdf")) || !FileExists(kPlugins + "/ZUNOPdfScanBase.so")) {
    GTEST_SKIP() << "no rewritten file or no general PDF reader";
  }
  CliRun other = Run({"other.pdf", "--list"}, kReadingOn);
  ASSERT_EQ(other.exitCode, 0) << other.err;
  // The two listings must agree to the byte, although the PDF's own structure was rewritten in
  // between.
  EXPECT_EQ(other.out, own.out);
}
