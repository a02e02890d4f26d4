/*
 * Generates sphere meshes in memory and writes them as binary STL, OBJ, PLY or OFF, with
 * deliberately broken files mixed in on request. One indexed mesh feeds all four writers: the text
 * formats keep its shared vertices, while STL repeats the three corner positions in each facet.
 * The batch function picks format, size and place from the file's index alone, so the same
 * arguments give the same set of files.
 */
#include "BatchModels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

struct Sphere {
  std::vector<float> positions;    // x y z each
  std::vector<uint32_t> triangles;  // 3 each
};

// A UV sphere with `rings` bands and 2 * `rings` segments, centred at `centre`.
Sphere MakeSphere(int rings, float radius, float centreX) {
  // Each of the rings + 1 rows holds `segments` vertices, the pole rows included, where they
  // practically coincide. With 24 rings that is 25 * 48 = 1200 vertices.
  Sphere s;
  const int segments = 2 * rings;
  const float pi = 3.14159265358979f;
  for (int r = 0; r <= rings; ++r) {
    const float theta = pi * float(r) / float(rings);
    for (int g = 0; g < segments; ++g) {
      const float phi = 2 * pi * float(g) / float(segments);
      s.positions.insert(s.positions.end(), {centreX + radius * std::sin(theta) * std::cos(phi),
                                             radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta)});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int g = 0; g < segments; ++g) {
      const uint32_t a = uint32_t(r * segments + g);
      // The remainder closes the seam: with 48 segments, column 47 joins back to column 0 of the
      // same row.
      const uint32_t b = uint32_t(r * segments + (g + 1) % segments);
      const uint32_t c = a + uint32_t(segments);
      const uint32_t d = b + uint32_t(segments);
      // At the first band a and b both lie on the pole, and at the last band c and d do, so the
      // triangle that would have no area is left out there. Both corner orders turn the same way,
      // which makes the computed normals point outwards.
      if (r > 0) s.triangles.insert(s.triangles.end(), {a, c, b});
      if (r < rings - 1) s.triangles.insert(s.triangles.end(), {b, c, d});
    }
  }
  return s;
}

// With `facetNormals` each facet carries its unit normal, else zeros.
void WriteBinaryStl(const std::string& path, const Sphere& s, bool facetNormals = false) {
  std::ofstream out(path, std::ios::binary);
  const std::string header(80, ' ');
  out.write(header.data(), 80);
  const uint32_t count = uint32_t(s.triangles.size() / 3);
  out.write(reinterpret_cast<const char*>(&count), 4);
  // A facet is written as 48 bytes of floats and then 2 of attributes, as separate writes, because
  // a struct of both could be padded beyond the 50 bytes the format requires.
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    float facet[12] = {0, 0, 0};
    // Floats 0 to 2 are the normal; corner k starts at float 3 + 3 * k.
    for (int k = 0; k < 3; ++k) std::memcpy(&facet[3 + 3 * k], &s.positions[s.triangles[t + k] * 3], 12);
    if (facetNormals) {
      const float u[3] = {facet[6] - facet[3], facet[7] - facet[4], facet[8] - facet[5]};
      const float v[3] = {facet[9] - facet[3], facet[10] - facet[4], facet[11] - facet[5]};
      float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // A facet without area has length 0 and keeps its zero normal instead of dividing by zero.
      for (int k = 0; k < 3 && length > 0; ++k) facet[k] = n[k] / length;
    }
    out.write(reinterpret_cast<const char*>(facet), sizeof(facet));
    const uint16_t attributes = 0;
    out.write(reinterpret_cast<const char*>(&attributes), 2);
  }
}

// Binary mode and a std::string keep zero bytes and line ends as they are, so the cut STL can go
// through here too.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ObjText(const Sphere& s) {
  std::ostringstream text;
  text << "o Sphere\n";
  for (size_t v = 0; v < s.positions.size(); v += 3) {
    text << "v " << s.positions[v] << ' ' << s.positions[v + 1] << ' ' << s.positions[v + 2] << '\n';
  }
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    // OBJ counts vertices from 1, hence the + 1; the PLY and OFF writers use the indices
    // unchanged.
    text << "f " << s.triangles[t] + 1 << ' ' << s.triangles[t + 1] + 1 << ' ' << s.triangles[t + 2] + 1 << '\n';
  }
  return text.str();
}

