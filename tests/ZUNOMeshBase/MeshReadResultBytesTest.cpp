// The bytes a reader process hands back to the host.
#include <gtest/gtest.h>

#include "MeshReadResultBytes.h"
#include "MeshTestFiles.h"

namespace {

// Sends a MeshReadResult through MeshEncodeReadResult and MeshDecodeReadResult and checks what
// comes back. The first test fills the optional parts of the scene (colours, texture coordinates,
// an image, a texture reference), compares them after the round trip, then cuts or lengthens the
// same bytes and expects a refusal. The second damages one index or array at a time and expects
// decoding to refuse bytes that are complete but describe an inconsistent scene. Both start from
// MeshTwoPartScene, so its node and mesh order matters to the numbers used here.
TEST(MeshReadResultBytes, CarriesTheSceneAndRefusesCutBytes) {
  MeshReadResult result;
  result.ok = true;
  result.scene = MeshTwoPartScene();
  result.scene.meshes[0].colors = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
  result.scene.meshes[0].texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  ZUNOSceneImage image;
  image.name = "Checker";
  image.width = 2;
  image.height = 1;
  image.channels = 3;
  // The size has to agree with the fields above: 2 x 1 pixels of 3 channels are 6 bytes.
  image.pixels = {255, 0, 0, 0, 255, 0};
  image.format = ZUNOImageFormat::PNG;
  // Only the start of a PNG signature, so the round trip shows that these bytes are carried as
  // they are, without being a complete image.
  image.encoded = {0x89, 'P', 'N', 'G'};
  result.scene.images = {image};
  result.scene.materials[1].baseColorTexture.image = 0;
  // Only wrapV is changed, so that an exchange of wrapU and wrapV would show in the checks below.
  result.scene.materials[1].baseColorTexture.wrapV = ZUNOTextureWrap::Clamp;
  result.warnings = {"2 point or line primitives were left out"};
  const std::string bytes = MeshEncodeReadResult(result);

  MeshReadResult back;
  ASSERT_TRUE(MeshDecodeReadResult(bytes, back));
  EXPECT_TRUE(back.ok);
  EXPECT_EQ(back.warnings, result.warnings);
  ASSERT_EQ(back.scene.nodes.size(), 3u);
  EXPECT_EQ(back.scene.nodes[2].name, "Right");
  EXPECT_EQ(back.scene.nodes[2].parent, 0);
  EXPECT_DOUBLE_EQ(back.scene.nodes[2].transform[14], 3.0);
  EXPECT_EQ(back.scene.meshes[0].colors, result.scene.meshes[0].colors);
  EXPECT_EQ(back.scene.meshes[1].indices, result.scene.meshes[1].indices);
  EXPECT_FLOAT_EQ(back.scene.materials[1].opacity, 0.5f);
  EXPECT_EQ(back.scene.meshes[0].texCoords, result.scene.meshes[0].texCoords);
  ASSERT_EQ(back.scene.images.size(), 1u);
  EXPECT_EQ(back.scene.images[0].name, "Checker");
  EXPECT_EQ(back.scene.images[0].width, 2u);
  EXPECT_EQ(back.scene.images[0].pixels, image.pixels);
  EXPECT_EQ(back.scene.images[0].format, ZUNOImageFormat::PNG);
  EXPECT_EQ(back.scene.images[0].encoded, image.encoded);
  EXPECT_EQ(back.scene.materials[1].baseColorTexture.image, 0);
  EXPECT_EQ(back.scene.materials[1].baseColorTexture.wrapU, ZUNOTextureWrap::Repeat);
  EXPECT_EQ(back.scene.materials[1].baseColorTexture.wrapV, ZUNOTextureWrap::Clamp);
  EXPECT_FALSE(back.scene.materials[0].baseColorTexture.Present());

  // The cuts leave nothing, a few bytes, half, and all but the last byte; the last one catches a
  // decoder that does not notice a missing end.
  for (size_t cut : {size_t(0), size_t(5), bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(MeshDecodeReadResult(bytes.substr(0, cut), back)) << cut;
  }
  // Bytes left over after a complete result are refused too.
  EXPECT_FALSE(MeshDecodeReadResult(bytes + "x", back));
}

}  // namespace

namespace {

// A reader process that read a hostile file may hand back anything: an index
// outside its array is refused, never handed to the host's code.
TEST(MeshReadResultBytes, RefusesIndicesOutsideTheirArrays) {
  const struct {
    const char* name;
    void (*damage)(ZUNOScene&);
  } cases[] = {
      {"mesh index past the positions", [](ZUNOScene& s) { s.meshes[0].indices[2] = 99; }},
      {"normal index past the normals",
       [](ZUNOScene& s) {
         // One normal makes 0 the only valid index, so the 1 set below is the first value out of
         // range.
         s.meshes[0].normals = {0, 0, 1};
         s.meshes[0].normalIndices.assign(s.meshes[0].indices.size(), 0);
         s.meshes[0].normalIndices[1] = 1;
       }},
      {"per-corner indices of the wrong length",
       [](ZUNOScene& s) {
         s.meshes[0].normals = {0, 0, 1};
         s.meshes[0].normalIndices = {0};
       }},
      {"normals per position, too few", [](ZUNOScene& s) { s.meshes[0].normals = {0, 0, 1}; }},
      {"material that is not there", [](ZUNOScene& s) { s.meshes[1].material = 7; }},
      {"image that is not there", [](ZUNOScene& s) { s.materials[0].baseColorTexture.image = 0; }},
      {"parent after its child", [](ZUNOScene& s) { s.nodes[1].parent = 2; }},
      {"node showing a mesh that is not there", [](ZUNOScene& s) { s.nodes[1].meshes = {5}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshReadResult result;
    result.ok = true;
    result.scene = MeshTwoPartScene();
    c.damage(result.scene);
    MeshReadResult back;
    // Encoding writes the damaged scene without complaint, so the refusal has to come from
    // decoding.
    EXPECT_FALSE(MeshDecodeReadResult(MeshEncodeReadResult(result), back));
  }
}

}  // namespace
