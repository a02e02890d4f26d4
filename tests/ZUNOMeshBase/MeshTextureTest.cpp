// Textures through the mesh plug-in: glTF/GLB and OBJ in, GLB, glTF and OBJ
// out with their pictures, and pictures that cannot be carried.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "MeshFileFormats.h"
#include "MeshFileReader.h"
#include "MeshFileWriter.h"
#include "MeshOutputFiles.h"
#include "MeshTestFiles.h"
#include "ZUNOTextureImage.h"

namespace {

// A failed read is reported here with its path and reason, and the returned flag lets the caller
// stop with ASSERT_TRUE before it looks into a scene that was not filled.
bool Read(const std::string& path, ZUNOScene& scene, std::vector<std::string>& warnings) {
  std::string error;
  const bool ok = MeshReadFileInProcess(path, MeshSceneFromAssimpOptions(), scene, warnings, error);
  EXPECT_TRUE(ok) << path << ": " << error;
  return ok;
}

// The steps are chained with &&, so an unknown extension stops before `format` is dereferenced and
// a failed export writes nothing to disk. The export fills `files` in memory and the second call
// puts them on disk. `error` stays empty when no format was found.
bool Write(const ZUNOScene& scene, const std::string& path) {
  MeshCapturedFiles files;
  std::string error;
  const MeshWriteFormat* format = MeshFindWriteFormat(MeshFileExtension(path));
  const bool ok = format && MeshExportScene(scene, *format, path, files, error) && MeshWriteCapturedFiles(files, path, error);
  EXPECT_TRUE(ok) << path << ": " << error;
  return ok;
}

// Matches on a part of the text, so a test pins down the file or feature named and not the whole
// wording. An empty `part` matches as soon as there is one warning, so callers must not use it to
// mean "no warning".
bool Warned(const std::vector<std::string>& warnings, const std::string& part) {
  return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(part) != std::string::npos; });
}

// The one textured material of a scene and its image.
const ZUNOSceneImage* TextureOf(const ZUNOScene& scene) {
  // Meshes whose material gives no image are passed over and the first hit wins; null means no
  // mesh of the scene shows a texture.
  for (const ZUNOSceneMesh& mesh : scene.meshes) {
    const ZUNOSceneImage* image = ZUNOSceneBaseColorImage(scene, mesh.material);
    if (image) return image;
  }
  return nullptr;
}

// Encodes a 2 x 2 picture with every sample at 180, so `channels` is what tells one picture from
// another: 4 pixels take 12 samples with 3 channels and 16 with 4. The result is a complete PNG
// file held in a string, ready for MeshTempFolder::Write or base64.
std::string Png(uint32_t channels) {
  ZUNOSceneImage image;
  image.width = image.height = 2;
  image.channels = channels;
  image.pixels.assign(4 * channels, 180);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ZUNOEncodeTexturePNG(image, bytes, error));
  return std::string(bytes.begin(), bytes.end());
}

// The real glTF samples with a texture: read with their picture, written
// back as GLB, glTF and OBJ, read again with the same PNG file.
TEST(MeshTexture, RealSamplesKeepTheirTextureThroughGlbGltfAndObj) {
  for (const char* fixture : {"Duck.glb", "BoxTextured.glb"}) {
    SCOPED_TRACE(fixture);
    ZUNOScene model;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Read(std::string(ZUNO_REAL_FIXTURES) + "/" + fixture, model, warnings));
    const ZUNOSceneImage* image = TextureOf(model);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, ZUNOImageFormat::PNG);
    EXPECT_GT(image->width, 0u);
    EXPECT_GT(image->channels, 2u);
    EXPECT_TRUE(image->pixels.empty());  // carried as its file; the renderer decodes it
    // Copied as the yardstick for the three round trips below, each of which must return exactly
    // these bytes.
    const std::vector<uint8_t> original = image->encoded;

    MeshTempFolder folder;
    // All three outputs go to one folder under different stems, because the pictures are counted
    // together after the loop.
    for (const char* name : {"back.glb", "text.gltf", "plain.obj"}) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(Write(model, folder.File(name)));
      ZUNOScene back;
      std::vector<std::string> w;
      ASSERT_TRUE(Read(folder.File(name), back, w));
      const ZUNOSceneImage* again = TextureOf(back);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(again->encoded, original);  // the same PNG file, never compressed again
    }
    // Three models were written but only two pictures are expected, since the GLB carries its
    // picture inside itself.
    const std::vector<std::string> files = folder.List();
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.find(".png") != std::string::npos; }),
              2)
        << "one picture beside the glTF and one beside the OBJ";
  }
}

