// Textures through the mesh plug-in: glTF/GLB and OBJ in, GLB, glTF and OBJ
// out with their pictures, and pictures that cannot be carried.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MeshFileFormats.h"
#include "MeshFileReader.h"
#include "MeshFileWriter.h"
#include "MeshOutputFiles.h"
#include "MeshTestFiles.h"
#include "ZUNOTextureImage.h"

namespace {

const std::string kDuck = std::string(ZUNO_REAL_FIXTURES) + "/Duck.glb";

bool Read(const std::string& path, ZUNOScene& scene, std::vector<std::string>& warnings) {
  std::string error;
  const bool ok = MeshReadFileInProcess(path, MeshSceneFromAssimpOptions(), scene, warnings, error);
  EXPECT_TRUE(ok) << path << ": " << error;
  return ok;
}

bool Write(const ZUNOScene& scene, const std::string& path) {
  MeshCapturedFiles files;
  std::string error;
  const MeshWriteFormat* format = MeshFindWriteFormat(MeshFileExtension(path));
  const bool ok = format && MeshExportScene(scene, *format, path, files, error) && MeshWriteCapturedFiles(files, path, error);
  EXPECT_TRUE(ok) << path << ": " << error;
  return ok;
}

bool Warned(const std::vector<std::string>& warnings, const std::string& part) {
  return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(part) != std::string::npos; });
}

// The one textured material of a scene and its image.
const ZUNOSceneImage* TextureOf(const ZUNOScene& scene) {
  for (const ZUNOSceneMesh& mesh : scene.meshes) {
    const ZUNOSceneImage* image = ZUNOSceneBaseColorImage(scene, mesh.material);
    if (image) return image;
  }
  return nullptr;
}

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

TEST(MeshTexture, DuckKeepsItsTextureThroughGlbGltfAndObj) {
  ZUNOScene duck;
  std::vector<std::string> warnings;
  ASSERT_TRUE(Read(kDuck, duck, warnings));
  const ZUNOSceneImage* image = TextureOf(duck);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->format, ZUNOImageFormat::PNG);
  EXPECT_GT(image->width, 0u);
  EXPECT_EQ(image->pixels.size(), size_t(image->width) * image->height * image->channels);
  const std::vector<uint8_t> original = image->encoded;

  MeshTempFolder folder;
  for (const char* name : {"back.glb", "text.gltf", "plain.obj"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Write(duck, folder.File(name)));
    ZUNOScene back;
    std::vector<std::string> w;
    ASSERT_TRUE(Read(folder.File(name), back, w));
    const ZUNOSceneImage* again = TextureOf(back);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->encoded, original);  // the same PNG file, never compressed again
  }
  const std::vector<std::string> files = folder.List();
  EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.find(".png") != std::string::npos; }),
            2) << "one picture beside the glTF and one beside the OBJ";
}

TEST(MeshTexture, ObjMapKdIsReadBesideTheModelAndUncarriablePicturesWarn) {
  MeshTempFolder folder;
  const std::string obj =
      "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl A\nf 1/1 2/2 3/3\n"
      "o second\nusemtl B\nf 1/1 3/3 2/2\n";
  struct Row {
    const char* what;
    std::string mapA, picture, pictureName;
    bool textured;
    const char* warning;
  };
  const Row rows[] = {
      {"PNG beside", "map_Kd tex.png", Png(4), "tex.png", true, ""},
      {"absolute path falls back to the name beside", "map_Kd /elsewhere/tex.png", Png(3), "tex.png", true, ""},
      {"missing file", "map_Kd gone.png", "", "", false, "gone.png"},
      {"WebP", "map_Kd tex.webp", "RIFF\x10\0\0\0WEBPVP8 ", "tex.webp", false, "WebP"},
      {"damaged PNG", "map_Kd tex.png", Png(3).substr(0, 30), "tex.png", false, "tex.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    folder.Write("m.obj", obj);
    folder.Write("m.mtl", "newmtl A\nKd 1 1 1\n" + row.mapA + "\nnewmtl B\nKd 1 0 0\n");
    if (!row.pictureName.empty()) folder.Write(row.pictureName, row.picture);
    ZUNOScene scene;
    std::vector<std::string> warnings;
    ASSERT_TRUE(Read(folder.File("m.obj"), scene, warnings));
    EXPECT_EQ(TextureOf(scene) != nullptr, row.textured);
    if (*row.warning) {
      EXPECT_TRUE(Warned(warnings, row.warning)) << (warnings.empty() ? "none" : warnings[0]);
    }
    if (row.textured) {
      EXPECT_EQ(TextureOf(scene)->channels, row.picture == Png(4) ? 4u : 3u);
    }
  }
}

}  // namespace