std::string PlyText(const Sphere& s) {
  std::ostringstream text;
  text << "ply\nformat ascii 1.0\nelement vertex " << s.positions.size() / 3
       << "\nproperty float x\nproperty float y\nproperty float z\nelement face " << s.triangles.size() / 3
       << "\nproperty list uchar int vertex_indices\nend_header\n";
  for (size_t v = 0; v < s.positions.size(); v += 3) {
    text << s.positions[v] << ' ' << s.positions[v + 1] << ' ' << s.positions[v + 2] << '\n';
  }
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    text << "3 " << s.triangles[t] << ' ' << s.triangles[t + 1] << ' ' << s.triangles[t + 2] << '\n';
  }
  return text.str();
}

std::string OffText(const Sphere& s) {
  std::ostringstream text;
  // The third number is the edge count, given here as 0.
  text << "OFF\n" << s.positions.size() / 3 << ' ' << s.triangles.size() / 3 << " 0\n";
  for (size_t v = 0; v < s.positions.size(); v += 3) {
    text << s.positions[v] << ' ' << s.positions[v + 1] << ' ' << s.positions[v + 2] << '\n';
  }
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    text << "3 " << s.triangles[t] << ' ' << s.triangles[t + 1] << ' ' << s.triangles[t + 2] << '\n';
  }
  return text.str();
}

}  // namespace

std::vector<std::string> WriteBatchModels(const std::string& folder, int count, int damaged,
                                          std::vector<std::string>& damagedPaths) {
  std::vector<std::string> paths;
  const char* const extensions[] = {"stl", "obj", "ply", "off"};
  // Damaged files sit at even spacing among the good ones.
  const int spacing = damaged > 0 ? count / (damaged + 1) : count + 1;
  int damagedWritten = 0;
  for (int i = 0; i < count; ++i) {
    char name[32];
    // For 50 files with 2 damaged the spacing is 50 / 3 = 16, so indices 15 (STL) and 31 (PLY) are
    // damaged. With any damaged files, `count` must exceed `damaged`, or the spacing is 0 and the
    // remainder undefined.
    const bool isDamaged = damagedWritten < damaged && (i + 1) % spacing == 0;
    // Damaged files alternate between a binary STL cut short and a PLY whose
    // header never ends.
    const char* extension = isDamaged ? (damagedWritten % 2 == 0 ? "stl" : "ply") : extensions[i % 4];
    std::snprintf(name, sizeof(name), "model_%02d.%s", i, extension);
    const std::string path = folder + "/" + name;
    if (isDamaged) {
      if (damagedWritten % 2 == 0) {
        std::string cut(80, ' ');
        // The header promises 100000 facets, which need 5,000,084 bytes, but the file ends after
        // 584.
        const uint32_t claimed = 100000;
        cut.append(reinterpret_cast<const char*>(&claimed), 4);
        cut.append(500, '\0');
        WriteText(path, cut);
      } else {
        WriteText(path, "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n");
      }
      damagedPaths.push_back(path);
      ++damagedWritten;
    } else {
      // Rings run from 24 to 38 and the radius from 5 to 9; index 9 gives 26 rings, radius 9 and
      // centre x = 9.
      const Sphere sphere = MakeSphere(24 + 2 * (i % 8), 5.0f + float(i % 5), float(i));
      // The cases must follow the order of `extensions`, or a file's content would not match its
      // name.
      switch (i % 4) {
        case 0: WriteBinaryStl(path, sphere); break;
        case 1: WriteText(path, ObjText(sphere)); break;
        case 2: WriteText(path, PlyText(sphere)); break;
        default: WriteText(path, OffText(sphere)); break;
      }
    }
    paths.push_back(path);
  }
  return paths;
}

size_t WriteSphereStlWithNormals(const std::string& path, int rings) {
  const Sphere sphere = MakeSphere(rings, 10.0f, 0.0f);
  WriteBinaryStl(path, sphere, true);
  return sphere.triangles.size() / 3;
}
