// PDF size and time for textured models: the Duck.glb sample and a UV sphere
// of about 100,000 triangles (an OBJ whose material library names a
// 2048 x 2048 RGB PNG), with and without the poster. Median of three runs.
//
// Usage: TextureBench [SEGMENTS [TEXTURE_SIDE]]   (224 segments: 100,352 triangles)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZUNOTextureImage.h"

namespace fs = std::filesystem;

namespace {

// Median seconds of three runs of the translator, or -1 when one fails.
double Translate(const std::string& from, const std::string& to, const std::string& extra) {
  // Both paths go between single quotes, so they must not contain one. `extra` is left unquoted so
  // that an empty string adds no argument to the command.
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    const std::string command =
        std::string("'") + ZUNO_TRANSLATE_PATH + "' --quiet " + extra + " '" + from + "' '" + to + "'";
    const auto start = std::chrono::steady_clock::now();
    // The first failure ends the series; -1 cannot be mistaken for a time, as the steady clock
    // does not run backwards.
    if (std::system(command.c_str()) != 0) return -1;
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Sorting puts the median in the middle: 2.1, 5.0 and 2.3 seconds give 2.3, so one slow run does
  // not count.
  std::sort(times.begin(), times.end());
  return times[1];
}

// A unit UV sphere of segments x segments quads, its coordinates spanning
// the whole picture once.
size_t WriteSphere(const fs::path& folder, int segments, uint32_t side) {
  std::ofstream obj(folder / "sphere.obj");
  obj << "mtllib sphere.mtl\n";
  const double pi = 3.14159265358979323846;
  // Both loops include the end value, so the seam column is written twice: the same position needs
  // coordinate 0 on one side of the picture and 1 on the other. 224 segments give 225 * 225 =
  // 50,625 vertices.
  for (int i = 0; i <= segments; ++i) {
    for (int j = 0; j <= segments; ++j) {
      const double theta = pi * i / segments, phi = 2 * pi * j / segments;
      obj << "v " << std::sin(theta) * std::cos(phi) << ' ' << std::sin(theta) * std::sin(phi) << ' '
          << std::cos(theta) << "\nvt " << double(j) / segments << ' ' << 1.0 - double(i) / segments << '\n';
    }
  }
  obj << "usemtl Skin\n";
  for (int i = 0; i < segments; ++i) {
    for (int j = 0; j < segments; ++j) {
      // Indices start at 1 and a row holds segments + 1 vertices. With 224 segments the first quad
      // has a = 1, b = 2, c = 226 and d = 227.
      const int a = i * (segments + 1) + j + 1, b = a + 1, c = a + segments + 1, d = c + 1;
      // Position and texture coordinate were written in pairs, so one index serves for both.
      obj << "f " << a << '/' << a << ' ' << c << '/' << c << ' ' << b << '/' << b << '\n';
      obj << "f " << b << '/' << b << ' ' << c << '/' << c << ' ' << d << '/' << d << '\n';
    }
  }
  // The material name must match the usemtl line, and the picture name the file written below into
  // the same folder.
  std::ofstream(folder / "sphere.mtl") << "newmtl Skin\nKd 1 1 1\nmap_Kd skin.png\n";
  ZUNOSceneImage image;
  image.width = image.height = side;
  image.channels = 3;
  image.pixels.resize(size_t(side) * side * 3);
  // Gradients with fine noise, which compress about as badly as a photograph.
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * side + x) * 3];
      // The fixed starting value and the wrap-around of unsigned arithmetic give the same picture
      // in each run, which keeps the sizes comparable.
      noise = noise * 1664525u + 1013904223u;
      // The gradient reaches at most 223 and the five noise bits add at most 31, so a channel
      // stays within 254 and does not wrap.
      p[0] = uint8_t(x * 223 / side + (noise >> 27));
      p[1] = uint8_t(y * 223 / side + ((noise >> 22) & 31));
      p[2] = uint8_t(((x ^ y) & 223) + ((noise >> 17) & 31));
    }
  }
  std::vector<uint8_t> png;
  std::string error;
  if (!ZUNOEncodeTexturePNG(image, png, error)) {
    std::fprintf(stderr, "the texture cannot be made: %s\n", error.c_str());
    std::exit(1);
  }
  std::ofstream(folder / "skin.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
  return size_t(segments) * segments * 2;
}

int Measure(const std::string& label, const std::string& model, const fs::path& folder) {
  int status = 0;
  std::printf("%s (%.0f bytes)\n", label.c_str(), double(fs::file_size(model)));
  // Each variant overwrites the same out.pdf, so its size is printed before the next one runs. The
  // empty string is the translator's default, labelled "with poster".
  for (const char* extra : {"", "--no-poster", "--u3d-compact"}) {
    const std::string out = (folder / "out.pdf").string();
    const double seconds = Translate(model, out, extra);
    // A failed variant sets the status but the remaining ones are still measured.
    if (seconds < 0) {
      std::printf("  %-14s the translation failed\n", *extra ? extra : "with poster");
      status = 1;
      continue;
    }
    std::printf("  %-14s PDF %10.0f bytes  %.2f s\n", *extra ? extra : "with poster", double(fs::file_size(out)),
                seconds);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const int segments = std::max(3, argc > 1 ? std::atoi(argv[1]) : 224);
  // Clamping happens while the value is still signed, so a negative side becomes 1 and not a huge
  // unsigned number. Text that is no number reads as 0 and also becomes 1.
  const uint32_t side = uint32_t(std::clamp(argc > 2 ? std::atoi(argv[2]) : 2048, 1, 8192));
  const fs::path folder = fs::temp_directory_path() / ("zuno-texture-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  int status = 0;
  const std::string duck = std::string(ZUNO_REAL_FIXTURES) + "/Duck.glb";
  // Without the sample file this part is skipped and the status stays 0.
  if (fs::exists(duck)) status |= Measure("Duck.glb", duck, folder);
  // The sphere has to be written before the next call, whose label reads the size of skin.png.
  const size_t triangles = WriteSphere(folder, segments, side);
  status |= Measure("UV sphere, " + std::to_string(triangles) + " triangles, " + std::to_string(side) + " x " +
                        std::to_string(side) + " RGB PNG of " + std::to_string(fs::file_size(folder / "skin.png")) +
                        " bytes",
                    (folder / "sphere.obj").string(), folder);
  fs::remove_all(folder);
  return status;
}
