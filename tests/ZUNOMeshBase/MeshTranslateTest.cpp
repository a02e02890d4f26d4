// Whole translations through the plug-ins: mesh files to 3D PDF and back.
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "MeshFileFormats.h"
#include "MeshFileReader.h"
#include "MeshFileWriter.h"
#include "MeshOutputFiles.h"
#include "MeshSceneToAssimp.h"
#include "MeshTestFiles.h"
#include "ZUNOUpAxis.h"
#include "ZUNOTranslator.h"

namespace {

using Triangle = std::array<float, 9>;

// Sorting makes two scenes comparable when their triangles come in a different order. The nine
// floats are compared from the first on, and the order of corners within a triangle is kept, so
// the same triangle starting at another corner counts as different.
std::vector<Triangle> SortedTriangles(const ZUNOScene& scene) {
  const std::vector<float> corners = MeshWorldTriangles(scene);
  std::vector<Triangle> triangles(corners.size() / 9);
  for (size_t t = 0; t < triangles.size(); ++t) std::copy_n(&corners[t * 9], 9, triangles[t].begin());
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

// A failed read is reported without stopping, and the scene is returned as it stands; callers see
// the failure together with whatever their own comparisons then say.
ZUNOScene ReadScene(const std::string& path) {
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(MeshReadFile(path, MeshSceneFromAssimpOptions(), scene, warnings, error)) << path << ": " << error;
  // Turned onto +Z up, as the reader document turns what it reads.
  double turn[16];
  // The turn depends on the extension, so files with different up axes end in the same frame and
  // their boxes and triangles can be compared.
  ZUNOUpAxisToZ(MeshUpAxisOf(MeshFileExtension(path)), turn);
  ZUNOSceneTurnRoots(scene, turn);
  return scene;
}

// A failed ASSERT leaves only this function, not the test that called it.
void WriteScene(const ZUNOScene& scene, const std::string& path) {
  const MeshWriteFormat* format = MeshFindWriteFormat(MeshFileExtension(path));
  ASSERT_NE(format, nullptr);
  MeshCapturedFiles files;
  std::string error;
  ASSERT_TRUE(MeshExportScene(scene, *format, path, files, error) && MeshWriteCapturedFiles(files, path, error))
      << error;
}

// Gives each test a temporary folder and the setting that lets the translator read 3D PDF. Tests
// chain Translate calls through files in that folder, so each call needs the output of the one
// before it.
class MeshTranslate : public testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so no test here needs its own check for the
  // plug-in.
  void SetUp() override {
#ifndef ZUNO_MESH_TEST_HAVE_3DPDF
    GTEST_SKIP() << "the 3D PDF plug-in is not built";
#endif
    // Set for the whole process and not undone afterwards, so it also holds for the translators
    // that later tests create.
    setenv("ZUNO_READ_3DPDF", "1", 1);
  }

  // Uses a new translator for every call, so nothing but the file passes from one translation to
  // the next.
  void Translate(const std::string& input, const std::string& output) {
    ZUNOTranslator translator;
    ASSERT_TRUE(translator.Translate(input, output).IsSuccess()) << translator.GetError();
  }

  MeshTempFolder folder_;
};

// A closed, finely divided surface with coordinates that are not round in
// binary, written as binary STL.
std::string WriteAwkwardStl(const MeshTempFolder& folder) {
  // Makes 31 rings of 40 points, 1240 positions, and 30 x 40 x 2 = 2400 triangles. The sine is
  // zero on the first ring, so its 40 points coincide and 40 triangles there have no area; a
  // translation that drops such triangles changes the count.
  ZUNOScene scene;
  ZUNOSceneMesh mesh;
  const int rings = 30, segments = 40;
  for (int r = 0; r <= rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // The rings run from pole to pole with both ends included, while the last segment stops
      // short of the full turn, because the indices close the surface by wrapping round.
      const float theta = 3.14159265f * float(r) / rings, phi = 6.2831853f * float(s) / segments;
      mesh.positions.insert(mesh.positions.end(), {17.3f + 12.7f * std::sin(theta) * std::cos(phi),
                                                   -4.1f + 9.3f * std::sin(theta) * std::sin(phi),
                                                   0.37f + 5.9f * std::cos(theta)});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // `b` wraps to the start of the ring at the last segment. With r = 0 and s = 39, a is 39 and
      // b is 0, which gives the triangles 39, 79, 0 and 0, 79, 40.
      const uint32_t a = uint32_t(r * segments + s), b = uint32_t(r * segments + (s + 1) % segments);
      mesh.indices.insert(mesh.indices.end(), {a, a + segments, b, b, a + segments, b + segments});
    }
  }
  scene.meshes.push_back(mesh);
  scene.nodes.emplace_back();
  scene.nodes[0].meshes = {0};
  const std::string path = folder.File("sphere.stl");
  WriteScene(scene, path);
  return path;
}

