// Textures through the U3D codec: the reference converter's textured files
// decoded, the textured cube of the format note written byte for byte, and
// damaged texture blocks that cost the texture but never the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TestSha256.h"
#include "U3DBlockFraming.h"
#include "U3DCodec.h"
#include "U3DTestScenes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The 4x4 RGB PNG of the format note's textured cube.
const Bytes kCubePng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09, 0x29, 0x00, 0x00, 0x00, 0x1A, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC6, 0xFF, 0x91, 0x59, 0x20, 0x1A, 0xC1, 0xFA,
    0x0F, 0x62, 0x32, 0xC0, 0xE5, 0x01, 0x0A, 0x46, 0x13, 0xED, 0x9C, 0x0B, 0xCE, 0x8D, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

ZUNOScene TexturedReferenceCube() {
  ZUNOScene scene = MakeReferenceCube();
  ZUNOSceneMesh& mesh = scene.meshes[0];
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.texCoordIndices = {0, 2, 1, 0, 3, 2, 0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3,
                          0, 1, 2, 0, 2, 3, 1, 0, 3, 1, 3, 2, 1, 0, 3, 1, 3, 2};
  ZUNOSceneMaterial& material = scene.materials[0];
  for (int k = 0; k < 3; ++k) {
    material.ambient[k] = 0.25f;
    material.diffuse[k] = 1.0f;
    material.specular[k] = 0.2f;
  }
  material.shininess = 0.2f;
  ZUNOSceneImage image;
  image.name = "CubeTexture";
  image.width = image.height = 4;
  image.channels = 3;
  image.format = ZUNOImageFormat::PNG;
  image.encoded = kCubePng;
  scene.images = {image};
  material.baseColorTexture.image = 0;
  return scene;
}

Bytes Encode(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<std::string>* warnings = nullptr) {
  Bytes out;
  std::vector<std::string> w;
  std::string error;
  EXPECT_TRUE(U3DEncodeScene(scene, options, out, w, error)) << error;
  if (warnings) *warnings = w;
  return out;
}

