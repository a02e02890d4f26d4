#include "MeshTexturesToAssimp.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "MeshFileFormats.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file name from free text: letters, digits, '-' and '_' kept.
std::string SafeName(const std::string& text) {
  std::string name;
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name.push_back(keep ? c : '_');
  }
  return name.empty() ? std::string("texture") : name;
}

bool Carried(const ZUNOSceneImage& image) {
  const std::vector<uint8_t>& b = image.encoded;
  return (image.format == ZUNOImageFormat::PNG && b.size() >= 8 && b[0] == 0x89 && b[1] == 'P') ||
         (image.format == ZUNOImageFormat::JPEG && b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8);
}

aiTexture* Embedded(const ZUNOSceneImage& image, const std::string& name) {
  auto* texture = new aiTexture();
  const size_t size = image.encoded.size();
  texture->mWidth = static_cast<unsigned>(size);
  texture->mHeight = 0;  // compressed: mWidth bytes
  texture->pcData = new aiTexel[(size + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
  std::memcpy(texture->pcData, image.encoded.data(), size);
  std::strcpy(texture->achFormatHint, image.format == ZUNOImageFormat::PNG ? "png" : "jpg");
  texture->mFilename = aiString(name);
  return texture;
}

}  // namespace

void MeshTexturesToAssimp(const ZUNOScene& scene, aiScene& out, bool embed, const std::string& outputPath,
                          MeshCapturedFiles& sideFiles, std::vector<std::string>& warnings) {
  const bool obj = MeshFileExtension(outputPath) == "obj";
  std::set<int32_t> warned;
  std::map<int32_t, std::string> pathOfImage;
  std::vector<aiTexture*> embedded;
  std::set<std::string> fileNames;
  const std::string stem = SafeName(MeshFileStem(outputPath));
  for (size_t m = 0; m < scene.materials.size() && m < out.mNumMaterials; ++m) {
    const ZUNOSceneTexture& texture = scene.materials[m].baseColorTexture;
    if (texture.image < 0 || size_t(texture.image) >= scene.images.size()) continue;
    const ZUNOSceneImage& image = scene.images[size_t(texture.image)];
    const std::string label = "texture \"" + image.name + "\"";
    if (!Carried(image)) {
      if (warned.insert(texture.image).second) {
        warnings.push_back(label + " is left out: it has no PNG or JPEG file to carry");
      }
      continue;
    }
    if (obj && (texture.wrapU == ZUNOTextureWrap::Clamp || texture.wrapV == ZUNOTextureWrap::Clamp) &&
        warned.insert(texture.image).second) {
      warnings.push_back(label + " is clamped at its edges, which OBJ's writer cannot say; it repeats there");
    }
    auto known = pathOfImage.find(texture.image);
    if (known == pathOfImage.end()) {
      std::string path;
      if (embed) {
        path = "*" + std::to_string(embedded.size());
        embedded.push_back(Embedded(image, image.name));
      } else {
        const std::string base = stem + "_" + SafeName(image.name);
        const char* extension = image.format == ZUNOImageFormat::PNG ? ".png" : ".jpg";
        path = base + extension;
        for (int n = 2; !fileNames.insert(path).second; ++n) path = base + "_" + std::to_string(n) + extension;
        sideFiles[FolderOf(outputPath) + path] = image.encoded;
      }
      known = pathOfImage.emplace(texture.image, path).first;
    }
    aiMaterial& material = *out.mMaterials[m];
    const aiString path(known->second);
    const int wrapU = texture.wrapU == ZUNOTextureWrap::Clamp ? aiTextureMapMode_Clamp : aiTextureMapMode_Wrap;
    const int wrapV = texture.wrapV == ZUNOTextureWrap::Clamp ? aiTextureMapMode_Clamp : aiTextureMapMode_Wrap;
    for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
      material.AddProperty(&path, AI_MATKEY_TEXTURE(type, 0));
      material.AddProperty(&wrapU, 1, AI_MATKEY_MAPPINGMODE_U(type, 0));
      material.AddProperty(&wrapV, 1, AI_MATKEY_MAPPINGMODE_V(type, 0));
    }
  }
  if (embedded.empty()) return;
  out.mTextures = new aiTexture*[embedded.size()];
  out.mNumTextures = static_cast<unsigned>(embedded.size());
  for (size_t i = 0; i < embedded.size(); ++i) out.mTextures[i] = embedded[i];
}