TEST(MeshTexture, ObjMapKdIsReadBesideTheModelAndUncarriablePicturesWarn) {
  MeshTempFolder folder;
  // Two faces over the same three corners, the second in reverse order. Only material A gets a
  // map_Kd, so B shows that an untextured mesh does not hide the texture from TextureOf.
  const std::string obj =
      "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl A\nf 1/1 2/2 3/3\n"
      "o second\nusemtl B\nf 1/1 3/3 2/2\n";
  // One picture case. An empty `pictureName` means no file is written, and an empty `warning`
  // means warnings are not checked for that row.
  struct Row {
    const char* what;
    std::string mapA, picture, pictureName;
    bool textured;
    const char* warning;
  };
  // The damaged PNG keeps 30 bytes: 8 of signature, 8 of chunk length and type and 13 of header
  // data make 29, so the cut falls inside the header's checksum.
  const Row rows[] = {
      {"PNG beside", "map_Kd tex.png", Png(4), "tex.png", true, ""},
      {"absolute path falls back to the name beside", "map_Kd /elsewhere/tex.png", Png(3), "tex.png", true, ""},
      {"path climbing out falls back to the name beside", "map_Kd ../../x/tex.png", Png(3), "tex.png", true, ""},
      {"missing file", "map_Kd gone.png", "", "", false, "gone.png"},
      {"WebP", "map_Kd tex.webp", "RIFF\x10\0\0\0WEBPVP8 ", "tex.webp", false, "WebP"},
      {"damaged PNG", "map_Kd tex.png", Png(3).substr(0, 30), "tex.png", false, "tex.png"},
  };
  // The rows share one folder, so a tex.png written by an early row is still there for later ones.
  // That is why the missing file has a name no row writes, and why the damaged picture must
  // replace tex.png before it is read.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    folder.Write("m.obj", obj);
    folder.Write("m.mtl", "newmtl A\nKd 1 1 1\n" + row.mapA + "\nnewmtl B\nKd 1 0 0\n");
    if (!row.pictureName.empty()) folder.Write(row.pictureName, row.picture);
    ZUNOScene scene;
    std::vector<std::string> warnings;
    // The read has to succeed in every row: a picture that cannot be carried costs a warning, not
    // the model.
    ASSERT_TRUE(Read(folder.File("m.obj"), scene, warnings));
    EXPECT_EQ(TextureOf(scene) != nullptr, row.textured);
    // Skipped for an empty text, which Warned would find in any warning.
    if (*row.warning) {
      EXPECT_TRUE(Warned(warnings, row.warning)) << (warnings.empty() ? "none" : warnings[0]);
    }
    if (row.textured) {
      // Encoding the same picture again gives the same bytes, so comparing with Png(4) tells the
      // one four-channel row from the three-channel ones.
      EXPECT_EQ(TextureOf(scene)->channels, row.picture == Png(4) ? 4u : 3u);
    }
  }
  // map_Kd is relative to its library, which may sit in a folder of its own.
  MeshTempFolder nested;
  // The folder has to exist before the library and the picture are written into it.
  std::filesystem::create_directory(nested.File("mat"));
  // Swaps the first line of the shared OBJ text for one that names the nested library: everything
  // up to and including the first line break is dropped and the rest is kept.
  nested.Write("m.obj", "mtllib mat/m.mtl\n" + obj.substr(obj.find('\n') + 1));
  nested.Write("mat/m.mtl", "newmtl A\nKd 1 1 1\nmap_Kd tex.png\nnewmtl B\nKd 1 0 0\n");
  // No picture lies beside m.obj this time, so the texture can only be found by starting from the
  // library's folder.
  nested.Write("mat/tex.png", Png(3));
  ZUNOScene scene;
  std::vector<std::string> warnings;
  ASSERT_TRUE(Read(nested.File("m.obj"), scene, warnings));
  EXPECT_NE(TextureOf(scene), nullptr);
}