// Both sides of the comparison are read from STL files, so the rounding of the first STL is in
// both and only what the way through the PDF changes can show.
TEST_F(MeshTranslate, StlToPdfToStlKeepsEveryTriangle) {
  const std::string stl = WriteAwkwardStl(folder_);
  Translate(stl, folder_.File("sphere.pdf"));
  Translate(folder_.File("sphere.pdf"), folder_.File("back.stl"));

  const std::vector<Triangle> before = SortedTriangles(ReadScene(stl));
  const std::vector<Triangle> after = SortedTriangles(ReadScene(folder_.File("back.stl")));
  // Must stop on a difference, since the loop below indexes both lists with one counter.
  ASSERT_EQ(after.size(), before.size());
  for (size_t t = 0; t < before.size(); ++t) {
    for (size_t k = 0; k < 9; ++k) ASSERT_FLOAT_EQ(after[t][k], before[t][k]) << "triangle " << t;
  }
}

TEST_F(MeshTranslate, ExampleAssemblyToPdfToGltfKeepsNamesTreeAndColours) {
  const std::string example = std::string(ZUNO_EXAMPLES_DIR) + "/assembly.gltf";
  Translate(example, folder_.File("truck.pdf"));
  Translate(folder_.File("truck.pdf"), folder_.File("truck.gltf"));
  const ZUNOScene before = ReadScene(example);
  const ZUNOScene after = ReadScene(folder_.File("truck.gltf"));

  // Reduces a scene to text for each node name, so the two trees compare equal whatever order
  // their nodes are in. Nodes with the same name share an entry and the last one stays.
  auto describe = [](const ZUNOScene& s) {
    // name -> parent name and the colour of the first mesh shown
    std::map<std::string, std::string> parts;
    for (const ZUNOSceneNode& node : s.nodes) {
      std::ostringstream text;
      text << (node.parent < 0 ? "" : s.nodes[size_t(node.parent)].name);
      // A node without a mesh, or whose first mesh has no material, is described by its parent
      // alone.
      if (!node.meshes.empty() && s.meshes[node.meshes[0]].material >= 0) {
        const float* c = s.materials[size_t(s.meshes[node.meshes[0]].material)].diffuse;
        // Rounded to thousandths, so 0.8 becomes 800 and tiny differences in the stored floats do
        // not count.
        text << " rgb " << std::lround(c[0] * 1000) << " " << std::lround(c[1] * 1000) << " " << std::lround(c[2] * 1000);
      }
      parts[node.name] = text.str();
    }
    return parts;
  };
  EXPECT_EQ(describe(after), describe(before));
  // Only the number of triangles is compared here; their coordinates are the subject of the STL
  // test.
  EXPECT_EQ(SortedTriangles(after).size(), SortedTriangles(before).size());
}

// The centre of the default view, from the view dictionary the writer puts
// in the PDF: camera position + orbit distance * view direction.
bool ViewCentre(const std::string& pdf, double centre[3]) {
  // Searches the raw bytes of the PDF, so it works only while the writer leaves the view
  // dictionary uncompressed and its keys in this order.
  const size_t view = pdf.find("/Type /3DView /CO ");
  if (view == std::string::npos) return false;
  // The searched text is 18 characters long, so the distance starts right behind it.
  const double distance = std::atof(pdf.c_str() + view + 18);
  const size_t matrix = pdf.find("/C2W[", view);
  if (matrix == std::string::npos) return false;
  // The 12 numbers follow the 5 characters of the key, and 400 characters are meant to hold them
  // all. A list that ends early stops the parsing and gives false.
  std::istringstream numbers(pdf.substr(matrix + 5, 400));
  double m[12];
  for (double& v : m) {
    if (!(numbers >> v)) return false;
  }
  // Elements 6 to 8 are the view direction and 9 to 11 the camera position. A camera at (1, -6, 3)
  // looking along (0, 1, 0) from a distance of 6 has its centre at (1, 0, 3).
  for (int k = 0; k < 3; ++k) centre[k] = m[9 + k] + distance * m[6 + k];
  return true;
}

// qpdf passes the file with, at most, the two warnings the plug-in's fixed
// layout implies (object 1's /Length is the size before compression; object
// 20 ends with an extra ">").
void ExpectQpdfAccepts(const std::string& pdf) {
  // Where qpdf is not installed this check does nothing and the test goes on.
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) return;
  const std::string log = pdf + ".qpdf";
  const int status = std::system(("qpdf --check '" + pdf + "' >'" + log + "' 2>&1").c_str());
  const int code = WEXITSTATUS(status);
  // qpdf ends with 0 for a file without complaints and 3 for one with warnings only; its code for
  // errors is refused.
  EXPECT_TRUE(code == 0 || code == 3) << "qpdf exit " << code;
  std::istringstream lines(MeshReadWholeFile(log));
  for (std::string line; std::getline(lines, line);) {
    // Looks only at lines that begin with one of the two words; rfind from position 0 tests for a
    // prefix.
    if (line.rfind("WARNING", 0) != 0 && line.rfind("ERROR", 0) != 0) continue;
    // The opening bracket and the comma belong to the match: without them object 1 would also
    // cover object 11 or 21.
    const bool known = line.find("(object 1 0, offset ") != std::string::npos ||
                       line.find("(object 20 0, offset ") != std::string::npos;
    EXPECT_TRUE(known) << line;
  }
}

