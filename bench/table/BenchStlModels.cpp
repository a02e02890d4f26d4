/*
 * Generates binary STL models of a requested size and checks the triangle count of such files.
 * Both generators turn the triangle count into grid dimensions and give a shared writer a function
 * from grid indices to a point. The writer holds just two rows of points and one row of finished
 * records, so its memory grows with the grid's width and not with its row count. The counter
 * accepts a header only when the file's length agrees with it.
 */
#include "BenchStlModels.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Point {
  float x, y, z;
};

using FileCloser = int (*)(std::FILE*);

// Writes a (columns x rows) quad grid of points given by `at`, two facets a
// quad, wrapping around in u and/or v when asked (a torus wraps both ways).
bool WriteQuadGrid(const std::string& path, uint32_t columns, uint32_t rows, bool wrap,
                   const std::function<Point(uint32_t, uint32_t)>& at) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  char header[80] = "ZUNO bench table model";
  const uint32_t count = 2 * columns * rows;
  if (std::fwrite(header, 1, 80, file.get()) != 80 || std::fwrite(&count, 4, 1, file.get()) != 1) return false;
  // A wrapped grid reuses column 0 as its right edge; an open one needs one more column of points
  // than of quads.
  const uint32_t pointColumns = wrap ? columns : columns + 1;
  std::vector<Point> row0(pointColumns), row1(pointColumns);
  for (uint32_t u = 0; u < pointColumns; ++u) row0[u] = at(u, 0);
  // A record is 50 bytes: normal 12, three corners 36, attribute 2. A row of 1000 quads takes
  // 100,000 bytes.
  std::vector<char> record(50 * size_t(2) * columns);
  for (uint32_t v = 0; v < rows; ++v) {
    // When wrapping, the last row joins row 0 again: with 500 rows, v = 499 takes its far edge
    // from row 0.
    for (uint32_t u = 0; u < pointColumns; ++u) row1[u] = at(u, wrap ? (v + 1) % rows : v + 1);
    char* out = record.data();
    auto facet = [&out](const Point& a, const Point& b, const Point& c) {
      const double e[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
      const double f[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
      double n[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      const float normal[3] = {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
      std::memcpy(out, normal, 12);
      std::memcpy(out + 12, &a, 12);
      std::memcpy(out + 24, &b, 12);
      std::memcpy(out + 36, &c, 12);
      std::memset(out + 48, 0, 2);
      out += 50;
    };
    for (uint32_t u = 0; u < columns; ++u) {
      const uint32_t next = wrap ? (u + 1) % columns : u + 1;
      // Both facets share the diagonal from row0[u] to row1[next] and wind the same way, so their
      // normals agree in side.
      facet(row0[u], row0[next], row1[next]);
      facet(row0[u], row1[next], row1[u]);
    }
    if (std::fwrite(record.data(), 1, record.size(), file.get()) != record.size()) return false;
    row0.swap(row1);
  }
  // release() prevents a second close by the pointer, and the result of fclose catches errors in
  // the last buffered bytes.
  return std::fclose(file.release()) == 0;
}

}  // namespace

bool WriteStlTorus(const std::string& path, uint64_t triangles) {
  // Twice as many segments around the ring as around the tube.
  const uint32_t tube = std::max<uint32_t>(3, uint32_t(std::lround(std::sqrt(double(triangles) / 4.0))));
  // Adding `tube` rounds to the nearest ring count: 1,900 triangles give tube 22 and ring 1922 /
  // 44 = 43, so 1,892 facets.
  const uint32_t ring = uint32_t(std::max<uint64_t>(3, (triangles + tube) / (2 * tube)));
  const double pi = 3.14159265358979323846;
  return WriteQuadGrid(path, ring, tube, true, [&](uint32_t u, uint32_t v) {
    const double a = 2 * pi * u / ring, b = 2 * pi * v / tube, r = 40 + 12 * std::cos(b);
    return Point{float(r * std::cos(a)), float(r * std::sin(a)), float(12 * std::sin(b))};
  });
}

bool WriteStlWavyGrid(const std::string& path, uint64_t triangles) {
  // For 1,000,000 triangles the side is 707, which makes 999,698.
  const uint32_t side = std::max<uint32_t>(1, uint32_t(std::lround(std::sqrt(double(triangles) / 2.0))));
  return WriteQuadGrid(path, side, side, false, [side](uint32_t u, uint32_t v) {
    const double x = 100.0 * u / side, y = 100.0 * v / side;
    return Point{float(x), float(y), float(3 * std::sin(x * 0.31) * std::cos(y * 0.23))};
  });
}

uint64_t StlTriangleCount(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return 0;
  char header[84];
  if (std::fread(header, 1, 84, file.get()) != 84) return 0;
  uint32_t count;
  std::memcpy(&count, header + 80, 4);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(file.get());
  // Two triangles need exactly 184 bytes; any other length returns 0.
  return size == long(84 + 50ull * count) ? count : 0;
}