// A quad in a glTF with its buffer and picture beside it and a
// KHR_texture_transform on its texture: the coordinates that arrive are the
// transformed ones with v counted from the bottom, and the sampler's modes
// arrive (mirrored repeat as repeat, with a warning).
TEST(MeshTexture, GltfTextureTransformAndSamplerArrive) {
  MeshTempFolder folder;
  // The four positions differ in x and y, which the check below uses to recognise a vertex. The
  // last texture coordinate is kept off the corners of the unit square.
  const float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const float uvs[8] = {0, 0, 1, 0, 1, 1, 0.25f, 0.75f};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  // The order of the three blocks is fixed by the bufferViews below: 48 bytes of positions at 0,
  // 32 of coordinates at 48 and 12 of indices at 80, 92 in all. A change to an array needs the
  // offsets, lengths and counts in the JSON changed too.
  std::string bin(reinterpret_cast<const char*>(positions), sizeof positions);
  bin.append(reinterpret_cast<const char*>(uvs), sizeof uvs);
  bin.append(reinterpret_cast<const char*>(indices), sizeof indices);
  folder.Write("quad.bin", bin);
  folder.Write("quad.png", Png(3));
  // These repeat the numbers written into the JSON text; the two must be changed together, or the
  // expected coordinates are worked out for another transform.
  const double offset[2] = {0.5, 0.25}, scale[2] = {2, 3}, rotation = 0.3;
  const std::string gltf = R"({"asset":{"version":"2.0"},"extensionsUsed":["KHR_texture_transform"],
    "scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
    "materials":[{"name":"Skin","pbrMetallicRoughness":{"baseColorTexture":{"index":0,
      "extensions":{"KHR_texture_transform":{"offset":[0.5,0.25],"rotation":0.3,"scale":[2,3]}}}}}],
    "textures":[{"source":0,"sampler":0}],"samplers":[{"wrapS":33071,"wrapT":33648}],
    "images":[{"uri":"quad.png"}],
    "buffers":[{"byteLength":92,"uri":"quad.bin"}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
                   {"buffer":0,"byteOffset":80,"byteLength":12}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
                 {"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
                 {"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}]})";
  ZUNOScene scene;
  std::vector<std::string> warnings;
  // The buffer and the picture are already in the folder, which they must be by now: Write returns
  // the path of the glTF and it is read at once.
  ASSERT_TRUE(Read(folder.Write("quad.gltf", gltf), scene, warnings));
  ASSERT_EQ(scene.meshes.size(), 1u);
  const ZUNOSceneMesh& mesh = scene.meshes[0];
  // Checked before the material is used as an index, because a negative number means the mesh has
  // none.
  ASSERT_GE(mesh.material, 0);
  const ZUNOSceneTexture& texture = scene.materials[size_t(mesh.material)].baseColorTexture;
  ASSERT_TRUE(texture.Present());
  EXPECT_EQ(texture.wrapU, ZUNOTextureWrap::Clamp);
  EXPECT_EQ(texture.wrapV, ZUNOTextureWrap::Repeat);
  EXPECT_TRUE(Warned(warnings, "mirrored"));
  ASSERT_EQ(mesh.TriangleCount(), 2u);
  // A reader may reorder or merge vertices, so each of the six corners is traced back to its
  // source by position and not by index.
  for (size_t corner = 0; corner < 6; ++corner) {
    const uint32_t p = mesh.indices[corner];
    // Without texture indices of their own, the coordinates are numbered like the positions.
    const uint32_t t = mesh.texCoordIndices.empty() ? p : mesh.texCoordIndices[corner];
    // Which source vertex this corner is, by its position.
    const float x = mesh.positions[3 * p], y = mesh.positions[3 * p + 1];
    // Exact comparison works because the positions are 0 and 1, which survive as floats unchanged.
    size_t source = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (positions[3 * k] == x && positions[3 * k + 1] == y) source = k;
    }
    // glTF's own rule: scale, then rotate, then offset; then v from the bottom.
    const double su = uvs[2 * source] * scale[0], sv = uvs[2 * source + 1] * scale[1];
    // Vertex 1 with (1, 0) is scaled to (2, 0). Then u = 2 cos 0.3 + 0.5 = 2.4107 and v = -2 sin
    // 0.3 + 0.25 = -0.3410, so the mesh should hold 2.4107 and 1 - v = 1.3410.
    const double u = std::cos(rotation) * su + std::sin(rotation) * sv + offset[0];
    const double v = -std::sin(rotation) * su + std::cos(rotation) * sv + offset[1];
    SCOPED_TRACE("corner " + std::to_string(corner));
    EXPECT_NEAR(mesh.texCoords[2 * t], u, 1e-5);
    EXPECT_NEAR(mesh.texCoords[2 * t + 1], 1.0 - v, 1e-5);
  }
}

// A glTF whose buffer and picture are data URIs: the picture arrives as the
// PNG file the URI held.
TEST(MeshTexture, GltfDataUriPictureArrives) {
  // Packs three bytes at a time into 24 bits and gives them out as four digits of six bits, with
  // '=' for each byte missing at the end. The single byte 'M' (77) gives digits 19 and 16 and so
  // "TQ==".
  auto base64 = [](const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      // Goes through uint8_t first because char may be signed: a byte of 128 or more would
      // otherwise set all the bits above it.
      uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
      if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
      if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
      out += kDigits[(n >> 18) & 63];
      out += kDigits[(n >> 12) & 63];
      out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
      out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
  };
  // Nine floats of positions come first, then six of texture coordinates. The array has 18
  // elements, matching the stated byteLength of 72; the two views read the first 36 + 24 bytes.
  const float data[12 + 6] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
  const std::string bin(reinterpret_cast<const char*>(data), 12 * 4 + 6 * 4);
  const std::string png = Png(4);
  // The primitive has no indices, so its three vertices in order are the triangle.
  const std::string gltf = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"material":0}]}],
    "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
    "textures":[{"source":0}],"images":[{"uri":"data:image/png;base64,)" + base64(png) + R"("}],
    "buffers":[{"byteLength":72,"uri":"data:application/octet-stream;base64,)" + base64(bin) + R"("}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
                 {"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}]})";
  MeshTempFolder folder;
  ZUNOScene scene;
  std::vector<std::string> warnings;
  ASSERT_TRUE(Read(folder.Write("uri.gltf", gltf), scene, warnings));
  const ZUNOSceneImage* image = TextureOf(scene);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->encoded, std::vector<uint8_t>(png.begin(), png.end()));
  EXPECT_EQ(image->channels, 4u);
}

