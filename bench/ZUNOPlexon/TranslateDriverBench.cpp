// Prints the time of one translation through ZUNOTranslator (plug-in search
// and loading, both documents, the save) for a small U3D file, and the time
// of copying the same file, so the driver's own overhead shows.
//
// Usage: TranslateDriverBench [U3D file] [rounds]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ZUNOTranslator.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const std::string input = argc > 1 ? argv[1] : std::string(ZUNO_FIXTURES_DIR) + "/u3d/cube.u3d";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  if (!fs::exists(input) || rounds <= 0) {
    std::fprintf(stderr, "usage: %s [U3D file] [rounds]  (%s not found?)\n", argv[0], input.c_str());
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / "zuno_translate_driver_bench";
  fs::create_directories(folder);
  const std::string output = (folder / "out.pdf").string();

  ZUNOTranslator translator;
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    if (!translator.Translate(input, output).IsSuccess()) {
      std::fprintf(stderr, "translation failed: %s\n", translator.GetError().c_str());
      return 1;
    }
  }
  const double translate = std::chrono::duration<double>(Clock::now() - start).count() / rounds;

  start = Clock::now();
  for (int i = 0; i < rounds; ++i) fs::copy_file(input, folder / "copy.u3d", fs::copy_options::overwrite_existing);
  const double copy = std::chrono::duration<double>(Clock::now() - start).count() / rounds;

  std::printf("input %s (%ju bytes), %d rounds\n", input.c_str(), static_cast<uintmax_t>(fs::file_size(input)),
              rounds);
  std::printf("translation to 3D PDF: %9.3f ms each\n", translate * 1e3);
  std::printf("plain file copy:       %9.3f ms each\n", copy * 1e3);
  std::printf("ratio:                 %9.1f x\n", copy > 0 ? translate / copy : 0.0);
  fs::remove_all(folder);
  return 0;
}
