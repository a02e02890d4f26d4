// The scene encoder: a ZUNOScene as the blocks of a static U3D file, in the
// order the reference writer uses (header; priority 0; node chains; mesh
// resource chains; texture chains; shaders; materials; priority 0x1 and the
// texture images; priority 0x100; base meshes).
#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "U3DBaseMeshBlock.h"
#include "U3DBitWriter.h"
#include "U3DBlockFraming.h"
#include "U3DBlockTypes.h"
#include "U3DCodec.h"
#include "U3DFileHeaderBlock.h"
#include "U3DMeshDeclarationBlock.h"
#include "U3DModifierChainBlock.h"
#include "U3DNodeBlocks.h"
#include "U3DProgressiveEncoder.h"
#include "U3DQuantisation.h"
#include "U3DShaderMaterialBlocks.h"
#include "U3DShadingModifierBlock.h"
#include "U3DTextureBlocks.h"
#include "U3DTextureImages.h"

namespace u3d {

namespace {

constexpr uint32_t kBaseMeshPriority = 0x100;
// The image of a one-image texture goes at this priority, before the meshes.
constexpr uint32_t kTextureImagePriority = 0x1;
constexpr size_t kNoTexture = ~size_t(0);

// Hands out names unique within one name space, never empty.
class NameSpace {
 public:
  std::string Unique(const std::string& wanted, const std::string& fallback) {
    std::string base = wanted.empty() ? fallback : wanted;
    if (base.size() > 0xFF00) {
      // Names are UTF-8: cut before a character, never inside one.
      base.resize(0xFF01);
      do {
        base.pop_back();
      } while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80);
      if (!base.empty() && static_cast<unsigned char>(base.back()) >= 0xC0) base.pop_back();
    }
    std::string name = base;
    for (int k = 2; !used_.insert(name).second; ++k) name = base + "_" + std::to_string(k);
    return name;
  }