bool Decode(const Bytes& bytes, ZUNOScene& scene, std::vector<std::string>& warnings) {
  std::string error;
  const bool ok = U3DDecodeScene(bytes.data(), bytes.size(), scene, warnings, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

bool HasWarning(const std::vector<std::string>& warnings, const std::string& part) {
  return std::any_of(warnings.begin(), warnings.end(),
                     [&](const std::string& w) { return w.find(part) != std::string::npos; });
}

std::vector<uint32_t> BlockTypes(const Bytes& file) {
  std::vector<uint32_t> types;
  u3d::U3DBlockCursor cursor(file.data(), file.size());
  u3d::U3DBlockView block;
  std::string error;
  while (cursor.Next(block, error)) types.push_back(block.type);
  return types;
}

// Every triangle as the sorted text of its corners (position and texture
// coordinate, rounded), all triangles sorted.
std::vector<std::string> CornerSet(const ZUNOSceneMesh& mesh) {
  std::vector<std::string> triangles;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    std::vector<std::string> corners;
    for (size_t c = 0; c < 3; ++c) {
      const size_t corner = 3 * t + c;
      const uint32_t p = mesh.indices[corner];
      const uint32_t q = mesh.texCoordIndices.empty() ? p : mesh.texCoordIndices[corner];
      char text[96];
      std::snprintf(text, sizeof text, "%.3f %.3f %.3f : %.3f %.3f", mesh.positions[3 * p], mesh.positions[3 * p + 1],
                    mesh.positions[3 * p + 2], q < mesh.texCoords.size() / 2 ? mesh.texCoords[2 * q] : -9.0f,
                    q < mesh.texCoords.size() / 2 ? mesh.texCoords[2 * q + 1] : -9.0f);
      corners.push_back(text);
    }
    std::sort(corners.begin(), corners.end());
    triangles.push_back(corners[0] + " | " + corners[1] + " | " + corners[2]);
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

TEST(U3DTextureEncoderTest, TexturedCubeIsWrittenByteForByte) {
  const Bytes file = Encode(TexturedReferenceCube(), U3DEncodeOptions());
  EXPECT_EQ(file.size(), 1276u);
  EXPECT_EQ(TestSha256Hex(file), "4a85150a716069b6964c3dc057cd5a00de6dd6f8a06067614b4a4eca5803618e");
  // Header, priority 0, node chain, mesh chain, texture chain, shader,
  // material, priority 1, texture image, priority 0x100, base mesh.
  const std::vector<uint32_t> order = {0x00443355, 0xFFFFFF15, 0xFFFFFF14, 0xFFFFFF14, 0xFFFFFF14, 0xFFFFFF53,
                                       0xFFFFFF54, 0xFFFFFF15, 0xFFFFFF5C, 0xFFFFFF15, 0xFFFFFF3B};
  EXPECT_EQ(BlockTypes(file), order);
}

TEST(U3DTextureEncoderTest, OurTexturedCubeReadsBackWithTheSameImageAndCoordinates) {
  const ZUNOScene source = TexturedReferenceCube();
  for (uint32_t bits : {0u, 20u}) {
    SCOPED_TRACE(bits == 0 ? "exact" : "compact");
    U3DEncodeOptions options;
    options.progressivePositionBits = bits;
    ZUNOScene back;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Decode(Encode(source, options), back, warnings));
    ASSERT_EQ(back.images.size(), 1u);
    EXPECT_EQ(back.images[0].encoded, kCubePng);
    EXPECT_EQ(back.images[0].format, ZUNOImageFormat::PNG);
    EXPECT_EQ(back.images[0].width, 4u);
    EXPECT_EQ(back.images[0].channels, 3u);
    ASSERT_EQ(back.meshes.size(), 1u);
    const ZUNOSceneMesh& mesh = back.meshes[0];
    const ZUNOSceneTexture& texture = back.materials[size_t(mesh.material)].baseColorTexture;
    EXPECT_EQ(texture.image, 0);
    EXPECT_EQ(texture.wrapU, ZUNOTextureWrap::Repeat);
    // Each corner keeps its coordinate, whatever order of faces and corners
    // the writer chose.
    EXPECT_EQ(CornerSet(mesh), CornerSet(source.meshes[0]));
  }
}

TEST(U3DTextureEncoderTest, ClampAlphaAndUncarriableImages) {
  ZUNOScene scene = TexturedReferenceCube();
  scene.materials[0].baseColorTexture.wrapV = ZUNOTextureWrap::Clamp;
  ZUNOScene back;
  std::vector<std::string> warnings;
  ASSERT_TRUE(Decode(Encode(scene, U3DEncodeOptions()), back, warnings));
  const ZUNOSceneTexture& texture = back.materials[size_t(back.meshes[0].material)].baseColorTexture;
  EXPECT_EQ(texture.wrapU, ZUNOTextureWrap::Repeat);
  EXPECT_EQ(texture.wrapV, ZUNOTextureWrap::Clamp);

  // Bytes that are no picture: the model is written, untextured, and says so.
  scene.images[0].encoded = {1, 2, 3, 4};
  std::vector<std::string> encodeWarnings;
  const Bytes file = Encode(scene, U3DEncodeOptions(), &encodeWarnings);
  EXPECT_TRUE(HasWarning(encodeWarnings, "texture \"CubeTexture\" is left out")) << encodeWarnings.size();
  const std::vector<uint32_t> types = BlockTypes(file);
  EXPECT_EQ(std::count(types.begin(), types.end(), 0xFFFFFF5Cu), 0);
  back = ZUNOScene();
  ASSERT_TRUE(Decode(file, back, warnings));
  EXPECT_TRUE(back.images.empty());
  EXPECT_FALSE(back.materials[size_t(back.meshes[0].material)].baseColorTexture.Present());
}

TEST(U3DTextureDecoderTest, ReferenceConverterFilesDecodeTheirTextures) {
  {
    const Bytes file = ReadBytes(U3DFixturePath("cube_texture_png.u3d"));
    if (file.empty()) GTEST_SKIP() << "fixture not found";
    ZUNOScene scene;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Decode(file, scene, warnings));
    ASSERT_EQ(scene.images.size(), 1u);
    const ZUNOSceneImage& image = scene.images[0];
    EXPECT_EQ(image.name, "CubeTexture");
    EXPECT_EQ(image.width, 8u);
    EXPECT_EQ(image.height, 8u);
    EXPECT_EQ(image.channels, 3u);
    EXPECT_EQ(image.format, ZUNOImageFormat::PNG);
    EXPECT_TRUE(image.pixels.empty());  // the codec carries the file, it does not decode it
    ASSERT_EQ(scene.meshes.size(), 1u);
    const ZUNOSceneMesh& mesh = scene.meshes[0];
    EXPECT_EQ(mesh.TriangleCount(), 12u);
    EXPECT_EQ(scene.materials[size_t(mesh.material)].name, "CubeMaterial");
    EXPECT_EQ(scene.materials[size_t(mesh.material)].baseColorTexture.image, 0);
    EXPECT_EQ(mesh.texCoords, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(mesh.texCoordIndices.size(), 36u);
    for (const std::string& w : warnings) ADD_FAILURE() << "unexpected warning: " << w;
  }
  {
    const Bytes file = ReadBytes(U3DFixturePath("box_texture_jpeg.u3d"));
    ZUNOScene scene;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Decode(file, scene, warnings));
    ASSERT_EQ(scene.images.size(), 1u);
    EXPECT_EQ(scene.images[0].name, "Gradient");
    EXPECT_EQ(scene.images[0].format, ZUNOImageFormat::JPEG);
    EXPECT_EQ(scene.images[0].width, 16u);
    EXPECT_EQ(scene.images[0].channels, 3u);
    ASSERT_EQ(scene.meshes.size(), 2u);
    size_t textured = 0, plain = 0;
    for (const ZUNOSceneMesh& mesh : scene.meshes) {
      const ZUNOSceneMaterial& material = scene.materials[size_t(mesh.material)];
      if (material.baseColorTexture.Present()) {
        textured += mesh.TriangleCount();
        EXPECT_EQ(material.name, "WhiteMaterial");
        EXPECT_EQ(mesh.texCoordIndices.size(), mesh.indices.size());
      } else {
        plain += mesh.TriangleCount();
        EXPECT_EQ(material.name, "RedMaterial");
        EXPECT_FLOAT_EQ(material.diffuse[0], 0.9f);
      }
    }
    EXPECT_EQ(textured, 8u);
    EXPECT_EQ(plain, 4u);
  }
}

// Decoded and written again with the reference converter's settings, its
// textured cube comes out the same, block for block. (Its two-material box
// cannot: the scene holds one material per mesh, so it is written as two.)
TEST(U3DTextureDecoderTest, ReferenceConverterTexturedCubeReencodesByteForByte) {
  for (const char* name : {"cube_texture_png.u3d"}) {
    SCOPED_TRACE(name);
    const Bytes original = ReadBytes(U3DFixturePath(name));
    if (original.empty()) GTEST_SKIP() << "fixture not found";
    ZUNOScene scene;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Decode(original, scene, warnings));
    const Bytes again = Encode(scene, ReferenceConverterOptions());
    EXPECT_EQ(BlockTypes(again), BlockTypes(original));
    EXPECT_EQ(again, original);
  }
}

