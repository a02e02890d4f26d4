#include "MeshTexturesFromAssimp.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <cmath>
#include <map>
#include <new>

#include "MeshResourceFile.h"
#include "ZUNOTextureImage.h"

namespace {

// An image file beside the model may be this large (a PNG of the largest
// texture allowed, stored without compression, and some).
constexpr uint64_t kMaxImageFileBytes = kZUNOMaxTextureBytes + (uint64_t(16) << 20);

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path) {
  std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What a picture's format hint or file name says it is, for messages about
// formats that cannot be carried.
std::string KindOf(const std::string& hint, const std::string& path) {
  const std::string h = Lower(hint.empty() ? path.substr(path.find_last_of('.') + 1) : hint);
  if (h == "ktx2" || h == "ktx") return "a KTX2 picture";
  if (h == "webp") return "a WebP picture";
  if (h == "dds") return "a DDS picture";
  return "neither PNG nor JPEG";
}

class TextureReader {
 public:
  TextureReader(const aiScene& in, const std::string& modelPath, const std::vector<std::string>& folders, ZUNOScene& out,
                std::vector<std::string>& warnings)
      : in_(in), modelPath_(modelPath), folders_(folders), out_(out), warnings_(warnings) {}

  void Run() {
    for (unsigned m = 0; m < in_.mNumMaterials && m < out_.materials.size(); ++m) {
      if (in_.mMaterials[m] != nullptr) ReadMaterial(*in_.mMaterials[m], m);
    }
  }

 private:
  void ReadMaterial(const aiMaterial& material, unsigned index);
  int32_t ImageFor(const std::string& path);
  bool ReadEmbedded(const aiTexture& texture, const std::string& label, ZUNOSceneImage& image);
  bool ReadFile(const std::string& path, const std::string& label, ZUNOSceneImage& image);
  bool ReadFrom(const std::string& folder, const std::string& path, std::string& bytes, std::string& error,
                bool& notFound);
  bool Decode(const std::string& label, const std::string& kind, ZUNOSceneImage& image);
  void ApplyTransform(unsigned material, const aiUVTransform& transform);
  void Warn(const std::string& message) { warnings_.push_back(message); }

  const aiScene& in_;
  const std::string& modelPath_;
  const std::vector<std::string>& folders_;
  ZUNOScene& out_;
  std::vector<std::string>& warnings_;
  std::map<std::string, int32_t> imageOfPath_;
};

ZUNOTextureWrap WrapOf(const aiMaterial& material, aiTextureType type, bool u, bool& mirrored) {
  int mode = aiTextureMapMode_Wrap;
  const aiReturn found = u ? material.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), mode)
                           : material.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), mode);
  if (found != aiReturn_SUCCESS) return ZUNOTextureWrap::Repeat;
  if (mode == aiTextureMapMode_Mirror) mirrored = true;
  return mode == aiTextureMapMode_Clamp || mode == aiTextureMapMode_Decal ? ZUNOTextureWrap::Clamp
                                                                         : ZUNOTextureWrap::Repeat;
}

void TextureReader::ReadMaterial(const aiMaterial& material, unsigned index) {
  aiTextureType type = aiTextureType_BASE_COLOR;
  aiString path;
  if (material.GetTexture(type, 0, &path) != aiReturn_SUCCESS) {
    type = aiTextureType_DIFFUSE;
    if (material.GetTexture(type, 0, &path) != aiReturn_SUCCESS) return;
  }
  ZUNOSceneMaterial& target = out_.materials[index];
  const std::string label = "the texture \"" + std::string(path.C_Str()) + "\" of material \"" + target.name + "\"";
  int set = 0;
  if (material.Get(AI_MATKEY_UVWSRC(type, 0), set) == aiReturn_SUCCESS && set != 0) {
    Warn(label + " uses texture coordinate set " + std::to_string(set) +
         "; only set 0 is read, so it is left out and the material keeps its colour");
    return;
  }
  const int32_t image = ImageFor(path.C_Str());
  if (image < 0) return;
  ZUNOSceneTexture& texture = target.baseColorTexture;
  texture.image = image;
  bool mirrored = false;
  texture.wrapU = WrapOf(material, type, true, mirrored);
  texture.wrapV = WrapOf(material, type, false, mirrored);
  if (mirrored) Warn(label + " repeats mirrored, which U3D cannot show; it repeats plainly instead");
  aiUVTransform transform;
  if (material.Get(AI_MATKEY_UVTRANSFORM(type, 0), transform) == aiReturn_SUCCESS) ApplyTransform(index, transform);
}

int32_t TextureReader::ImageFor(const std::string& path) {
  auto known = imageOfPath_.find(path);
  if (known != imageOfPath_.end()) return known->second;
  int32_t& index = imageOfPath_[path];
  index = -1;
  const std::string label = "texture \"" + path + "\"";
  ZUNOSceneImage image;
  const aiTexture* embedded = in_.GetEmbeddedTexture(path.c_str());
  bool ok = false;
  try {
    ok = embedded != nullptr ? ReadEmbedded(*embedded, label, image) : ReadFile(path, label, image);
  } catch (const std::bad_alloc&) {
    Warn(label + " is left out: not enough memory for it");
    ok = false;
  }
  if (!ok) return index;
  if (image.name.empty()) image.name = StemOf(path);
  index = static_cast<int32_t>(out_.images.size());
  out_.images.push_back(std::move(image));
  return index;
}

