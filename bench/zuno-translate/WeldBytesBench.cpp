// Bytes per triangle of U3D and 3D PDF written from a binary STL with facet
// normals (a sphere of about a million triangles by default): what shared
// positions save over one position per corner.
//
// Usage: WeldBytesBench [RINGS]   (500 rings: 998,000 triangles)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BatchModels.h"

namespace fs = std::filesystem;

namespace {

// Runs the translator on `from` to `to`; returns the seconds taken, or -1.
double Translate(const std::string& from, const std::string& to) {
  const std::string command = std::string("'") + ZUNO_TRANSLATE_PATH + "' --quiet --no-poster '" + from + "' '" + to + "'";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rings = argc > 1 ? std::atoi(argv[1]) : 500;
  const fs::path folder = fs::temp_directory_path() / ("zuno-weld-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string stl = (folder / "sphere.stl").string();
  const size_t triangles = WriteSphereStlWithNormals(stl, rings < 3 ? 3 : rings);
  std::printf("STL with facet normals: %zu triangles, %.1f bytes per triangle\n", triangles,
              double(fs::file_size(stl)) / double(triangles));
  int status = 0;
  for (const char* extension : {"u3d", "pdf"}) {
    const std::string out = (folder / (std::string("sphere.") + extension)).string();
    const double seconds = Translate(stl, out);
    if (seconds < 0) {
      std::printf("%s: the translation failed\n", extension);
      status = 1;
      continue;
    }
    std::printf("%s: %.1f bytes per triangle, %.2f s\n", extension, double(fs::file_size(out)) / double(triangles),
                seconds);
  }
  fs::remove_all(folder);
  return status;
}
