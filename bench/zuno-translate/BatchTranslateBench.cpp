// Converts a batch of 50 mesh files (two of them damaged) to 3D PDF with the
// translator, once with --jobs 1 and once with --jobs 4, and prints the wall
// time of each, the speed-up, and whether both runs gave the same files
// (compared byte for byte, but for the dates they carry).
//
// Usage: BatchTranslateBench [COUNT [TRANSLATOR OPTION...]]
//   COUNT defaults to 50; options such as --no-poster are passed on.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BatchModels.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Run {
  double seconds = 0;
  int exitCode = -1;
  std::map<std::string, std::string> outputs;  // name -> bytes with their dates blanked
};

// A PDF's bytes with the text of every PDF date "(D:...)" blanked, so that two
// runs a few seconds apart compare equal when nothing else differs.
std::string WithoutDates(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = bytes.find("(D:"); at != std::string::npos; at = bytes.find("(D:", at + 1)) {
    for (size_t i = at + 3; i < bytes.size() && bytes[i] != ')'; ++i) bytes[i] = '0';
  }
  return bytes;
}

Run Translate(const std::vector<std::string>& inputs, const std::vector<std::string>& options,
              const std::string& folder, int jobs) {
  fs::create_directories(folder);
  std::string command = Quoted(ZUNO_TRANSLATE_PATH);
  for (const std::string& input : inputs) command += " " + Quoted(input);
  for (const std::string& option : options) command += " " + Quoted(option);
  command += " -o " + Quoted(folder) + " --to pdf --quiet --jobs " + std::to_string(jobs) + " 2>" +
             Quoted(folder + ".log");
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (const auto& entry : fs::directory_iterator(folder)) {
    run.outputs[entry.path().filename().string()] = WithoutDates(entry.path());
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 50;
  if (count < 3) {
    std::fprintf(stderr, "COUNT must be at least 3\n");
    return 2;
  }
  const std::vector<std::string> options(argv + std::min(argc, 2), argv + argc);
  const fs::path work = fs::temp_directory_path() / ("zuno-batch-bench-" + std::to_string(::getpid()));
  fs::create_directories(work / "in");
  std::vector<std::string> damaged;
  const std::vector<std::string> inputs = WriteBatchModels((work / "in").string(), count, 2, damaged);

  const Run one = Translate(inputs, options, (work / "jobs1").string(), 1);
  const Run four = Translate(inputs, options, (work / "jobs4").string(), 4);

  std::printf("batch of %d models (%zu damaged)\n", count, damaged.size());
  std::printf("--jobs 1: %8.3f s  exit %d  %zu PDFs\n", one.seconds, one.exitCode, one.outputs.size());
  std::printf("--jobs 4: %8.3f s  exit %d  %zu PDFs\n", four.seconds, four.exitCode, four.outputs.size());
  std::printf("speed-up: %8.2f x\n", four.seconds > 0 ? one.seconds / four.seconds : 0.0);
  const bool expectedCount = one.outputs.size() == size_t(count) - damaged.size();
  const bool same = one.outputs == four.outputs;
  std::printf("outputs:  %s, %s; both runs %s\n", expectedCount ? "all good inputs converted" : "MISSING outputs",
              same ? "the same files, byte for byte but for their dates, in both runs" : "DIFFERENT files",
              one.exitCode != 0 && four.exitCode != 0 ? "exited non-zero for the damaged files" : "DID NOT report failure");

  std::error_code ignored;
  fs::remove_all(work, ignored);
  return expectedCount && same && one.exitCode != 0 && four.exitCode != 0 ? 0 : 1;
}