// What the output cannot carry is said: a texture without a picture file,
// a clamped texture in OBJ.
TEST(MeshTexture, WritingSaysWhatATextureLoses) {
  ZUNOScene scene = MeshTwoPartScene();
  // One pair for each position, all the same: the test looks at the warnings, not at where the
  // picture falls.
  for (ZUNOSceneMesh& mesh : scene.meshes) mesh.texCoords.assign(mesh.PositionCount() * 2, 0.5f);
  ZUNOSceneImage raw;
  raw.name = "Raw";  // pixels only, no file
  raw.width = raw.height = 1;
  raw.channels = 3;
  raw.pixels = {1, 2, 3};
  ZUNOSceneImage png;
  png.name = "Edge";
  png.format = ZUNOImageFormat::PNG;
  const std::string bytes = Png(3);
  png.encoded.assign(bytes.begin(), bytes.end());
  scene.images = {raw, png};
  // The image numbers refer to the order in `scene.images`, raw first. Both materials of the
  // two-part scene are used, so one export meets both losses.
  scene.materials[0].baseColorTexture.image = 0;
  scene.materials[1].baseColorTexture.image = 1;
  scene.materials[1].baseColorTexture.wrapU = ZUNOTextureWrap::Clamp;
  MeshTempFolder folder;
  for (const char* name : {"out.glb", "out.obj"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.File(name);
    MeshCapturedFiles files;
    std::string error;
    std::vector<std::string> warnings;
    // The files are only captured in memory; the path serves to choose the format and name the
    // output.
    ASSERT_TRUE(MeshExportScene(scene, *MeshFindWriteFormat(MeshFileExtension(path)), path, files, error, &warnings))
        << error;
    EXPECT_TRUE(Warned(warnings, "texture \"Raw\" is left out"));
    // Compares two truth values, so the GLB must not give the clamp warning just as the OBJ must
    // give it.
    EXPECT_EQ(Warned(warnings, "texture \"Edge\" is clamped"), std::string(name) == "out.obj");
  }
}

}  // namespace
