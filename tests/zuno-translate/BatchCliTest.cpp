// Batches as pieces of a larger pipeline: manifests, shards, reports,
// resumed runs, and a batch that is stopped.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = ZUNO_FIXTURES_DIR;
const std::string kPlugins = ZUNO_PLUGIN_DIR;
const std::vector<std::string> kPlain = {"ZUNO_PLUGIN_PATH=", "ZUNO_READ_3DPDF="};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<nlohmann::json> ReportLines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Every file under `folder` with its bytes, dates written by the PDF writer
// set aside.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> files;
  const std::regex date("D:[0-9]{14}[^)]*");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files.push_back(fs::relative(entry.path(), folder).string() + " " +
                    std::regex_replace(ReadFile(entry.path().string()), date, "D:date"));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class BatchCli : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ZUNOU3DBase.so", "ZUNO3DPDFBase.so", "ZUNO3DPDFU3DStream.so"}) {
      if (!FileExists(kPlugins + "/" + name)) GTEST_SKIP() << "U3D and 3D PDF plug-ins not built";
    }
    if (!FileExists(kFixtures + "/u3d/cube.u3d")) GTEST_SKIP() << "U3D fixtures absent";
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = (fs::path(testing::TempDir()) / ("batch_cli_" + std::to_string(getpid()) + "_" + test->name())).string();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  CliRun Run(const std::vector<std::string>& arguments) { return RunTranslator(arguments, kPlain, folder_); }

  // A parts library of `count` U3D files in `lib/`, two of them named alike
  // in different folders, and its manifest `lib/parts.txt`.
  void MakeLibrary(int count) {
    std::vector<std::string> fixtures;
    for (const auto& entry : fs::directory_iterator(kFixtures + "/u3d")) {
      if (entry.path().extension() == ".u3d") fixtures.push_back(entry.path().string());
    }
    std::sort(fixtures.begin(), fixtures.end());
    std::string manifest = "# parts of the night's batch\n\n";
    for (int i = 0; i < count; ++i) {
      const std::string name = "g" + std::to_string(i % 3) + "/p" + std::to_string(i / 3) + "/part.u3d";
      fs::create_directories(fs::path(Path("lib/" + name)).parent_path());
      fs::copy_file(fixtures[static_cast<size_t>(i) % fixtures.size()], Path("lib/" + name));
      manifest += (i % 2 ? "./" : "") + name + "\n";
    }
    WriteFile(Path("lib/parts.txt"), manifest);
  }

  std::string folder_;
};

}  // namespace

