// Texture pictures: the U3D fixtures' images decode to the pixels their
// README states, hostile pictures fail cleanly, and the renderer draws
// textures with their wrap modes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSha256.h"
#include "U3DCodec.h"
#include "ZUNORenderCamera.h"
#include "ZUNORenderer.h"
#include "ZUNOScene.h"
#include "ZUNOTextureImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(ZUNO_U3D_FIXTURES) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texture of a U3D fixture, decoded.
ZUNOSceneImage FixtureTexture(const std::string& name) {
  const Bytes file = ReadFixture(name);
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(U3DDecodeScene(file.data(), file.size(), scene, warnings, error)) << name << ": " << error;
  ZUNOSceneImage image;
  if (scene.images.size() != 1) {
    ADD_FAILURE() << name << ": " << scene.images.size() << " images";
    return image;
  }
  EXPECT_TRUE(ZUNODecodeTextureImage(scene.images[0].encoded.data(), scene.images[0].encoded.size(), image, error))
      << error;
  return image;
}

Bytes Rgba(const ZUNOSceneImage& image) {
  Bytes out;
  for (size_t i = 0; i + image.channels <= image.pixels.size(); i += image.channels) {
    const uint8_t* p = &image.pixels[i];
    out.insert(out.end(), {p[0], p[1], p[2], uint8_t(image.channels == 4 ? p[3] : 255)});
  }
  return out;
}

TEST(TextureImage, FixtureTexturesDecodeToTheirStatedPixels) {
  if (ReadFixture("cube_texture_png.u3d").empty()) GTEST_SKIP() << "fixtures not found";
  const ZUNOSceneImage png = FixtureTexture("cube_texture_png.u3d");
  EXPECT_EQ(png.width, 8u);
  EXPECT_EQ(png.height, 8u);
  EXPECT_EQ(png.channels, 3u);
  EXPECT_EQ(TestSha256Hex(Rgba(png)), "eb90f7b03fd37badec1f94abb8bd321f5dd3ba955393020eb72e8c28dbf1eaba");
  ASSERT_GE(png.pixels.size(), 3u);
  EXPECT_EQ(Bytes(png.pixels.begin(), png.pixels.begin() + 3), (Bytes{255, 0, 0}));  // top left is pure red

  const ZUNOSceneImage jpeg = FixtureTexture("box_texture_jpeg.u3d");
  ASSERT_EQ(jpeg.width, 16u);
  ASSERT_EQ(jpeg.height, 16u);
  ASSERT_EQ(jpeg.channels, 3u);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = &jpeg.pixels[(size_t(y) * 16 + x) * 3];
      // libjpeg-turbo lands 13 levels from the source at two corners (the
      // reference library's decoder stays within 11).
      EXPECT_NEAR(p[0], 17 * x, 13) << x << "," << y;
      EXPECT_NEAR(p[1], 17 * y, 13) << x << "," << y;
      EXPECT_NEAR(p[2], 128, 13) << x << "," << y;
    }
  }
}

TEST(TextureImage, PngRoundTripKeepsAlphaAndGrey) {
  for (uint32_t channels : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(channels);
    ZUNOSceneImage image;
    image.width = 5;
    image.height = 3;
    image.channels = channels;
    for (size_t i = 0; i < 15 * channels; ++i) image.pixels.push_back(uint8_t(i * 37 % 251));
    Bytes png;
    std::string error;
    ASSERT_TRUE(ZUNOEncodeTexturePNG(image, png, error)) << error;
    ZUNOSceneImage back;
    ASSERT_TRUE(ZUNODecodeTextureImage(png.data(), png.size(), back, error)) << error;
    EXPECT_EQ(back.format, ZUNOImageFormat::PNG);
    EXPECT_EQ(back.channels, channels);
    EXPECT_EQ(back.width, 5u);
    EXPECT_EQ(back.pixels, image.pixels);
    ZUNOSceneImage checked;
    ASSERT_TRUE(ZUNOCheckTextureImage(png.data(), png.size(), checked, error)) << error;
    EXPECT_EQ(checked.channels, channels);
    EXPECT_EQ(checked.height, 3u);
    EXPECT_TRUE(checked.pixels.empty());
  }
}

