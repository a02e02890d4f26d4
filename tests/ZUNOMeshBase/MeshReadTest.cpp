// Reading mesh files into the scene model.
#include <gtest/gtest.h>

#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "MeshFileReader.h"
#include "MeshSceneFromAssimp.h"
#include "MeshTestFiles.h"

namespace {

// Holds small mesh files as text and reads them through MeshReadFile, checking geometry, normals,
// colours, names and the node tree of the resulting scene. Most tests write their bytes into a
// MeshTempFolder first; the assembly example is read from the examples folder. Parameterised
// suites cover missing OBJ material libraries, damaged files, and files whose content belies their
// name, comparing warnings or errors word for word where the wording matters. The last test skips
// files and hands a hand-built aiScene straight to MeshSceneFromAssimp.
const char kAsciiStl[] =
    "solid bracket\n"
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1.5 0 0\n  vertex 0 2.25 0\n endloop\nendfacet\n"
    "facet normal 0 0 1\n outer loop\n  vertex 1.5 0 0\n  vertex 1.5 2.25 0\n  vertex 0 2.25 0\n endloop\nendfacet\n"
    "endsolid bracket\n";

// A unit square as one quad, without normals: the reader must triangulate it
// and compute normals.
const char kOff[] = "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n";

// Each corner has its own position and its own pure colour, so a test can recognise a corner by
// position even if the reader reorders the vertices.
const char kColouredPly[] =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
    "property uchar red\nproperty uchar green\nproperty uchar blue\n"
    "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n3 0 1 2\n";

// OBJ numbers vertices through the whole file, not per object, so Box's quad uses 4 to 7 after
// Lid's 1 to 3. The library has to be written as parts.mtl in the same folder to be found.
const char kObj[] =
    "mtllib parts.mtl\n"
    "o Lid\nv 0 0 1\nv 1 0 1\nv 0 1 1\nusemtl Red\nf 1 2 3\n"
    "o Box\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl Glass\nf 4 5 6 7\n";
// Red states no d value and is expected to be fully opaque, while Glass's d of 0.25 is expected as
// its opacity.
const char kMtl[] = "newmtl Red\nKd 1 0 0\nnewmtl Glass\nKd 0.2 0.4 0.6\nd 0.25\n";

// Found by fuzzing: this PLY gives a face without corners, on which assimp's
// triangulation asserts, and the library as packaged aborts the process on a
// failed assertion.
const char kPlyThatAbortsTheReader[] =
    "ply\n"
    "format ascii 1.0\n"
    "element vertex 3\n"
    "property float x\n"
    "property fl\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "oat y\n"
    "property float z\n"
    "property uchar red\n"
    "property uchar green\n"
    "property uchar blue\n"
    "element face 1\n"
    "property list uchar int vertex_indices\n"
    "end_header\n"
    "0 0 0 255 0 0\n"
    "1 0 0 \x06" "OF\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "\xff" "0 0 0\n"
    "1 00 255 0\n"
    "0 1 0 0 0 255\n"
    "3 0  0\n"
    "1\xdd" "1 0\n"
    "0 1 0\n"
    "4 0 1 2 3\n"
    "1 2\n";

// Reads a file that is expected to succeed and drops its warnings. It uses EXPECT_TRUE because the
// ASSERT macros cannot be used in a function that returns a value; after a failure the caller
// still receives a scene, possibly empty, and has to check sizes before indexing into it.
ZUNOScene Read(const std::string& path, std::string& error) {
  MeshSceneFromAssimpOptions options;
  options.fileStem = "stem";
  ZUNOScene scene;
  std::vector<std::string> warnings;
  EXPECT_TRUE(MeshReadFile(path, options, scene, warnings, error)) << error;
  return scene;
}

// Returns the first node of that name, or null. The pointer leads into the scene's own vector, so
// the scene must outlive it and its nodes must not be resized meanwhile.
const ZUNOSceneNode* FindNode(const ZUNOScene& scene, const std::string& name) {
  for (const ZUNOSceneNode& node : scene.nodes) {
    if (node.name == name) return &node;
  }
  return nullptr;
}

// Counts each mesh once however many nodes show it, so a shared mesh is not multiplied by its
// uses.
size_t Triangles(const ZUNOScene& scene) {
  size_t count = 0;
  for (const ZUNOSceneMesh& mesh : scene.meshes) count += mesh.TriangleCount();
  return count;
}

TEST(MeshRead, AsciiStlKeepsEveryCornerExactly) {
  MeshTempFolder folder;
  std::string error;
  const ZUNOScene scene = Read(folder.Write("bracket.stl", kAsciiStl), error);
  ASSERT_EQ(Triangles(scene), 2u);
  const std::vector<float> corners = MeshWorldTriangles(scene);
  // Two triangles of three corners with three coordinates give 18 floats. 1.5 and 2.25 are exact
  // in binary, which allows comparison without a tolerance; the order of triangles and corners is
  // checked as well.
  const std::vector<float> expected = {0, 0, 0, 1.5f, 0, 0, 0, 2.25f, 0, 1.5f, 0, 0, 1.5f, 2.25f, 0, 0, 2.25f, 0};
  EXPECT_EQ(corners, expected);
  // The placeholder root of a single-mesh format is named after the file.
  EXPECT_EQ(scene.nodes[0].name, "stem");
}

TEST(MeshRead, OffQuadIsTriangulatedWithComputedUnitNormals) {
  MeshTempFolder folder;
  std::string error;
  const ZUNOScene scene = Read(folder.Write("square.off", kOff), error);
  ASSERT_EQ(scene.meshes.size(), 1u);
  const ZUNOSceneMesh& mesh = scene.meshes[0];
  EXPECT_EQ(mesh.TriangleCount(), 2u);
  ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
  for (size_t i = 0; i < mesh.normals.size(); i += 3) {
    // The square lies in the plane z = 0, so a unit normal has a z of 1 or -1; taking the absolute
    // value leaves open which side it faces.
    EXPECT_NEAR(std::fabs(mesh.normals[i + 2]), 1.0f, 1e-5f);
  }
  EXPECT_EQ(scene.nodes[0].name, "stem");
}

// A cube whose facet normals are all zero, as many STL writers leave them:
// the normals are computed, and the cube keeps its sharp edges.
TEST(MeshRead, ZeroStlNormalsAreComputedKeepingCreases) {
  // Corners 0 to 3 are the bottom and 4 to 7 the top, in the same order. Each pair of triangles in
  // the faces below forms one side, wound to face outwards: 0, 2, 1 gives a normal along -z.
  const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::string stl = "solid cube\n";
  for (const auto& face : faces) {
    stl += "facet normal 0 0 0\nouter loop\n";
    for (int k = 0; k < 3; ++k) {
      const float* c = corners[face[k]];
      stl += "vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
    }
    stl += "endloop\nendfacet\n";
  }
  stl += "endsolid cube\n";
  MeshTempFolder folder;
  std::string error;
  const ZUNOScene scene = Read(folder.Write("cube.stl", stl), error);
  ASSERT_EQ(scene.meshes.size(), 1u);
  const ZUNOSceneMesh& mesh = scene.meshes[0];
  ASSERT_EQ(mesh.TriangleCount(), 12u);
  ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
  for (size_t c = 0; c < mesh.indices.size(); ++c) {
    // The normals run parallel to the positions, as the size check above ensures, so a corner's
    // position index also finds its normal.
    const float* n = &mesh.normals[size_t(mesh.indices[c]) * 3];
    // Flat faces: each corner's normal is an axis, of unit length.
    const float largest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
    // Smoothing across the edges would fail here: a unit normal averaged over two sides has a
    // largest component of about 0.707, over three sides about 0.577.
    EXPECT_NEAR(largest, 1.0f, 1e-5f) << "corner " << c;
  }
}

TEST(MeshRead, LinesAndPointsAreLeftOutWithAWarning) {
  MeshTempFolder folder;
  const std::string path = folder.Write("mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nl 1 2\nl 2 3\np 1\n");
  MeshSceneFromAssimpOptions options;
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(MeshReadFile(path, options, scene, warnings, error)) << error;
  ASSERT_EQ(scene.meshes.size(), 1u);
  EXPECT_EQ(scene.meshes[0].TriangleCount(), 1u);
  // The two l lines and the one p point are counted together, giving 3.
  EXPECT_EQ(warnings, std::vector<std::string>{"3 point or line primitives were left out"});
  for (const ZUNOSceneNode& node : scene.nodes) {
    // Dropping the line and point meshes must not leave a node with an index that counted them;
    // with one mesh left, only index 0 is valid.
    for (uint32_t m : node.meshes) EXPECT_LT(m, scene.meshes.size());
  }
}

TEST(MeshRead, PlyVertexColoursArrive) {
  MeshTempFolder folder;
  std::string error;
  const ZUNOScene scene = Read(folder.Write("dots.ply", kColouredPly), error);
  ASSERT_EQ(scene.meshes.size(), 1u);
  const ZUNOSceneMesh& mesh = scene.meshes[0];
  // The file gives three channels per vertex, but the scene stores four floats per position, hence
  // the stride of 4 below.
  ASSERT_EQ(mesh.colors.size(), mesh.PositionCount() * 4);
  // Find the red corner wherever the reader put it.
  bool sawRed = false;
  for (size_t v = 0; v < mesh.PositionCount(); ++v) {
    // Only the red corner has both x and y at 0. Its byte value of 255 is expected as 1.0.
    if (mesh.positions[v * 3] == 0 && mesh.positions[v * 3 + 1] == 0) {
      EXPECT_FLOAT_EQ(mesh.colors[v * 4], 1.0f);
      EXPECT_FLOAT_EQ(mesh.colors[v * 4 + 1], 0.0f);
      sawRed = true;
    }
  }
  // Without this check the test would pass if the loop never met the red corner.
  EXPECT_TRUE(sawRed);
}

TEST(MeshRead, ObjPartsKeepNamesAndMaterialLibraryColours) {
  MeshTempFolder folder;
  // The library has to be on disk before the OBJ is read, because the reader looks for it beside
  // the file.
  folder.Write("parts.mtl", kMtl);
  std::string error;
  const ZUNOScene scene = Read(folder.Write("parts.obj", kObj), error);
  // The first three values are the diffuse colour and the fourth is the opacity, which the
  // material keeps in a separate field.
  const std::map<std::string, std::vector<float>> expected = {{"Lid", {1, 0, 0, 1}}, {"Box", {0.2f, 0.4f, 0.6f, 0.25f}}};
  for (const auto& part : expected) {
    SCOPED_TRACE(part.first);
    const ZUNOSceneNode* node = FindNode(scene, part.first);
    ASSERT_NE(node, nullptr) << part.first;
    ASSERT_EQ(node->meshes.size(), 1u);
    const ZUNOSceneMesh& mesh = scene.meshes[node->meshes[0]];
    // The index is signed; a negative one cast to size_t below would become a huge subscript.
    ASSERT_GE(mesh.material, 0);
    const ZUNOSceneMaterial& material = scene.materials[size_t(mesh.material)];
    EXPECT_FLOAT_EQ(material.diffuse[0], part.second[0]) << part.first;
    EXPECT_FLOAT_EQ(material.diffuse[1], part.second[1]) << part.first;
    EXPECT_FLOAT_EQ(material.diffuse[2], part.second[2]) << part.first;
    EXPECT_FLOAT_EQ(material.opacity, part.second[3]) << part.first;
  }
  // The loop has already asserted that Box exists and shows one mesh, so neither step here can
  // fail. Its quad becomes two triangles.
  EXPECT_EQ(scene.meshes[FindNode(scene, "Box")->meshes[0]].TriangleCount(), 2u);
}

// One OBJ file with the complete list of warnings it should cause, in order. The name becomes part
// of the test's name, so it must be unique and made of letters, digits or underscores.
struct ObjMaterialCase {
  const char* name;
  const char* obj;
  const char* mtl;  // null: no parts.mtl beside the file
  std::vector<std::string> warnings;
};

class MeshReadObjMaterials : public testing::TestWithParam<ObjMaterialCase> {};

TEST_P(MeshReadObjMaterials, WarnsOfColoursThatCannotBeFound) {
  MeshTempFolder folder;
  if (GetParam().mtl != nullptr) folder.Write("parts.mtl", GetParam().mtl);
  const std::string path = folder.Write("parts.obj", GetParam().obj);
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  // Colours that cannot be found are no failure: the read still has to succeed and report them
  // only as warnings.
  ASSERT_TRUE(MeshReadFile(path, MeshSceneFromAssimpOptions(), scene, warnings, error)) << error;
  EXPECT_EQ(warnings, GetParam().warnings);
}

// With kObj and no library, two warnings come: one for the library and one listing both materials.
// With a library that lacks only Glass, a single warning in the singular remains. A file that uses
// a material but names no library gets its own wording, and a file that uses none gets no warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshReadObjMaterials,
    testing::Values(
        ObjMaterialCase{"AllThere", kObj, kMtl, {}},
        ObjMaterialCase{"LibraryMissing", kObj, nullptr,
                        {"material library parts.mtl not found beside the file",
                         "materials Red, Glass get the default colour"}},
        ObjMaterialCase{"OneMaterialUndefined", kObj, "newmtl Red\nKd 1 0 0\n",
                        {"material Glass gets the default colour"}},
        ObjMaterialCase{"NoLibraryNamed", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Steel\nf 1 2 3\n", nullptr,
                        {"material Steel gets the default colour (the file names no material library)"}},
        ObjMaterialCase{"NoMaterialsAtAll", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", nullptr, {}}),
    [](const testing::TestParamInfo<ObjMaterialCase>& info) { return std::string(info.param.name); });

TEST(MeshRead, ExampleAssemblyKeepsTreeSharedMeshesAndColours) {
  const std::string path = std::string(ZUNO_EXAMPLES_DIR) + "/assembly.gltf";
  std::string error;
  const ZUNOScene scene = Read(path, error);
  ASSERT_FALSE(scene.nodes.empty());
  EXPECT_EQ(scene.nodes[0].name, "ToyTruck");
  // Maps a child to its parent. Windscreen under Cab and the wheels under Wheels show that deeper
  // levels survive too, not just the children of the root.
  const std::map<std::string, std::string> parentOf = {
      {"Chassis", "ToyTruck"}, {"Cab", "ToyTruck"},     {"Windscreen", "Cab"}, {"Wheels", "ToyTruck"},
      {"Wheel_FL", "Wheels"},  {"Wheel_RR", "Wheels"},  {"Cargo", "ToyTruck"}, {"Crate_2", "Cargo"}};
  for (const auto& link : parentOf) {
    const ZUNOSceneNode* node = FindNode(scene, link.first);
    ASSERT_NE(node, nullptr) << link.first;
    // The root has no parent, so a negative value is possible and must be ruled out before it is
    // cast to an index.
    ASSERT_GE(node->parent, 0) << link.first;
    EXPECT_EQ(scene.nodes[size_t(node->parent)].name, link.second) << link.first;
  }
  // The four wheels show one mesh.
  const uint32_t wheel = FindNode(scene, "Wheel_FL")->meshes.at(0);
  // Equal mesh indices mean that the wheels share one mesh; four equal copies would have different
  // indices and fail.
  for (const char* name : {"Wheel_FR", "Wheel_RL", "Wheel_RR"}) EXPECT_EQ(FindNode(scene, name)->meshes.at(0), wheel);
  // Goes from node to mesh to material. A missing material, cast from a negative index, would make
  // at() throw instead of reading outside the array.
  const ZUNOSceneMaterial& chassis =
      scene.materials.at(size_t(scene.meshes[FindNode(scene, "Chassis")->meshes.at(0)].material));
  EXPECT_EQ(chassis.name, "ChassisRed");
  EXPECT_FLOAT_EQ(chassis.diffuse[0], 0.8f);
  EXPECT_FLOAT_EQ(chassis.diffuse[1], 0.1f);
  // Translation lands in the column-major slots.
  EXPECT_DOUBLE_EQ(FindNode(scene, "Cab")->transform[12], 1.3f);
  // The expected values are float literals because the doubles hold widened floats: 1.3f is about
  // 1.29999995, too far from the double 1.3 for EXPECT_DOUBLE_EQ, which allows 4 units in the last
  // place.
  EXPECT_DOUBLE_EQ(FindNode(scene, "Cab")->transform[13], 1.4f);
}

// The bytes are a std::string rather than a C string because some cases contain zero bytes, at
// which a C string would end. The file name matters too, since its extension says which format is
// expected.
struct DamagedCase {
  const char* name;
  const char* file;
  std::string bytes;
};

class MeshReadDamaged : public testing::TestWithParam<DamagedCase> {};

// MeshReadFile has to return false even for the case that makes the library abort: if the abort
// reached this process, the whole test run would end instead of one check failing.
TEST_P(MeshReadDamaged, FailsWithAOneLineReason) {
  MeshTempFolder folder;
  MeshSceneFromAssimpOptions options;
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_FALSE(MeshReadFile(folder.Write(GetParam().file, GetParam().bytes), options, scene, warnings, error));
  EXPECT_FALSE(error.empty());
  // The reason has to fit on one line, so a message of several lines from a library must not be
  // passed on as it is.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Builds a binary STL: an 80-byte header, a 4-byte triangle count in the host's byte order (the
// format wants little-endian), then zeroed facets. A facet takes 50 bytes, so a count of 1000000
// claims 50000084 bytes while 100 bytes of facets make a file of only 184. The header is all x so
// that it does not start with "solid", as an ASCII file would.
std::string BinaryStlClaiming(uint32_t triangles, size_t bytesOfFacets) {
  std::string bytes(80, 'x');
  bytes.append(reinterpret_cast<const char*>(&triangles), 4);
  bytes.append(bytesOfFacets, '\0');
  return bytes;
}

// Many cases claim more than they hold. The glTF accessor asks for 1000 vectors of three floats,
// 12000 bytes, from a 12-byte buffer, and the GLB header states a length of 65535 in a 12-byte
// file. Strings with embedded zeros are given an explicit length, and the sizeof of the aborting
// PLY is reduced by 1 to leave out its terminating zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshReadDamaged,
    testing::Values(DamagedCase{"EmptyStl", "empty.stl", ""},
                    DamagedCase{"TruncatedBinaryStl", "cut.stl", BinaryStlClaiming(1000000, 100)},
                    DamagedCase{"OffFewerVerticesThanDeclared", "short.off", "OFF\n10 1 0\n0 0 0\n3 0 1 2\n"},
                    DamagedCase{"OffHugeCounts", "huge.off", "OFF\n4000000000 4000000000 0\n0 0 0\n"},
                    DamagedCase{"ObjNotANumber", "nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
                    DamagedCase{"ObjOnlyLines", "lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n"},
                    DamagedCase{"GltfBadJson", "bad.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [ "},
                    DamagedCase{"GltfBufferOutOfRange", "short.gltf",
                                R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
"accessors":[{"bufferView":0,"componentType":5126,"count":1000,"type":"VEC3","min":[0,0,0],"max":[1,1,1]}],
"bufferViews":[{"buffer":0,"byteLength":12}],
"buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}]})"},
                    DamagedCase{"PlyGarbage", "junk.ply", "ply\nformat ascii 1.0\nelement vertex -5\nend_header\n"},
                    DamagedCase{"PlyThatAbortsTheReader", "abort.ply",
                                std::string(kPlyThatAbortsTheReader, sizeof(kPlyThatAbortsTheReader) - 1)},
                    DamagedCase{"PlyHeaderWithoutEnd", "endless.ply",
                                "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"},
                    DamagedCase{"PlyElementWithoutCount", "nocount.ply",
                                "ply\nformat ascii 1.0\nelement vert\x02ply\nproperty float x\nend_header\n0\n"},
                    DamagedCase{"OffCountBeyondAnyInteger", "long.off",
                                "OFF\n" + std::string(99, '8') + " 1 0\n0 0 0\n3 0 0 0\n"},
                    DamagedCase{"EndlessPlyNamedGltf", "endless.gltf",
                                "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"},
                    DamagedCase{"PlyHugeCounts", "huge.ply",
                                "ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\nproperty float x\n"
                                "property float y\nproperty float z\nelement face 1\n"
                                "property list uchar int vertex_indices\nend_header\n\x03"},
                    DamagedCase{"ThreeMfNotAZip", "fake.3mf", "PK\x03\x04 this is not really a zip"},
                    DamagedCase{"GlbTruncated", "cut.glb", std::string("glTF\x02\0\0\0\xff\xff\0\0", 12)}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// The expected error is compared in full, so a change to the reader's wording has to be made here
// as well.
struct WrongContentCase {
  const char* name;
  const char* file;
  std::string bytes;
  const char* error;
};

class MeshReadWrongContent : public testing::TestWithParam<WrongContentCase> {};

// The content decides, not the name, and at once: a reader fed another
// format can wait out its whole time limit.
TEST_P(MeshReadWrongContent, FailsAtOnceSayingWhatTheContentIs) {
  MeshTempFolder folder;
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  // A steady clock cannot be set back or forward during the run, so the difference is real elapsed
  // time. It includes writing the file.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(MeshReadFile(folder.Write(GetParam().file, GetParam().bytes), MeshSceneFromAssimpOptions(), scene,
                            warnings, error));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(error, GetParam().error);
}

// The capital P of the first case shows that PLY is recognised regardless of case there. The
// binary STL has 84 + 50 = 134 bytes, exactly what its count of 1 calls for, and its header of x
// gives no other hint. The noise has a zero as its second byte and so needs its length of 5
// stated. The last case is of the right format, but its version is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshReadWrongContent,
    testing::Values(
        WrongContentCase{"PlyNamedGlb", "tiny.glb", "Ply\nformat ascii 1.0", "the content is PLY, not GLB"},
        WrongContentCase{"PdfNamedStl", "doc.stl", "%PDF-1.7\n%\xe2\xe3\n1 0 obj\n", "the content is a PDF document, not STL"},
        WrongContentCase{"StlNamedObj", "model.obj", kAsciiStl, "the content is STL, not OBJ"},
        WrongContentCase{"OffNamedPly", "model.ply", kOff, "the content is OFF, not PLY"},
        WrongContentCase{"BinaryStlNamedGltf", "model.gltf", BinaryStlClaiming(1, 50), "the content is STL, not glTF"},
        WrongContentCase{"StepNamed3mf", "part.3mf", "ISO-10303-21;\nHEADER;\n", "the content is STEP, not 3MF"},
        WrongContentCase{"NoiseNamedOff", "noise.off", std::string("\x01\x00\x93\x17\xfe", 5),
                         "the content is binary data of no mesh format, not OFF"},
        WrongContentCase{"ProseNamedObj", "notes.obj", "Dear reader,\nthis is a letter.\n",
                         "the content is text of no mesh format, not OBJ"},
        WrongContentCase{"GlbOfAnUnknownVersion", "v9.glb", std::string("glTF\x09\0\0\0\x0c\0\0\0", 12),
                         "the GLB header has version 9 (1 or 2 can be read)"}),
    [](const testing::TestParamInfo<WrongContentCase>& info) { return std::string(info.param.name); });

// Puts the text in as the second vertex of the only facet, unparsed, so that forms such as inf or
// 2e15 reach the reader as written. The errors below take "vertex 2" from that place, counting
// from 1, and "far" from the name of the solid.
std::string AsciiStlWithCorner(const char* corner) {
  return std::string("solid far\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex ") + corner +
         "\n  vertex 0 1 0\n endloop\nendfacet\nendsolid far\n";
}

// A coordinate far beyond any real model stretches the tolerance of the steps
// that look for neighbouring vertices until all are neighbours (seconds on a
// small torus); it fails at once, naming the vertex.
TEST(MeshRead, CoordinatesBeyondTheBoundOrNotFiniteFailNamingTheVertex) {
  MeshTempFolder folder;
  const std::pair<const char*, const char*> cases[] = {
      {"-6.6e20 0 0", "vertex 2 of mesh \"far\" lies at (-6.6e+20, 0, 0), beyond the bound of 1e15 on coordinates"},
      {"0 2e15 0", "vertex 2 of mesh \"far\" lies at (0, 2e+15, 0), beyond the bound of 1e15 on coordinates"},
      {"inf 0 0", "vertex 2 of mesh \"far\" has a coordinate that is not a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ZUNOScene scene;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(MeshReadFile(folder.Write("far.stl", AsciiStlWithCorner(c.first)), MeshSceneFromAssimpOptions(), scene,
                              warnings, error));
    EXPECT_EQ(error, c.second);
  }
  std::string error;
  // A corner written as the bound itself is still accepted, so the check must not refuse 1e15.
  EXPECT_EQ(Triangles(Read(folder.Write("far.stl", AsciiStlWithCorner("1e15 0 0")), error)), 1u);
}

TEST(MeshRead, MissingFileNamesNoCrash) {
  MeshSceneFromAssimpOptions options;
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  // There is no content to examine here, so the failure to open the file has to produce a reason
  // of its own.
  EXPECT_FALSE(MeshReadFile("/nonexistent/folder/model.stl", options, scene, warnings, error));
  EXPECT_FALSE(error.empty());
}

// A scene as an importer might leave it: one mesh under the root, one under
// no node at all.
struct FreeMeshScene {
  // The aiScene owns everything attached to it below and frees it in its destructor. Arrays
  // therefore have to come from new[] and single objects from new, to match how assimp deletes
  // them.
  aiScene scene;
  FreeMeshScene() {
    scene.mNumMeshes = 2;
    scene.mMeshes = new aiMesh*[2];
    for (unsigned i = 0; i < 2; ++i) {
      aiMesh* mesh = new aiMesh();
      mesh->mNumVertices = 3;
      // The second mesh is the same triangle raised to z = 1.
      mesh->mVertices = new aiVector3D[3]{{0, 0, float(i)}, {1, 0, float(i)}, {0, 1, float(i)}};
      mesh->mNumFaces = 1;
      mesh->mFaces = new aiFace[1];
      mesh->mFaces[0].mNumIndices = 3;
      mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
      mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
      scene.mMeshes[i] = mesh;
    }
    scene.mRootNode = new aiNode("Top");
    scene.mRootNode->mNumMeshes = 1;
    // The root lists mesh 0 only, which leaves mesh 1 in the scene's array without a node that
    // shows it.
    scene.mRootNode->mMeshes = new unsigned[1]{0};
  }
};

TEST(MeshSceneFromAssimp, FreeMeshesStayInTheSceneWithoutANode) {
  FreeMeshScene in;
  MeshSceneFromAssimpOptions options;
  options.fileStem = "gearbox";
  ZUNOScene out;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(MeshSceneFromAssimp(in.scene, options, out, warnings, error)) << error;
  // Both meshes are kept although only one is shown, and no node is invented for the free one.
  ASSERT_EQ(out.meshes.size(), 2u);
  ASSERT_EQ(out.nodes.size(), 1u);
  // The root already has a proper name, so the file stem "gearbox" must not replace it, unlike the
  // placeholder roots of the STL and OFF tests.
  EXPECT_EQ(out.nodes[0].name, "Top");
  EXPECT_EQ(out.nodes[0].meshes, std::vector<uint32_t>{0});
}

}  // namespace