// The texture blocks of our cube, changed one way at a time: the texture is
// lost with a warning naming it, the cube is still read.
TEST(U3DTextureDecoderTest, DamagedTexturesCostTheTextureOnly) {
  const Bytes good = Encode(TexturedReferenceCube(), U3DEncodeOptions());
  // Offsets in the file of the format note (7.1).
  constexpr size_t kDeclaration = 444, kContinuation = 816;
  struct Row {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    const char* warning;
    const char* named;  // the texture the warning names
  };
  const Row rows[] = {
      {"image count 0", kDeclaration + 12 + 2 + 11 + 9, {0, 0, 0, 0}, "declares 0 images", "CubeTexture"},
      {"image count 5", kDeclaration + 12 + 2 + 11 + 9, {5, 0, 0, 0}, "declares 5 images", "CubeTexture"},
      {"external image", kDeclaration + 12 + 2 + 11 + 15, {1, 0, 0, 0, 0, 0}, "external files", "CubeTexture"},
      {"huge declared size is no danger", kDeclaration + 12 + 2 + 11, {0xFF, 0xFF, 0xFF, 0xFF}, "declared", "CubeTexture"},
      {"not a PNG", kContinuation + 12 + 2 + 11 + 4, {0, 0, 0, 0}, "neither PNG nor JPEG", "CubeTexture"},
      {"PNG of 9000 pixels a side", kContinuation + 12 + 2 + 11 + 4 + 16, {0, 0, 0x23, 0x28, 0, 0, 0x23, 0x28},
       "more than 8192 x 8192", "CubeTexture"},
      {"image index 3", kContinuation + 12 + 2 + 11, {3, 0, 0, 0}, "does not list", "CubeTexture"},
      {"continuation for another texture", kContinuation + 12 + 2, {'X'}, "names no texture", "XubeTexture"},
      {"shader names another texture", 492 + 12 + 2 + 10 + 4 * 7 + 2 + 12 + 2, {'X'}, "no block declares it", "XubeTexture"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes file = good;
    ASSERT_LE(row.offset + row.bytes.size(), file.size());
    std::copy(row.bytes.begin(), row.bytes.end(), file.begin() + long(row.offset));
    ZUNOScene scene;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Decode(file, scene, warnings));
    EXPECT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].TriangleCount(), 12u);
    EXPECT_TRUE(HasWarning(warnings, row.warning)) << (warnings.empty() ? "no warning" : warnings[0]);
    EXPECT_TRUE(HasWarning(warnings, std::string("\"") + row.named + "\"")) << "the warning names the texture";
    EXPECT_EQ(scene.images.empty(), std::string(row.what) != "huge declared size is no danger");
  }
}

}  // namespace