void PutBigEndian(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A PNG whose header asks for another size, with a correct chunk checksum,
// so that only the size limit can stop it.
Bytes PngClaiming(uint32_t width, uint32_t height) {
  ZUNOSceneImage image;
  image.width = image.height = 2;
  image.channels = 3;
  image.pixels.assign(12, 200);
  Bytes png;
  std::string error;
  EXPECT_TRUE(ZUNOEncodeTexturePNG(image, png, error));
  PutBigEndian(png, 16, width);
  PutBigEndian(png, 20, height);
  PutBigEndian(png, 29, uint32_t(crc32(0, &png[12], 17)));
  return png;
}

TEST(TextureImage, HostilePicturesFailWithAReason) {
  ZUNOSceneImage small;
  small.width = small.height = 4;
  small.channels = 3;
  small.pixels.assign(48, 90);
  Bytes png;
  std::string error;
  ASSERT_TRUE(ZUNOEncodeTexturePNG(small, png, error));
  const Bytes jpegFile = [] {
    const Bytes u3d = ReadFixture("box_texture_jpeg.u3d");
    ZUNOScene scene;
    std::vector<std::string> warnings;
    std::string e;
    U3DDecodeScene(u3d.data(), u3d.size(), scene, warnings, e);
    return scene.images.empty() ? Bytes() : scene.images[0].encoded;
  }();
  struct Row {
    const char* what;
    Bytes bytes;
  };
  std::vector<Row> rows = {
      {"empty", {}},
      {"not a picture", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
      {"PNG cut in its data", Bytes(png.begin(), png.begin() + long(png.size()) - 20)},
      {"PNG of 9000 x 9000", PngClaiming(9000, 9000)},
      {"PNG of 2^31 x 2^31", PngClaiming(0x7FFFFFFF, 0x7FFFFFFF)},
      {"PNG of 8192 x 8192 with 2 x 2 data", PngClaiming(8192, 8192)},
  };
  if (!jpegFile.empty()) {
    rows.push_back({"JPEG cut after its header", Bytes(jpegFile.begin(), jpegFile.begin() + 20)});
    Bytes huge = jpegFile;
    // The frame header's height and width: 65000 each.
    for (size_t i = 2; i + 9 < huge.size(); ++i) {
      if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
        huge[i + 5] = huge[i + 7] = 0xFD;
        huge[i + 6] = huge[i + 8] = 0xE8;
        break;
      }
    }
    rows.push_back({"JPEG of 65000 x 65000", huge});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ZUNOSceneImage image;
    std::string why;
    EXPECT_FALSE(ZUNODecodeTextureImage(row.bytes.data(), row.bytes.size(), image, why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(image.pixels.empty());
    why.clear();
    EXPECT_FALSE(ZUNOCheckTextureImage(row.bytes.data(), row.bytes.size(), image, why));
    EXPECT_FALSE(why.empty());
  }
}

// A white 4 x 4 square in the z = 0 plane, its texture coordinates covering
// the picture once, clamped, shown by one node; the caller adds the image.
ZUNOScene TexturedSquare() {
  ZUNOScene scene;
  ZUNOSceneMesh mesh;
  mesh.positions = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0};
  mesh.indices = {0, 1, 2, 0, 2, 3};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.material = 0;
  scene.meshes = {mesh};
  ZUNOSceneMaterial material;
  for (float& d : material.diffuse) d = 1.0f;
  material.baseColorTexture.image = 0;
  material.baseColorTexture.wrapU = material.baseColorTexture.wrapV = ZUNOTextureWrap::Clamp;
  scene.materials = {material};
  ZUNOSceneNode node;
  node.meshes = {0};
  scene.nodes = {node};
  return scene;
}

// A square in the z = 0 plane under a 2 x 2 texture (red, green over blue,
// white), drawn from the default camera: each quarter shows its texel.
TEST(TextureRender, TexturesAreDrawnWithTheirWrapModes) {
  ZUNOScene scene = TexturedSquare();
  ZUNOSceneImage image;
  image.width = image.height = 2;
  image.channels = 3;
  image.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};  // top row first
  std::string error;
  ASSERT_TRUE(ZUNOEncodeTexturePNG(image, image.encoded, error));
  image.format = ZUNOImageFormat::PNG;
  image.pixels.clear();  // drawn from the PNG bytes, as a U3D scene holds it
  scene.images = {image};

  const float centre[3] = {2, 2, 0};
  const ZUNORenderCamera camera = ZUNORenderDefaultCamera(centre, 3.0f);
  ZUNORenderOptions options;
  options.width = options.height = 200;
  options.supersample = 1;
  ZUNOImage picture;
  ASSERT_TRUE(ZUNORenderScene(scene, camera, options, picture, error)) << error;
  struct Quarter {
    double x, y;
    int channel;  // the one that is strongest there; -1 for white
  };
  // v = 0 is the picture's bottom row (blue, white), v = 1 its top (red, green).
  const Quarter quarters[] = {{1, 1, 2}, {3, 1, -1}, {1, 3, 0}, {3, 3, 1}};
  for (const Quarter& q : quarters) {
    SCOPED_TRACE(std::to_string(q.x) + "," + std::to_string(q.y));
    const double world[3] = {q.x, q.y, 0};
    double px = 0, py = 0;
    ASSERT_TRUE(ZUNORenderProject(camera, options.width, options.height, world, px, py));
    const uint8_t* p = picture.Pixel(int(px), int(py));
    SCOPED_TRACE(std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
    if (q.channel < 0) {
      EXPECT_GT(std::min({p[0], p[1], p[2]}), 60);  // white, lit at a slant: grey
      EXPECT_LT(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 10);
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      if (c != q.channel) {
        EXPECT_LT(p[c] + 60, int(p[q.channel]));
      }
    }
  }

  // Coordinates running to 2: repeated, the square shows the picture twice
  // each way; clamped, everything past 1 takes the edge texels.
  scene.meshes[0].texCoords = {0, 0, 2, 0, 2, 2, 0, 2};
  for (ZUNOTextureWrap wrap : {ZUNOTextureWrap::Repeat, ZUNOTextureWrap::Clamp}) {
    SCOPED_TRACE(wrap == ZUNOTextureWrap::Repeat ? "repeat" : "clamp");
    scene.materials[0].baseColorTexture.wrapU = scene.materials[0].baseColorTexture.wrapV = wrap;
    ASSERT_TRUE(ZUNORenderScene(scene, camera, options, picture, error)) << error;
    // (2.5, 0.5) is u 1.25, v 0.25: repeated, the blue bottom-left texel;
    // clamped, the white bottom-right one.
    const double world[3] = {2.5, 0.5, 0};
    double px = 0, py = 0;
    ASSERT_TRUE(ZUNORenderProject(camera, options.width, options.height, world, px, py));
    const uint8_t* p = picture.Pixel(int(px), int(py));
    if (wrap == ZUNOTextureWrap::Repeat) {
      EXPECT_LT(p[0] + 60, int(p[2]));
    } else {
      EXPECT_LT(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 10);
    }
  }
}

// A picture with transparent texels: those are cut out, so the background
// (white) shows through them; opaque ones are drawn.
TEST(TextureRender, TransparentTexelsAreCutOut) {
  ZUNOScene scene = TexturedSquare();
  ZUNOSceneImage image;
  image.width = 2;
  image.height = 1;
  image.channels = 4;
  image.pixels = {255, 0, 0, 255, 255, 0, 0, 0};  // opaque red, transparent red
  scene.images = {image};
  const float centre[3] = {2, 2, 0};
  const ZUNORenderCamera camera = ZUNORenderDefaultCamera(centre, 3.0f);
  ZUNORenderOptions options;
  options.width = options.height = 200;
  options.supersample = 1;
  ZUNOImage picture;
  std::string error;
  ASSERT_TRUE(ZUNORenderScene(scene, camera, options, picture, error)) << error;
  for (double x : {0.5, 3.5}) {
    SCOPED_TRACE(x);
    const double world[3] = {x, 2, 0};
    double px = 0, py = 0;
    ASSERT_TRUE(ZUNORenderProject(camera, options.width, options.height, world, px, py));
    const uint8_t* p = picture.Pixel(int(px), int(py));
    if (x < 2) {
      EXPECT_LT(p[1] + 60, int(p[0]));  // red
    } else {
      EXPECT_EQ(int(p[0]) + p[1] + p[2], 3 * 255);  // the background
    }
  }
}

}  // namespace