 private:
  std::set<std::string> used_;
};

// A texture to write: its declaration and the image file it carries.
struct TexturePlan {
  U3DTextureDeclarationBlock declaration;
  const std::vector<uint8_t>* bytes;
};

std::string ShaderNameFor(const std::string& materialName, bool vertexColors) {
  static const std::string kSuffix = "Material";
  std::string stem = materialName;
  if (stem.size() > kSuffix.size() && stem.compare(stem.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
    stem.resize(stem.size() - kSuffix.size());
  }
  return stem + (vertexColors ? "VertexColorShader" : "Shader");
}

struct MeshPlan {
  uint32_t sceneMesh;
  U3DMeshDeclaration declaration;
  U3DMeshUnderConstruction mesh;
  std::string shaderName;
  // Progressive writing: the blocks that replace the base mesh.
  bool progressive = false;
  std::vector<U3DProgressiveBlockData> progressiveBlocks;
};

class SceneEncoder {
 public:
  SceneEncoder(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<std::string>& warnings)
      : scene_(scene), options_(options), warnings_(warnings) {}

  bool Encode(std::vector<uint8_t>& out, std::string& error);

 private:
  bool PlanMeshes(std::string& error);
  bool BuildMesh(const ZUNOSceneMesh& source, MeshPlan& plan, std::string& error) const;
  // Replaces the plan's base mesh by progressive blocks; a mesh the
  // progressive encoder cannot take stays exact, with a warning.
  void MakeProgressive(MeshPlan& plan);
  std::string ShaderFor(const ZUNOSceneMesh& source);
  // The texture plan of scene image `image` (made on first use), or
  // kNoTexture when the image cannot be carried (a warning says why).
  size_t TextureFor(int32_t image);
  bool WriteTextures(std::vector<uint8_t>& declarations, std::vector<uint8_t>& images, std::string& error);
  bool WriteNodeChains(std::vector<uint8_t>& out, std::string& error);
  bool WriteModelChain(const std::string& name, const std::string& parent, const double* transform,
                       const MeshPlan& mesh, std::vector<uint8_t>& out);
  bool WriteGroupChain(const std::string& name, const std::string& parent, const double* transform,
                       std::vector<uint8_t>& out);
  bool WriteChain(const std::string& name, uint32_t chainType, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks,
                  std::vector<uint8_t>& out);

  const ZUNOScene& scene_;
  const U3DEncodeOptions& options_;
  std::vector<std::string>& warnings_;
  std::vector<MeshPlan> meshes_;
  std::map<uint32_t, size_t> planOfSceneMesh_;
  NameSpace nodeNames_;
  NameSpace resourceNames_;
  NameSpace shaderNames_;
  NameSpace materialNames_;
  std::vector<U3DLitTextureShaderBlock> shaders_;
  std::vector<U3DMaterialBlock> materials_;
  // (material, vertex colours, texture plan) -> shader
  std::map<std::tuple<int32_t, bool, size_t>, std::string> shaderOf_;
  std::map<int32_t, std::string> materialOf_;
  NameSpace textureNames_;
  std::vector<TexturePlan> textures_;
  std::map<int32_t, size_t> textureOf_;  // scene image -> texture plan
};

// Per-corner indices of an attribute: its own when they are per corner,
// otherwise the position indices (then the attribute must be per position).
bool CornerIndices(const ZUNOSceneMesh& source, const std::vector<uint32_t>& own, size_t count, const char* what,
                   std::vector<uint32_t>& out, std::string& error) {
  if (own.size() == source.indices.size()) {
    out = own;
    return true;
  }
  if (own.empty() && count == source.PositionCount()) {
    out = source.indices;
    return true;
  }
  error = "mesh \"" + source.name + "\": its " + what + " are neither per position nor per corner";
  return false;
}

bool SceneEncoder::BuildMesh(const ZUNOSceneMesh& source, MeshPlan& plan, std::string& error) const {
  U3DMeshUnderConstruction& mesh = plan.mesh;
  U3DMeshDeclaration& d = plan.declaration;
  for (float v : source.positions) {
    if (!std::isfinite(v)) {
      error = "mesh \"" + source.name + "\" has a position that is not a finite number";
      return false;
    }
  }
  mesh.positions.assign(source.positions.begin(), source.positions.begin() + source.PositionCount() * 3);
  const size_t corners = source.TriangleCount() * 3;
  mesh.facePositions.assign(source.indices.begin(), source.indices.begin() + corners);
  mesh.faceShading.assign(source.TriangleCount(), 0);
  U3DShadingDescription shading;
  if (!source.normals.empty()) {
    mesh.normals.assign(source.normals.begin(), source.normals.begin() + source.normals.size() / 3 * 3);
    if (!CornerIndices(source, source.normalIndices, source.normals.size() / 3, "normals", mesh.faceNormals, error)) {
      return false;
    }
    mesh.faceNormals.resize(corners);
  } else {
    d.attributes |= kMeshExcludeNormals;
  }
  if (!source.colors.empty()) {
    mesh.diffuse.assign(source.colors.begin(), source.colors.begin() + source.colors.size() / 4 * 4);
    if (!CornerIndices(source, source.colorIndices, source.colors.size() / 4, "colours", mesh.faceDiffuse, error)) {
      return false;
    }
    mesh.faceDiffuse.resize(corners);
    shading.attributes |= kShadingDiffuseColors;
  }
  if (!source.texCoords.empty()) {
    const size_t count = source.texCoords.size() / 2;
    mesh.texCoords.reserve(count * 4);
    for (size_t i = 0; i < count; ++i) {
      mesh.texCoords.insert(mesh.texCoords.end(), {source.texCoords[2 * i], source.texCoords[2 * i + 1], 0.0f, 0.0f});
    }
    if (!CornerIndices(source, source.texCoordIndices, count, "texture coordinates", mesh.faceTexCoords, error)) {
      return false;
    }
    mesh.faceTexCoords.resize(corners);
    shading.textureLayers = 1;
    shading.textureDimensions = {2};
  }
  d.faceCount = static_cast<uint32_t>(source.TriangleCount());
  d.positionCount = static_cast<uint32_t>(mesh.positions.size() / 3);
  d.normalCount = static_cast<uint32_t>(mesh.normals.size() / 3);
  d.diffuseCount = static_cast<uint32_t>(mesh.diffuse.size() / 4);
  d.texCoordCount = static_cast<uint32_t>(mesh.texCoords.size() / 4);
  d.shadings = {shading};
  d.minimumResolution = d.positionCount;
  d.finalMaximumResolution = d.positionCount;
  d.qualities[0] = options_.positionQuality;
  d.qualities[1] = options_.normalQuality;
  d.qualities[2] = options_.texCoordQuality;
  d.inverseQuant[0] = U3DPositionInverseQuant(mesh.positions, options_.positionQuantExponent);
  d.inverseQuant[1] = options_.normalInverseQuant;
  d.inverseQuant[2] = options_.texCoordInverseQuant;
  d.inverseQuant[3] = options_.diffuseInverseQuant;
  d.inverseQuant[4] = options_.specularInverseQuant;
  return true;
}

size_t SceneEncoder::TextureFor(int32_t imageIndex) {
  auto known = textureOf_.find(imageIndex);
  if (known != textureOf_.end()) return known->second;
  size_t& plan = textureOf_[imageIndex];
  plan = kNoTexture;
  const ZUNOSceneImage& image = scene_.images[size_t(imageIndex)];
  const std::string label = "texture \"" + (image.name.empty() ? "#" + std::to_string(imageIndex) : image.name) + "\"";
  // The bytes are carried as they are; their header says what they hold.
  const U3DImageHeader header = U3DSniffImage(image.encoded.data(), image.encoded.size());
  std::string why;
  if (header.format == ZUNOImageFormat::None) {
    why = "it has no PNG or JPEG file to carry";
  } else if (header.format == ZUNOImageFormat::JPEG && header.channels != 1 && header.channels != 3) {
    why = "its JPEG has " + std::to_string(header.channels) + " colour components (1 or 3 are possible)";
  } else if (ZUNOTextureSizeAllowed(header.width, header.height, header.channels, why) &&
             image.encoded.size() > 0xFFFF0000u) {
    why = "its image file is too large for one U3D block";
  }
  if (!why.empty()) {
    warnings_.push_back(label + " is left out: " + why + "; its faces keep their material colour");
    return plan;
  }
  TexturePlan texture;
  U3DTextureDeclarationBlock& d = texture.declaration;
  d.name = textureNames_.Unique(image.name, "Texture" + std::to_string(imageIndex));
  d.width = header.width;
  d.height = header.height;
  d.imageType = U3DTextureImageType(header.channels);
  U3DTextureImageRecord record;
  if (header.format == ZUNOImageFormat::PNG) {
    record.compression = kImagePng;
    record.channels = d.imageType;
  } else {
    record.compression = header.channels == 1 ? kImageJpegGrey : kImageJpegColor;
    record.channels = header.channels == 1 ? kTextureLuminance : kTextureRGB;
  }
  record.byteCount = static_cast<uint32_t>(image.encoded.size());
  d.images = {record};
  texture.bytes = &image.encoded;
  plan = textures_.size();
  textures_.push_back(std::move(texture));
  return plan;
}

std::string SceneEncoder::ShaderFor(const ZUNOSceneMesh& source) {
  const int32_t material =
      source.material >= 0 && size_t(source.material) < scene_.materials.size() ? source.material : -1;
  const bool vertexColors = !source.colors.empty();
  // A texture is drawn through the mesh's coordinates; without them the
  // mesh keeps the material's colour alone.
  size_t texture = kNoTexture;
  const ZUNOSceneTexture* base = material >= 0 ? &scene_.materials[size_t(material)].baseColorTexture : nullptr;
  if (base && base->image >= 0 && size_t(base->image) < scene_.images.size() && !source.texCoords.empty()) {
    texture = TextureFor(base->image);
  }
  auto found = shaderOf_.find({material, vertexColors, texture});
  if (found != shaderOf_.end()) return found->second;

  auto materialName = materialOf_.find(material);
  if (materialName == materialOf_.end()) {
    const ZUNOSceneMaterial defaults;
    const ZUNOSceneMaterial& m = material >= 0 ? scene_.materials[size_t(material)] : defaults;
    U3DMaterialBlock block;
    block.name = materialNames_.Unique(m.name, material >= 0 ? "Material" + std::to_string(material) : "DefaultMaterial");
    for (int k = 0; k < 3; ++k) {
      block.ambient[k] = m.ambient[k];
      block.diffuse[k] = m.diffuse[k];
      block.specular[k] = m.specular[k];
      block.emissive[k] = m.emissive[k];
    }
    block.reflectivity = m.shininess;
    block.opacity = m.opacity;
    materials_.push_back(block);
    materialName = materialOf_.emplace(material, block.name).first;
  }
  U3DLitTextureShaderBlock shader;
  shader.name = shaderNames_.Unique(ShaderNameFor(materialName->second, vertexColors), "Shader");
  if (vertexColors) shader.attributes |= kShaderVertexColors;
  shader.materialName = materialName->second;
  if (texture != kNoTexture) {
    const TexturePlan& plan = textures_[texture];
    U3DTextureLayer layer;
    layer.textureName = plan.declaration.name;
    layer.repeat = static_cast<uint8_t>((base->wrapU == ZUNOTextureWrap::Repeat ? kLayerRepeatU : 0) |
                                        (base->wrapV == ZUNOTextureWrap::Repeat ? kLayerRepeatV : 0));
    shader.channels = 0x1;
    const uint8_t type = plan.declaration.imageType;
    if (type == kTextureRGBA || type == kTextureLuminanceAlpha) shader.alphaChannels = 0x1;
    shader.layers = {layer};
  }
  shaders_.push_back(shader);
  shaderOf_.emplace(std::make_tuple(material, vertexColors, texture), shader.name);
  return shader.name;
}

bool SceneEncoder::PlanMeshes(std::string& error) {
  std::vector<bool> shown(scene_.meshes.size(), false);
  bool anyShown = false;
  for (const ZUNOSceneNode& node : scene_.nodes) {
    for (uint32_t m : node.meshes) {
      if (m < shown.size()) shown[m] = anyShown = true;
    }
  }
  for (uint32_t m = 0; m < scene_.meshes.size(); ++m) {
    const ZUNOSceneMesh& source = scene_.meshes[m];
    // Meshes without faces are left out; so are meshes no node shows when
    // nodes show others (the world box leaves them out too).
    if (source.TriangleCount() == 0 || source.PositionCount() == 0 || (anyShown && !shown[m])) continue;
    MeshPlan plan;
    plan.sceneMesh = m;
    if (!BuildMesh(source, plan, error)) return false;
    plan.declaration.name = resourceNames_.Unique(source.name, "Mesh" + std::to_string(m));
    if (options_.progressivePositionBits != 0) MakeProgressive(plan);
    plan.shaderName = ShaderFor(source);
    planOfSceneMesh_[m] = meshes_.size();
    meshes_.push_back(std::move(plan));
  }
  if (meshes_.empty()) {
    error = "the model has no triangles to write";
    return false;
  }
  return true;
}

void SceneEncoder::MakeProgressive(MeshPlan& plan) {
  U3DProgressiveEncodeOptions progressive;
  progressive.positionBits = options_.progressivePositionBits;
  U3DProgressiveEncoding encoding;
  std::string why;
  if (!U3DEncodeProgressiveMesh(plan.declaration, plan.mesh, progressive, &encoding, why)) {
    // The exact base mesh can still carry it.
    warnings_.push_back("mesh \"" + plan.declaration.name + "\" is written exactly, not compactly: " + why);
    return;
  }
  if (encoding.droppedFaces > 0) {
    warnings_.push_back("mesh \"" + plan.declaration.name + "\": " + std::to_string(encoding.droppedFaces) +
                        " faces with a repeated corner carry no area and are left out");
  }
  plan.declaration = std::move(encoding.declaration);
  plan.progressiveBlocks = std::move(encoding.blocks);
  plan.progressive = true;
  plan.mesh = U3DMeshUnderConstruction();  // no base mesh is written
}

bool SceneEncoder::WriteChain(const std::string& name, uint32_t chainType,
                              const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks,
                              std::vector<uint8_t>& out) {
  std::vector<uint8_t> nested;
  for (const auto& block : blocks) U3DAppendBlock(nested, block.first, block.second);
  std::vector<uint8_t> data;
  if (!U3DWriteModifierChain(name, chainType, static_cast<uint32_t>(blocks.size()), nested, data)) return false;
  U3DAppendBlock(out, kBlockModifierChain, data);
  return true;
}

void CopyTransform(const double* from, float* to) {
  for (int i = 0; i < 16; ++i) to[i] = static_cast<float>(from[i]);
}

bool SceneEncoder::WriteModelChain(const std::string& name, const std::string& parent, const double* transform,
                                   const MeshPlan& mesh, std::vector<uint8_t>& out) {
  U3DNodeBlock node;
  node.type = kBlockModelNode;
  node.name = name;
  node.parents.resize(1);
  node.parents[0].name = parent;
  CopyTransform(transform, node.parents[0].transform);
  node.resourceName = mesh.declaration.name;
  node.visibility = options_.visibility;
  std::vector<uint8_t> nodeData;
  if (!U3DWriteNodeBlock(node, nodeData)) return false;
  U3DShadingModifierBlock shading;
  shading.name = name;
  shading.shaderLists = {{mesh.shaderName}};
  std::vector<uint8_t> shadingData;
  if (!U3DWriteShadingModifier(shading, shadingData)) return false;
  return WriteChain(name, kChainNode, {{kBlockModelNode, nodeData}, {kBlockShadingModifier, shadingData}}, out);
}

bool SceneEncoder::WriteGroupChain(const std::string& name, const std::string& parent, const double* transform,
                                   std::vector<uint8_t>& out) {
  U3DNodeBlock node;
  node.type = kBlockGroupNode;
  node.name = name;
  node.parents.resize(1);
  node.parents[0].name = parent;
  CopyTransform(transform, node.parents[0].transform);
  std::vector<uint8_t> nodeData;
  if (!U3DWriteNodeBlock(node, nodeData)) return false;
  return WriteChain(name, kChainNode, {{kBlockGroupNode, nodeData}}, out);
}

bool SceneEncoder::WriteNodeChains(std::vector<uint8_t>& out, std::string& error) {
  static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool anyShown = false;
  for (const ZUNOSceneNode& node : scene_.nodes) {
    for (uint32_t m : node.meshes) anyShown = anyShown || planOfSceneMesh_.count(m) != 0;
  }
  bool ok = true;
  if (!anyShown) {
    // Meshes under no node: each becomes a model at the top level.
    for (const MeshPlan& mesh : meshes_) {
      const std::string name = nodeNames_.Unique(options_.modelName.empty() ? mesh.declaration.name : options_.modelName,
                                                 "Model");
      ok = ok && WriteModelChain(name, "", kIdentity, mesh, out);
    }
  } else {
    std::vector<std::string> names(scene_.nodes.size());
    for (size_t i = 0; i < scene_.nodes.size(); ++i) {
      names[i] = nodeNames_.Unique(scene_.nodes[i].name,
                                   options_.modelName.empty() ? "Node" + std::to_string(i) : options_.modelName);
    }
    for (size_t i = 0; i < scene_.nodes.size() && ok; ++i) {
      const ZUNOSceneNode& node = scene_.nodes[i];
      // Parents come before their children; anything else is taken as a root.
      const std::string parent =
          node.parent >= 0 && size_t(node.parent) < i ? names[size_t(node.parent)] : std::string();
      std::vector<const MeshPlan*> shows;
      for (uint32_t m : node.meshes) {
        auto plan = planOfSceneMesh_.find(m);
        if (plan != planOfSceneMesh_.end()) shows.push_back(&meshes_[plan->second]);
      }
      if (shows.size() == 1) {
        ok = WriteModelChain(names[i], parent, node.transform, *shows[0], out);
        continue;
      }
      // A node showing several meshes is a group with one model per mesh.
      ok = WriteGroupChain(names[i], parent, node.transform, out);
      for (const MeshPlan* mesh : shows) {
        const std::string name = nodeNames_.Unique(names[i] + "_" + mesh->declaration.name, "Model");
        ok = ok && WriteModelChain(name, names[i], kIdentity, *mesh, out);
      }
    }
  }
  if (!ok) error = "a node, shader or material name is too long for U3D";
  return ok;
}

std::vector<uint8_t> PriorityUpdate(uint32_t priority) {
  U3DBitWriter w;
  w.WriteU32(priority);
  return w.Finish();
}

// Texture chains for the declaration part; the priority update and the
// continuations carrying the images for the part after the materials.
bool SceneEncoder::WriteTextures(std::vector<uint8_t>& declarations, std::vector<uint8_t>& images,
                                 std::string& error) {
  if (textures_.empty()) return true;
  U3DAppendBlock(images, kBlockPriorityUpdate, PriorityUpdate(kTextureImagePriority));
  for (const TexturePlan& texture : textures_) {
    std::vector<uint8_t> data;
    if (!U3DWriteTextureDeclaration(texture.declaration, data) ||
        !WriteChain(texture.declaration.name, kChainTexture, {{kBlockTextureDeclaration, data}}, declarations) ||
        !U3DWriteTextureContinuation(texture.declaration.name, 0, *texture.bytes, data)) {
      error = "texture \"" + texture.declaration.name + "\" cannot be written";
      return false;
    }
    U3DAppendBlock(images, kBlockTextureContinuation, data);
  }
  return true;
}

bool SceneEncoder::Encode(std::vector<uint8_t>& out, std::string& error) {
  if (!PlanMeshes(error)) return false;
  std::vector<uint8_t> body;
  U3DAppendBlock(body, kBlockPriorityUpdate, PriorityUpdate(0));
  if (!WriteNodeChains(body, error)) return false;
  for (const MeshPlan& mesh : meshes_) {
    std::vector<uint8_t> data;
    if (!U3DWriteMeshDeclaration(mesh.declaration, data) ||
        !WriteChain(mesh.declaration.name, kChainModelResource, {{kBlockMeshDeclaration, data}}, body)) {
      error = "mesh \"" + mesh.declaration.name + "\" cannot be declared";
      return false;
    }
  }
  std::vector<uint8_t> textureImages;
  if (!WriteTextures(body, textureImages, error)) return false;
  for (const U3DLitTextureShaderBlock& shader : shaders_) {
    std::vector<uint8_t> data;
    if (!U3DWriteLitTextureShader(shader, data)) {
      error = "shader \"" + shader.name + "\" cannot be written";
      return false;
    }
    U3DAppendBlock(body, kBlockLitTextureShader, data);
  }
  for (const U3DMaterialBlock& material : materials_) {
    std::vector<uint8_t> data;
    if (!U3DWriteMaterial(material, data)) {
      error = "material \"" + material.name + "\" cannot be written";
      return false;
    }
    U3DAppendBlock(body, kBlockMaterial, data);
  }
  body.insert(body.end(), textureImages.begin(), textureImages.end());
  // Base meshes at priority 0x100; progressive block i of every compact mesh
  // at 0x100 * (i + 1), as a priority queue of the reference writer would
  // order them.
  U3DAppendBlock(body, kBlockPriorityUpdate, PriorityUpdate(kBaseMeshPriority));
  for (const MeshPlan& mesh : meshes_) {
    if (mesh.progressive) continue;
    std::vector<uint8_t> data;
    if (!U3DWriteBaseMesh(mesh.declaration, mesh.mesh, options_.zeroWordAfterFaces, data, error)) return false;
    if (data.size() > 0xFFFFFFF0u) {  // a block's size field has 32 bits
      error = "mesh \"" + mesh.declaration.name + "\" is too large for one U3D block";
      return false;
    }
    U3DAppendBlock(body, kBlockBaseMesh, data);
  }
  size_t levels = 0;
  for (const MeshPlan& mesh : meshes_) levels = std::max(levels, mesh.progressiveBlocks.size());
  for (size_t level = 0; level < levels; ++level) {
    if (level > 0) U3DAppendBlock(body, kBlockPriorityUpdate, PriorityUpdate(kBaseMeshPriority * uint32_t(level + 1)));
    for (const MeshPlan& mesh : meshes_) {
      if (level < mesh.progressiveBlocks.size()) {
        U3DAppendBlock(body, kBlockProgressiveMesh, mesh.progressiveBlocks[level].data);
      }
    }
  }
  U3DFileHeader header;
  std::vector<uint8_t> headerBlock;
  U3DAppendBlock(headerBlock, kBlockFileHeader, U3DWriteFileHeader(header));
  header.fileSize = headerBlock.size() + body.size();
  out.clear();
  U3DAppendBlock(out, kBlockFileHeader, U3DWriteFileHeader(header));
  out.insert(out.end(), body.begin(), body.end());
  return true;
}

}  // namespace

}  // namespace u3d

bool U3DEncodeScene(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<uint8_t>& out,
                    std::string& error) {
  std::vector<std::string> warnings;
  return U3DEncodeScene(scene, options, out, warnings, error);
}

bool U3DEncodeScene(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<uint8_t>& out,
                    std::vector<std::string>& warnings, std::string& error) {
  out.clear();
  if (!U3DValidPositionBits(options.progressivePositionBits)) {
    error = "the U3D position bits must be 0 (exact) or 8 to 24, not " +
            std::to_string(options.progressivePositionBits);
    return false;
  }
  try {
    u3d::SceneEncoder encoder(scene, options, warnings);
    if (encoder.Encode(out, error)) return true;
  } catch (const std::bad_alloc&) {
    error = "not enough memory to encode the model as U3D";
  }
  out.clear();
  return false;
}
