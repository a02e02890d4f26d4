// Faces a mesh file declares against what reaches the scene: PLY strips
// expanded, counts compared.
#include <gtest/gtest.h>

#include <cstring>

#include "MeshDeclaredFaces.h"
#include "MeshFileReader.h"
#include "MeshTestFiles.h"

namespace {

// Five vertices on the x axis at x = index, so a corner's x names its vertex.
const char kPlyVertices[] =
    "element vertex 5\nproperty float x\nproperty float y\nproperty float z\n";

std::string AsciiStripPly(const std::string& strip, int count) {
  return std::string("ply\nformat ascii 1.0\n") + kPlyVertices +
         "element tristrips 1\nproperty list int int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n2 1 0\n3 1 0\n4 2 0\n" +
         std::to_string(count) + " " + strip + "\n";
}

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xff);
}

std::string BigEndianStripPly(const std::vector<int32_t>& strip) {
  std::string out = std::string("ply\nformat binary_big_endian 1.0\n") + kPlyVertices +
                    "element tristrips 1\nproperty list int int vertex_indices\nend_header\n";
  const float xs[5][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 2, 0}};
  for (const auto& v : xs) {
    for (float f : v) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      PutBigEndian(out, bits);
    }
  }
  PutBigEndian(out, uint32_t(strip.size()));
  for (int32_t i : strip) PutBigEndian(out, uint32_t(i));
  return out;
}

// The vertices (by their x) of every triangle of the scene, in order.
std::vector<int> CornerVertices(const ZUNOScene& scene) {
  std::vector<int> out;
  const std::vector<float> corners = MeshWorldTriangles(scene);
  for (size_t i = 0; i < corners.size(); i += 3) out.push_back(int(corners[i]));
  return out;
}

TEST(MeshDeclaredFaces, PlyStripsBecomeTheirTriangles) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<int> corners;   // winding alternates along a strip
  };
  const Case cases[] = {
      {"one strip", AsciiStripPly("0 1 2 3 4", 5), {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {"restart", AsciiStripPly("0 1 2 -1 2 3 4", 7), {0, 1, 2, 2, 3, 4}},
      {"degenerate join", AsciiStripPly("0 1 2 2 3 4", 6), {0, 1, 2, 3, 2, 4}},
      {"big endian", BigEndianStripPly({0, 1, 2, 3, -1, 4, 3, 2}), {0, 1, 2, 2, 1, 3, 4, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshTempFolder folder;
    const std::string path = folder.Write("strip.ply", c.file);
    MeshSceneFromAssimpOptions options;
    ZUNOScene scene;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(MeshReadFileInProcess(path, options, scene, warnings, error)) << error;
    EXPECT_EQ(CornerVertices(scene), c.corners);
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    EXPECT_EQ(MeshReadDeclaredFaces(path, "ply").triangles, c.corners.size() / 3);
  }
}

TEST(MeshDeclaredFaces, CountsWhatTheFormatStates) {
  struct Case {
    const char* name;
    const char* extension;
    std::string bytes;
    bool known;
    uint64_t triangles;
  };
  std::string binaryStl(80, ' ');
  binaryStl += std::string("\x02\0\0\0", 4) + std::string(100, '\0');
  const Case cases[] = {
      {"obj polygons", "obj", "v 0 0 0\nf 1 2 3\n  f 1 2 3 4\t5\r\nfo 1 2 3\nl 1 2\nf 1 2\n# f 1 2 3\n", true, 4},
      {"binary stl", "stl", binaryStl, true, 2},
      {"ascii stl", "stl", "solid x\nendsolid x\n", false, 0},
      {"ply faces", "ply",
       std::string("ply\nformat ascii 1.0\n") + kPlyVertices +
           "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n1 0 0\n2 1 0\n3 1 0\n4 2 0\n4 0 1 2 3\n3 2 3 4\n",
       true, 3},
      {"off", "off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshTempFolder folder;
    const MeshDeclaredFaces declared =
        MeshReadDeclaredFaces(folder.Write(std::string("f.") + c.extension, c.bytes), c.extension);
    EXPECT_EQ(declared.known, c.known);
    EXPECT_EQ(declared.triangles, c.triangles);
  }
}

TEST(MeshDeclaredFaces, LostTrianglesAreReportedWithBothNumbers) {
  MeshDeclaredFaces declared;
  declared.known = true;
  declared.triangles = 10;
  ZUNOScene scene;
  scene.meshes.resize(2);
  scene.meshes[0].indices.assign(9, 0);
  scene.meshes[1].indices.assign(12, 0);
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(MeshCheckArrivedFaces(declared, scene, warnings, error));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "3 triangles were lost (10 triangles declared, 7 read)");

  warnings.clear();
  declared.triangles = 7;
  EXPECT_TRUE(MeshCheckArrivedFaces(declared, scene, warnings, error));
  EXPECT_TRUE(warnings.empty());

  scene.meshes.clear();
  EXPECT_FALSE(MeshCheckArrivedFaces(declared, scene, warnings, error));
  EXPECT_EQ(error, "none of the file's triangles could be read (7 triangles declared, 0 read)");
}

}  // namespace