bool TextureReader::ReadEmbedded(const aiTexture& texture, const std::string& label, ZUNOSceneImage& image) {
  image.name = StemOf(texture.mFilename.C_Str());
  if (texture.pcData == nullptr) {
    Warn(label + " is left out: the file holds no picture for it; the material keeps its colour");
    return false;
  }
  if (texture.mHeight == 0) {
    // A compressed picture of mWidth bytes.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texture.pcData);
    image.encoded.assign(bytes, bytes + texture.mWidth);
    return Decode(label, KindOf(texture.achFormatHint, ""), image);
  }
  // Raw texels, stored as a PNG so that writers carry a file.
  std::string why;
  if (!ZUNOTextureSizeAllowed(texture.mWidth, texture.mHeight, 4, why)) {
    Warn(label + " is left out: " + why + "; the material keeps its colour");
    return false;
  }
  image.width = texture.mWidth;
  image.height = texture.mHeight;
  image.channels = 4;
  image.pixels.resize(size_t(image.width) * image.height * 4);
  for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
    const aiTexel& t = texture.pcData[i];
    uint8_t* p = &image.pixels[i * 4];
    p[0] = t.r;
    p[1] = t.g;
    p[2] = t.b;
    p[3] = t.a;
  }
  std::string error;
  if (!ZUNOEncodeTexturePNG(image, image.encoded, error)) {
    Warn(label + " is left out: " + error + "; the material keeps its colour");
    return false;
  }
  image.format = ZUNOImageFormat::PNG;
  image.pixels.clear();  // the PNG carries them, as for every other picture
  return true;
}

// The file `path` names relative to `folder`; a path that is absolute or
// refused there is looked for under its own name in that folder.
bool TextureReader::ReadFrom(const std::string& folder, const std::string& path, std::string& bytes,
                             std::string& error, bool& notFound) {
  const bool absolute = path[0] == '/' || (path.size() > 2 && path[1] == ':');
  notFound = false;
  if (!absolute) {
    if (MeshReadResource(modelPath_, folder + path, kMaxImageFileBytes, bytes, error)) return true;
    MeshOpenResource(modelPath_, folder + path, error, &notFound);
    if (notFound) return false;  // a missing file stays missing
  }
  if (BaseName(path) == path) return false;
  std::string fallbackError;
  if (MeshReadResource(modelPath_, folder + BaseName(path), kMaxImageFileBytes, bytes, fallbackError)) return true;
  if (error.empty()) error = fallbackError;
  return false;
}

bool TextureReader::ReadFile(const std::string& path, const std::string& label, ZUNOSceneImage& image) {
  if (path.empty()) return false;
  std::string bytes, error;
  bool ok = false;
  for (const std::string& folder : folders_) {
    bool notFound = false;
    std::string why;
    ok = ReadFrom(folder, path, bytes, why, notFound);
    if (ok) break;
    if (error.empty()) error = notFound ? path + " not found" : why;
  }
  if (!ok) {
    Warn(label + " is left out: " + (error.empty() ? "it cannot be read" : error) + "; the material keeps its colour");
    return false;
  }
  image.encoded.assign(bytes.begin(), bytes.end());
  return Decode(label, KindOf("", path), image);
}

bool TextureReader::Decode(const std::string& label, const std::string& kind, ZUNOSceneImage& image) {
  const std::vector<uint8_t>& bytes = image.encoded;
  const bool png = bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P';
  const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8;
  if (!png && !jpeg) {
    Warn(label + " is left out: it is " + (kind == "neither PNG nor JPEG" ? "neither PNG nor JPEG" : kind) +
         ", which cannot be carried; the material keeps its colour");
    return false;
  }
  // Checked row by row, not kept: the picture travels as its file, and
  // whoever draws it decodes it (a texture's pixels may take far more room
  // than its file).
  std::string error;
  if (!ZUNOCheckTextureImage(bytes.data(), bytes.size(), image, error)) {
    Warn(label + " is left out: " + error + "; the material keeps its colour");
    return false;
  }
  return true;
}

// assimp keeps a glTF texture transform in its own terms: rotation negated
// and about the picture's centre, on coordinates whose v already runs from
// the bottom. The coordinates are moved back to glTF's terms, transformed
// as the glTF extension says (scale, then rotate, then offset), and flipped
// again.
void TextureReader::ApplyTransform(unsigned material, const aiUVTransform& t) {
  const double sx = t.mScaling.x, sy = t.mScaling.y;
  const double rotation = -t.mRotation;
  const double c = std::cos(rotation), s = std::sin(rotation);
  const double offsetU = t.mTranslation.x - 0.5 * sx * (-c + s + 1);
  const double offsetV = 0.5 * sy * (s + c - 1) + 1 - sy - t.mTranslation.y;
  if (sx == 1 && sy == 1 && rotation == 0 && std::fabs(offsetU) < 1e-12 && std::fabs(offsetV) < 1e-12) return;
  if (!std::isfinite(sx + sy + c + s + offsetU + offsetV)) return;
  for (ZUNOSceneMesh& mesh : out_.meshes) {
    if (mesh.material != int32_t(material)) continue;
    for (size_t i = 0; i + 1 < mesh.texCoords.size(); i += 2) {
      const double u = mesh.texCoords[i] * sx;
      const double v = (1.0 - mesh.texCoords[i + 1]) * sy;
      const double ru = c * u + s * v + offsetU;
      const double rv = -s * u + c * v + offsetV;
      mesh.texCoords[i] = static_cast<float>(ru);
      mesh.texCoords[i + 1] = static_cast<float>(1.0 - rv);
    }
  }
}

}  // namespace

void MeshTexturesFromAssimp(const aiScene& in, const std::string& modelPath, const std::vector<std::string>& folders,
                            ZUNOScene& out, std::vector<std::string>& warnings) {
  TextureReader(in, modelPath, folders, out, warnings).Run();
}