// pikepdf finds one 3D annotation whose decoded stream is the U3D file that
// the same model gives when written as U3D, and no damage beyond the layout's
// two known quirks (tests/tools/check_pikepdf.py).
void ExpectPikepdfAccepts(const std::string& pdf, const std::string& u3d) {
  const std::string script = ZUNO_PIKEPDF_CHECK;
  if (std::system(("test -f '" + script + "'").c_str()) != 0) return;
  // Takes the first interpreter that can import pikepdf and returns after one run. When neither
  // can, nothing is checked.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (std::system((std::string(python) + " -c 'import pikepdf' >/dev/null 2>&1").c_str()) != 0) continue;
    const std::string log = pdf + ".pikepdf";
    const int status = std::system((std::string(python) + " '" + script + "' '" + pdf + "' '" + u3d + "' >'" + log + "' 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0) << MeshReadWholeFile(log);
    return;
  }
}

// Adds the file extension as a parameter to the fixture, whose folder, skip and setting it
// inherits.
class MeshTranslateInput : public MeshTranslate, public testing::WithParamInterface<const char*> {};

TEST_P(MeshTranslateInput, GivesAPdfWithTheViewCentredOnTheModel) {
  const std::string extension = GetParam();
  const std::string input = folder_.File("parts." + extension);
  const ZUNOScene parts = MeshTwoPartScene();
  if (extension == "3mf") {
    // Written by assimp's own exporter: a format the plug-in reads only.
    std::string error;
    // Owns the converted scene, which has to live until the export below is done with it.
    MeshAssimpScenePtr converted = MeshSceneToAssimp(parts, MeshSceneToAssimpOptions(), error);
    ASSERT_NE(converted, nullptr) << error;
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(converted.get(), "3mf", input), aiReturn_SUCCESS) << exporter.GetErrorString();
  } else if (extension == "off") {
    // Each world-space triangle with corners of its own.
    const std::vector<float> corners = MeshWorldTriangles(parts);
    std::ostringstream off;
    // States the numbers of vertices, faces and edges. Two triangles are 18 floats, so 6 vertices
    // and 2 faces.
    off << "OFF\n" << corners.size() / 3 << " " << corners.size() / 9 << " 0\n";
    for (size_t c = 0; c < corners.size(); c += 3) off << corners[c] << " " << corners[c + 1] << " " << corners[c + 2] << "\n";
    // No corner is shared, so face t uses vertices 3t to 3t + 2.
    for (size_t t = 0; t < corners.size() / 9; ++t) off << "3 " << 3 * t << " " << 3 * t + 1 << " " << 3 * t + 2 << "\n";
    folder_.Write("parts.off", off.str());
  } else {
    WriteScene(parts, input);
  }
  const std::string pdf = folder_.File("parts.pdf");
  Translate(input, pdf);
  ExpectQpdfAccepts(pdf);
  // The U3D comes from the same input as the PDF, because the check compares it with the stream
  // inside the PDF.
  Translate(input, folder_.File("parts.u3d"));
  ExpectPikepdfAccepts(pdf, folder_.File("parts.u3d"));

  double min[3], max[3], centre[3];
  // The box is taken from the input file read back and turned to +Z up, so it includes whatever
  // the format itself does to the model.
  ASSERT_TRUE(ZUNOSceneWorldBox(ReadScene(input), min, max));
  ASSERT_TRUE(ViewCentre(MeshReadWholeFile(pdf), centre));
  // A hundredth of a unit leaves room for numbers rounded when they are written as text.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], (min[k] + max[k]) / 2, 0.01) << "axis " << k;
}

// The name function puts the extension in the test name, where otherwise a bare index would stand.
INSTANTIATE_TEST_SUITE_P(Formats, MeshTranslateInput, testing::Values("obj", "ply", "glb", "3mf", "off"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(MeshTranslate, DamagedInputFailsNamingItAndLeavesNoOutput) {
  // The file ends inside the first vertex, after two of its three coordinates.
  const std::string input = folder_.Write("broken.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n");
  ZUNOTranslator translator;
  EXPECT_TRUE(translator.Translate(input, folder_.File("broken.pdf")).IsFailure());
  EXPECT_NE(translator.GetError().find(input), std::string::npos) << translator.GetError();
  // The input must be the only file left, which rules out a partial PDF as well as a leftover
  // temporary file.
  EXPECT_EQ(folder_.List(), std::vector<std::string>{"broken.stl"});
}

}  // namespace