TEST_F(BatchCli, ManifestReportAndResumedRun) {
  MakeLibrary(4);
  std::ofstream(Path("lib/parts.txt"), std::ios::app) << "missing/part.u3d\ng0/p0/../p0/part.u3d\n";
  CliRun run = Run({"--manifest", "lib/parts.txt", "-o", "out/pdfs", "--to", "pdf", "--no-poster", "--report",
                    "report.jsonl"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("lib/missing/part.u3d: no such file"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("would write out/pdfs/g0/p0/part.pdf"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("converted 4 of 6 files, 2 failed"), std::string::npos) << run.err;
  // The output folder was made, and each output mirrors its input's path.
  for (const char* output : {"g0/p0/part.pdf", "g1/p0/part.pdf", "g2/p0/part.pdf", "g0/p1/part.pdf"}) {
    EXPECT_TRUE(FileExists(Path(std::string("out/pdfs/") + output))) << output;
  }
  std::vector<nlohmann::json> lines = ReportLines(Path("report.jsonl"));
  ASSERT_EQ(lines.size(), 6u);
  size_t ok = 0;
  for (const nlohmann::json& line : lines) {
    SCOPED_TRACE(line.dump());
    for (const char* key : {"input", "output", "status", "error", "warnings", "triangles", "bytes_in", "bytes_out",
                            "seconds"}) {
      EXPECT_TRUE(line.contains(key)) << key;
    }
    if (line["status"] == "ok") {
      ++ok;
      EXPECT_TRUE(line["error"].is_null());
      EXPECT_GT(line["triangles"].get<int>(), 0);
      EXPECT_EQ(line["bytes_out"].get<uint64_t>(), fs::file_size(Path(line["output"].get<std::string>())));
    } else {
      EXPECT_EQ(line["status"], "failed");
      EXPECT_TRUE(line["error"].is_string());
    }
  }
  EXPECT_EQ(ok, 4u);

  // Again with --skip-existing and the duplicate gone: nothing is converted, all is well.
  std::string manifest = ReadFile(Path("lib/parts.txt"));
  manifest.erase(manifest.find("missing/"));
  WriteFile(Path("lib/parts.txt"), manifest);
  const std::string before = ReadFile(Path("out/pdfs/g0/p0/part.pdf"));
  run = Run({"--manifest", "lib/parts.txt", "-o", "out/pdfs", "--to", "pdf", "--no-poster", "--skip-existing",
             "--report", "again.jsonl", "--jobs", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("converted 0 of 4 files, 4 skipped"), std::string::npos) << run.out;
  lines = ReportLines(Path("again.jsonl"));
  ASSERT_EQ(lines.size(), 4u);
  for (const nlohmann::json& line : lines) EXPECT_EQ(line["status"], "skipped") << line.dump();
  EXPECT_EQ(ReadFile(Path("out/pdfs/g0/p0/part.pdf")), before);

  // An input changed after its output is converted again.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fs::last_write_time(Path("lib/g1/p0/part.u3d"), fs::file_time_type::clock::now());
  run = Run({"--manifest", "lib/parts.txt", "-o", "out/pdfs", "--to", "pdf", "--no-poster", "--skip-existing"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("converted 1 of 4 files, 3 skipped"), std::string::npos) << run.out;
}

TEST_F(BatchCli, ManifestFromStandardInputAndBesideTheCommandLine) {
  MakeLibrary(2);
  const std::string command = "cd '" + folder_ + "' && printf 'lib/g1/p0/part.u3d\\n' | env -u ZUNO_PLUGIN_PATH '" +
                              std::string(ZUNO_TRANSLATE_EXE) +
                              "' lib/g0/p0/part.u3d --manifest - -o out --to pdf --no-poster -q";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(FileExists(Path("out/lib/g0/p0/part.pdf")));
  EXPECT_TRUE(FileExists(Path("out/lib/g1/p0/part.pdf")));
}

TEST_F(BatchCli, ReportThatCannotBeWrittenStopsBeforeAnyConversion) {
  MakeLibrary(2);
  CliRun run = Run({"--manifest", "lib/parts.txt", "-o", "out", "--to", "pdf", "--report", "nowhere/r.jsonl"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("nowhere/r.jsonl"), std::string::npos) << run.err;
  EXPECT_FALSE(FileExists(Path("out/g0")));
  run = Run({"--manifest", "lib/absent.txt", "-o", "out", "--to", "pdf"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("lib/absent.txt: the manifest cannot be read"), std::string::npos) << run.err;
}

// Folders made for outputs that never came (a missing input, a damaged one)
// are gone when the batch ends, deepest first; a folder that was there
// before, or that holds another output, stays.
TEST_F(BatchCli, FoldersLeftEmptyByFailedConversionsAreRemoved) {
  fs::create_directories(Path("in/ok/deep"));
  fs::create_directories(Path("in/x/y/z"));
  fs::create_directories(Path("in/pre"));
  fs::copy_file(kFixtures + "/u3d/cube.u3d", Path("in/ok/a.u3d"));
  for (const char* bad : {"ok/deep/bad.u3d", "x/y/z/bad.u3d", "pre/bad.u3d"}) {
    WriteFile(Path(std::string("in/") + bad), "U3D\0 this is not a U3D file");
  }
  // The first entry makes out/ok for itself; the next one's output lands there.
  WriteFile(Path("in/list.txt"), "ok/deep/bad.u3d\nok/a.u3d\nx/y/z/bad.u3d\nmissing/m.u3d\npre/bad.u3d\n");
  WriteFile(Path("in/failing.txt"), "x/y/z/bad.u3d\nmissing/m.u3d\n");
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    fs::remove_all(Path("out"));
    fs::create_directories(Path("out/pre"));
    CliRun run = Run({"--manifest", "in/list.txt", "-o", "out", "--to", "pdf", "--no-poster", "--jobs", jobs});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("converted 1 of 5 files, 4 failed"), std::string::npos) << run.err;
    EXPECT_TRUE(FileExists(Path("out/ok/a.pdf")));
    EXPECT_TRUE(fs::is_directory(Path("out/pre")));
    for (const char* gone : {"out/ok/deep", "out/x", "out/missing"}) EXPECT_FALSE(fs::exists(Path(gone))) << gone;
    // A batch with nothing to show for itself leaves no trace, not even the
    // output folder and its parent it made.
    run = Run({"--manifest", "in/failing.txt", "-o", "fresh/out", "--to", "pdf", "--no-poster", "--jobs", jobs});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(fs::exists(Path("fresh")));
  }
}

// --up names the up axis of mesh and CAD inputs; a manifest entry that is a
// U3D file is refused like one named on the command line, before any work.
TEST_F(BatchCli, UpAxisWithU3DManifestEntryIsAUsageError) {
  MakeLibrary(2);
  CliRun run = Run({"--manifest", "lib/parts.txt", "-o", "out", "--to", "pdf", "--up", "y"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--up applies to mesh and CAD inputs, not to"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("part.u3d"), std::string::npos) << run.err;
  EXPECT_FALSE(FileExists(Path("out")));
}

// Four shards through GNU Parallel make the same files and, concatenated,
// the same report as one run in four processes.
TEST_F(BatchCli, ShardsThroughGnuParallelEqualOneRun) {
#if defined(ZUNO_SANITIZED_BUILD)
  GTEST_SKIP() << "too slow under the sanitizers (about a minute)";
#endif
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU Parallel not installed";
  MakeLibrary(12);
  CliRun whole = Run({"--manifest", "lib/parts.txt", "-o", "whole", "--to", "pdf", "--no-poster", "--jobs", "4",
                      "--report", "whole.jsonl"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const std::string command = "cd '" + folder_ + "' && env -u ZUNO_PLUGIN_PATH parallel --will-cite -j 4 '" +
                              std::string(ZUNO_TRANSLATE_EXE) +
                              "' --manifest lib/parts.txt --shard {}/4 -o shards --to pdf --no-poster -q "
                              "--report shard{}.jsonl ::: 1 2 3 4 && cat shard1.jsonl shard2.jsonl shard3.jsonl "
                              "shard4.jsonl > shards.jsonl";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(Tree(Path("whole")) == Tree(Path("shards")));
  // Report lines, `seconds` left out and the folder names made alike.
  auto comparable = [&](const std::string& file, const std::string& folder) {
    std::vector<std::string> lines;
    for (nlohmann::json line : ReportLines(Path(file))) {
      line.erase("seconds");
      std::string output = line["output"];
      line["output"] = output.substr(folder.size());
      lines.push_back(line.dump());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> one = comparable("whole.jsonl", "whole");
  EXPECT_EQ(one.size(), 12u);
  EXPECT_EQ(one, comparable("shards.jsonl", "shards"));
  for (int k = 1; k <= 4; ++k) {
    EXPECT_FALSE(ReportLines(Path("shard" + std::to_string(k) + ".jsonl")).empty()) << "shard " << k;
  }
}

namespace {

// Translator processes (other than this test) working in `folder` or below
// whose command line mentions `text`: other test runs on the machine, which
// work in folders of their own, are never counted.
std::vector<int> ProcessesMentioning(const std::string& folder, const std::string& text) {
  std::error_code error;
  const std::string root = fs::weakly_canonical(folder, error).string();
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid()) continue;
    std::string line = ReadFile(entry.path().string() + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(text) == std::string::npos || line.find("zuno-translate") == std::string::npos) continue;
    const std::string cwd = fs::read_symlink(entry.path() / "cwd", error).string();
    if (!error && cwd.compare(0, root.size(), root) == 0) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

}  // namespace

TEST_F(BatchCli, StoppedBatchStopsItsWorkers) {
  const std::string sphere = kFixtures + "/u3d/sphere_progressive.u3d";
  if (!FileExists(sphere)) GTEST_SKIP() << "sphere fixture absent";
  std::string manifest;
  for (int i = 0; i < 16; ++i) {
    fs::create_directories(Path("in/" + std::to_string(i)));
    fs::copy_file(sphere, Path("in/" + std::to_string(i) + "/sphere.u3d"));
    manifest += std::to_string(i) + "/sphere.u3d\n";
  }
  WriteFile(Path("in/list.txt"), manifest);
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove_all(Path("out"));
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(folder_.c_str()) != 0) _exit(127);
      unsetenv("ZUNO_PLUGIN_PATH");
      execl(ZUNO_TRANSLATE_EXE, ZUNO_TRANSLATE_EXE, "--manifest", "in/list.txt", "-o", "out", "--to", "pdf",
            "--jobs", "4", "-q", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait for the workers to start, then stop the batch alone.
    for (int i = 0; i < 200 && ProcessesMentioning(folder_, "--worker-outcome").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0);
    if (!WIFSIGNALED(status)) continue;  // finished before the signal came
    EXPECT_EQ(WTERMSIG(status), signal);
    // No worker outlives the batch, so nothing appears or changes afterwards.
    EXPECT_TRUE(ProcessesMentioning(folder_, "out").empty());
    const std::vector<std::string> after = fs::exists(Path("out")) ? Tree(Path("out")) : std::vector<std::string>();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(after == (fs::exists(Path("out")) ? Tree(Path("out")) : std::vector<std::string>()));
    for (const std::string& file : after) {
      EXPECT_NE(file.substr(0, file.find(' ')).find("part"), 0u) << file;
    }
    // The folders made for the outputs that never came went with the batch.
    if (fs::exists(Path("out"))) {
      for (const auto& entry : fs::recursive_directory_iterator(Path("out"))) {
        EXPECT_FALSE(entry.is_directory() && fs::is_empty(entry.path())) << entry.path();
      }
    }
  }
}
