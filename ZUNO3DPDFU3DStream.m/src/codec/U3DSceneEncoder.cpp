// The scene encoder: a ZUNOScene as the file model of a static U3D file
// (nodes with their shading modifiers, mesh resources, textures, shaders,
// materials), which U3DWriteFileModel then writes.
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
#include "U3DFileModel.h"
#include "U3DProgressiveEncoder.h"
#include "U3DQuantisation.h"
#include "U3DShaderMaterialBlocks.h"
#include "U3DShadingModifierBlock.h"
#include "U3DTextureBlocks.h"
#include "U3DTextureImages.h"
#include "ZUNOSceneSmoothNormals.h"

namespace u3d {

namespace {

// The largest size_t, which cannot be a place in model_.textures. It is also a valid part of the
// key in shaderOf_, where it stands for an untextured shader.
constexpr size_t kNoTexture = ~size_t(0);

// Hands out names unique within one name space, never empty.
class NameSpace {
 public:
  // Returns `wanted`, or `fallback` when that is empty, with a number added if the name is taken.
  // Each call uses up the name it returns.
  std::string Unique(const std::string& wanted, const std::string& fallback) {
    std::string base = wanted.empty() ? fallback : wanted;
    // Cutting to 65,280 bytes leaves 255 below 0xFFFF for the number added further down.
    if (base.size() > 0xFF00) {
      // Names are UTF-8: cut before a character, never inside one.
      base.resize(0xFF01);
      // The first pass removes the one byte kept beyond the limit. Further passes strip trailing
      // continuation bytes (binary 10xxxxxx), and the line after the loop removes the lead byte
      // they belonged to. A character of several bytes that ends exactly at the limit is dropped
      // whole as well.
      do {
        base.pop_back();
      } while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80);
      if (!base.empty() && static_cast<unsigned char>(base.back()) >= 0xC0) base.pop_back();
    }
    std::string name = base;
    // Asking for \"Wall\" three times gives \"Wall\", \"Wall_2\" and \"Wall_3\". Numbers already
    // taken by other names are skipped, because each candidate must itself be new to the set.
    for (int k = 2; !used_.insert(name).second; ++k) name = base + "_" + std::to_string(k);
    return name;
  }

 private:
  std::set<std::string> used_;
};

// Swaps a trailing \"Material\" for the shader ending: \"RedMaterial\" becomes \"RedShader\", or
// \"RedVertexColorShader\" with vertex colours. The name \"Material\" alone is kept, as nothing
// would be left of it, and gives \"MaterialShader\". The result need not be unique; ShaderFor
// takes care of that.
std::string ShaderNameFor(const std::string& materialName, bool vertexColors) {
  static const std::string kSuffix = "Material";
  std::string stem = materialName;
  if (stem.size() > kSuffix.size() && stem.compare(stem.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
    stem.resize(stem.size() - kSuffix.size());
  }
  return stem + (vertexColors ? "VertexColorShader" : "Shader");
}

// Encode first has PlanMeshes fill the model's meshes with the textures, materials and shaders
// they need, then BuildNodes adds the nodes that refer to them by name, and U3DWriteFileModel
// writes the result. Mesh arrays and image files are borrowed from the scene, so the scene must
// stay unchanged until Encode returns. The model and the name sets only grow, so an encoder serves
// one Encode.
class SceneEncoder {
 public:
  SceneEncoder(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<std::string>& warnings)
      : scene_(scene), options_(options), warnings_(warnings) {}

  bool Encode(std::vector<uint8_t>& out, std::string& error);

 private:
  bool PlanMeshes(std::string& error);
  bool BuildMesh(const ZUNOSceneMesh& source, U3DMeshRecord& record, std::string& error) const;
  // Replaces the record's base mesh by progressive blocks; a mesh the
  // progressive encoder cannot take stays exact, with a warning.
  void MakeProgressive(U3DMeshRecord& record);
  std::string ShaderFor(const ZUNOSceneMesh& source);
  // The model's texture (by its place) of scene image `image`, made on
  // first use, or kNoTexture when the image cannot be carried (a warning
  // says why).
  size_t TextureFor(int32_t image);
  void BuildNodes();
  void AddModelNode(const std::string& name, const std::string& parent, const double* transform, size_t mesh);
  void AddGroupNode(const std::string& name, const std::string& parent, const double* transform);

  const ZUNOScene& scene_;
  const U3DEncodeOptions& options_;
  std::vector<std::string>& warnings_;
  U3DFileModel model_;
  // Grows in step with model_.meshes, so one place serves both.
  std::vector<std::string> shaderOfMesh_;       // per model mesh
  std::map<uint32_t, size_t> meshOfSceneMesh_;  // scene mesh -> model mesh
  NameSpace nodeNames_;
  NameSpace resourceNames_;
  NameSpace shaderNames_;
  NameSpace materialNames_;
  // (material, vertex colours, texture) -> shader
  std::map<std::tuple<int32_t, bool, size_t>, std::string> shaderOf_;
  // Keyed by the scene material, with -1 for the default one. Several shaders can share an entry.
  std::map<int32_t, std::string> materialOf_;
  NameSpace textureNames_;
  // Holds kNoTexture for an image already refused.
  std::map<int32_t, size_t> textureOf_;  // scene image -> model texture
};

// Per-corner indices of an attribute: its own when they are per corner,
// otherwise the position indices (then the attribute must be per position).
// Borrowed from the scene.
bool CornerIndices(const ZUNOSceneMesh& source, const std::vector<uint32_t>& own, size_t count, const char* what,
                   const uint32_t*& out, std::string& error) {
  // Two triangles over four positions have six indices. Six entries of its own count as per
  // corner; no entries and exactly four values count as per position, and the position indices
  // serve for both. Other combinations are an error.
  if (own.size() == source.indices.size()) {
    out = own.data();
    return true;
  }
  if (own.empty() && count == source.PositionCount()) {
    out = source.indices.data();
    return true;
  }
  error = "mesh \"" + source.name + "\": its " + what + " are neither per position nor per corner";
  return false;
}

// The record's arrays borrow the scene's: nothing is copied.
bool SceneEncoder::BuildMesh(const ZUNOSceneMesh& source, U3DMeshRecord& record, std::string& error) const {
  U3DMeshArrays& mesh = record.arrays;
  U3DMeshDeclaration& d = record.declaration;
  // Checked before the quantisation factor is worked out below: one infinite or undefined
  // coordinate would spoil the box, its centre and the factor for the entire mesh.
  for (float v : source.positions) {
    if (!std::isfinite(v)) {
      error = "mesh \"" + source.name + "\" has a position that is not a finite number";
      return false;
    }
  }
  mesh.positions = source.positions.data();
  mesh.positionCount = static_cast<uint32_t>(source.PositionCount());
  mesh.faceCount = static_cast<uint32_t>(source.TriangleCount());
  mesh.facePositions = source.indices.data();
  U3DShadingDescription shading;
  if (!source.normals.empty()) {
    mesh.normals = source.normals.data();
    mesh.normalCount = static_cast<uint32_t>(source.normals.size() / 3);
    if (!CornerIndices(source, source.normalIndices, mesh.normalCount, "normals", mesh.faceNormals, error)) {
      return false;
    }
  } else {
    // Tells readers that no normals follow; the normal count then stays as it was initialised.
    d.attributes |= kMeshExcludeNormals;
  }
  if (!source.colors.empty()) {
    mesh.diffuse = source.colors.data();
    mesh.diffuseCount = static_cast<uint32_t>(source.colors.size() / 4);
    if (!CornerIndices(source, source.colorIndices, mesh.diffuseCount, "colours", mesh.faceDiffuse, error)) {
      return false;
    }
    shading.attributes |= kShadingDiffuseColors;
  }
  if (!source.texCoords.empty()) {
    mesh.texCoords = source.texCoords.data();
    mesh.texCoordCount = static_cast<uint32_t>(source.texCoords.size() / 2);
    // The scene stores two floats per coordinate, and the stride lets the array be read in place.
    mesh.texCoordStride = 2;
    if (!CornerIndices(source, source.texCoordIndices, mesh.texCoordCount, "texture coordinates", mesh.faceTexCoords,
                       error)) {
      return false;
    }
    shading.textureLayers = 1;
    shading.textureDimensions = {2};
  }
  d.faceCount = mesh.faceCount;
  d.positionCount = mesh.positionCount;
  d.normalCount = mesh.normalCount;
  d.diffuseCount = mesh.diffuseCount;
  d.texCoordCount = mesh.texCoordCount;
  // A scene mesh has one material, so a single shading with id 0 covers all its faces.
  // AddModelNode gives exactly one shader list to match.
  d.shadings = {shading};
  // Equal minimum and final resolutions say that the base mesh is already complete and nothing
  // refines it. MakeProgressive replaces the declaration when it succeeds.
  d.minimumResolution = d.positionCount;
  d.finalMaximumResolution = d.positionCount;
  d.qualities[0] = options_.positionQuality;
  d.qualities[1] = options_.normalQuality;
  d.qualities[2] = options_.texCoordQuality;
  // The position step follows from the size of each mesh; the other four come from the options and
  // are the same for all.
  d.inverseQuant[0] = U3DPositionInverseQuant(mesh.positions, mesh.positionCount, options_.positionQuantExponent);
  d.inverseQuant[1] = options_.normalInverseQuant;
  d.inverseQuant[2] = options_.texCoordInverseQuant;
  d.inverseQuant[3] = options_.diffuseInverseQuant;
  d.inverseQuant[4] = options_.specularInverseQuant;
  return true;
}

// The caller must pass a valid image number, as it indexes the scene's images directly. Images are
// taken up only when a shader needs them, so unused ones never reach the file.
size_t SceneEncoder::TextureFor(int32_t imageIndex) {
  auto known = textureOf_.find(imageIndex);
  if (known != textureOf_.end()) return known->second;
  // Entered as refused before anything is tried, so every later request for a bad image returns at
  // once without a second warning. The reference writes the real place into the map at the end.
  size_t& plan = textureOf_[imageIndex];
  plan = kNoTexture;
  const ZUNOSceneImage& image = scene_.images[size_t(imageIndex)];
  const std::string label = "texture \"" + (image.name.empty() ? "#" + std::to_string(imageIndex) : image.name) + "\"";
  // The bytes are carried as they are; their header says what they hold.
  const U3DImageHeader header = U3DSniffImage(image.encoded.data(), image.encoded.size());
  std::string why;
  // From here a non-empty `why` means the image is refused, including when ZUNOTextureSizeAllowed
  // sets it.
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
  U3DTextureRecord texture;
  U3DTextureDeclarationBlock& d = texture.declaration;
  d.name = textureNames_.Unique(image.name, "Texture" + std::to_string(imageIndex));
  d.width = header.width;
  d.height = header.height;
  d.imageType = U3DTextureImageType(header.channels);
  U3DTextureImageRecord record;
  // A PNG record takes its channels from the declaration's image type. For JPEG only one or three
  // components get this far, so grey or RGB covers both cases.
  if (header.format == ZUNOImageFormat::PNG) {
    record.compression = kImagePng;
    record.channels = d.imageType;
  } else {
    record.compression = header.channels == 1 ? kImageJpegGrey : kImageJpegColor;
    record.channels = header.channels == 1 ? kTextureLuminance : kTextureRGB;
  }
  record.byteCount = static_cast<uint32_t>(image.encoded.size());
  d.images = {record};
  // A pointer into the scene, not a copy of the file's bytes.
  texture.source = &image.encoded;
  // The place is the count before the record is added; ShaderFor reads the record back from All()
  // with it.
  plan = model_.textures.All().size();
  // Copied because the move on the next line can empty the name inside `texture`.
  const std::string name = d.name;
  model_.textures.Put(name, std::move(texture));
  return plan;
}

// Returns the name of the shader for a mesh's material, vertex colours and texture, adding shader
// and material on first use. A coloured and a plain mesh with the same material get two shaders
// over one material block.
std::string SceneEncoder::ShaderFor(const ZUNOSceneMesh& source) {
  // Every number outside the material list becomes -1, so all such meshes share one default
  // material.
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
  // The texture is settled before the lookup: a mesh whose image was refused has kNoTexture here
  // and shares the shader of untextured meshes with the same material.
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
    model_.materials.Put(block.name, block);
    materialName = materialOf_.emplace(material, block.name).first;
  }
  U3DLitTextureShaderBlock shader;
  shader.name = shaderNames_.Unique(ShaderNameFor(materialName->second, vertexColors), "Shader");
  if (vertexColors) shader.attributes |= kShaderVertexColors;
  shader.materialName = materialName->second;
  // `base` is not null in this branch, since only a material's texture can have set `texture`.
  if (texture != kNoTexture) {
    const U3DTextureRecord& plan = model_.textures.All()[texture];
    U3DTextureLayer layer;
    layer.textureName = plan.declaration.name;
    layer.repeat = static_cast<uint8_t>((base->wrapU == ZUNOTextureWrap::Repeat ? kLayerRepeatU : 0) |
                                        (base->wrapV == ZUNOTextureWrap::Repeat ? kLayerRepeatV : 0));
    shader.channels = 0x1;
    const uint8_t type = plan.declaration.imageType;
    // Image types with an alpha channel must be flagged for the layer.
    if (type == kTextureRGBA || type == kTextureLuminanceAlpha) shader.alphaChannels = 0x1;
    shader.layers = {layer};
  }
  model_.shaders.Put(shader.name, shader);
  shaderOf_.emplace(std::make_tuple(material, vertexColors, texture), shader.name);
  return shader.name;
}

// Turns scene meshes into model meshes and records in meshOfSceneMesh_ which became which.
// BuildNodes and the shader lists depend on those places, so a mesh that is skipped must not leave
// an entry in the map or the lists.
bool SceneEncoder::PlanMeshes(std::string& error) {
  std::vector<bool> shown(scene_.meshes.size(), false);
  bool anyShown = false;
  for (const ZUNOSceneNode& node : scene_.nodes) {
    for (uint32_t m : node.meshes) {
      // Numbers beyond the scene's meshes are ignored; BuildNodes does not find them in its map
      // either.
      if (m < shown.size()) shown[m] = anyShown = true;
    }
  }
  for (uint32_t m = 0; m < scene_.meshes.size(); ++m) {
    const ZUNOSceneMesh& source = scene_.meshes[m];
    // Meshes without faces are left out; so are meshes no node shows when
    // nodes show others (the world box leaves them out too).
    if (source.TriangleCount() == 0 || source.PositionCount() == 0 || (anyShown && !shown[m])) continue;
    U3DMeshRecord record;
    if (!BuildMesh(source, record, error)) return false;
    // Named before MakeProgressive, which hands the declaration on and quotes the name in its
    // warnings.
    record.declaration.name = resourceNames_.Unique(source.name, "Mesh" + std::to_string(m));
    if (options_.progressivePositionBits != 0) MakeProgressive(record);
    shaderOfMesh_.push_back(ShaderFor(source));
    // The places are taken before the push at the end of the loop, so they equal the place the
    // record will get.
    meshOfSceneMesh_[m] = model_.meshes.size();
    model_.meshByName.emplace(record.declaration.name, model_.meshes.size());
    model_.meshes.push_back(std::move(record));
  }
  // An empty scene and one whose meshes all lack faces end here, before nodes are built.
  if (model_.meshes.empty()) {
    error = "the model has no triangles to write";
    return false;
  }
  return true;
}

// On success the record carries the encoder's declaration and blocks and no arrays; on failure it
// is left as BuildMesh made it, and the mesh is written exactly.
void SceneEncoder::MakeProgressive(U3DMeshRecord& plan) {
  U3DProgressiveEncodeOptions progressive;
  progressive.positionBits = options_.progressivePositionBits;
  // Compact meshes are lossy already, and facet normals cost most of a
  // scan's bytes; the poster shades them alike (ZUNOSceneSmoothNormals.h).
  progressive.facetSmoothingDegrees = kZUNOCompactSmoothingDegrees;
  U3DProgressiveEncoding encoding;
  std::string why;
  // The progressive encoder works on a mesh of its own.
  const U3DMeshUnderConstruction copy = U3DCopyArrays(plan.arrays, plan.declaration.MaxTextureLayers());
  if (!U3DEncodeProgressiveMesh(plan.declaration, copy, progressive, &encoding, why)) {
    // The exact base mesh can still carry it.
    warnings_.push_back("mesh \"" + plan.declaration.name + "\" is written exactly, not compactly: " + why);
    // Nothing in the record has been changed up to here, so the exact form is intact.
    return;
  }
  if (encoding.droppedFaces > 0) {
    warnings_.push_back("mesh \"" + plan.declaration.name + "\": " + std::to_string(encoding.droppedFaces) +
                        " faces with a repeated corner carry no area and are left out");
  }
  // Comes after the warnings, which still read the name from the old declaration. Declaration and
  // blocks are replaced together because the counts in one describe the other.
  plan.declaration = std::move(encoding.declaration);
  plan.progressiveBlocks = std::move(encoding.blocks);
  plan.arrays = U3DMeshArrays();  // no base mesh is written
}

// The scene holds transforms in double precision and the file model in single precision; the order
// of the 16 values stays the same.
void CopyTransform(const double* from, float* to) {
  for (int i = 0; i < 16; ++i) to[i] = static_cast<float>(from[i]);
}

// Adds a node showing one model mesh, together with the modifier that gives it its shader. `name`
// must already be unique and `parent` a name handed out earlier, or empty for the top level.
void SceneEncoder::AddModelNode(const std::string& name, const std::string& parent, const double* transform,
                                size_t mesh) {
  U3DNodeBlock node;
  node.type = kBlockModelNode;
  node.name = name;
  node.parents.resize(1);
  node.parents[0].name = parent;
  CopyTransform(transform, node.parents[0].transform);
  node.resourceName = model_.meshes[mesh].declaration.name;
  node.visibility = options_.visibility;
  U3DShadingModifierBlock shading;
  shading.name = name;
  // The outer list is indexed by shading id and the inner one by shader pass: one shading with one
  // pass.
  shading.shaderLists = {{shaderOfMesh_[mesh]}};
  // The modifier bears the node's name and is filed under it, which is how MeshesOf finds a node's
  // own modifier when reading.
  model_.shadingModifiers[{kChainNode, name}] = std::move(shading);
  // Entered before the push, so the size is the place the new node gets.
  model_.nodeByName.emplace(name, model_.nodes.size());
  model_.nodes.push_back(std::move(node));
}

// A node with a transform but no resource and no shading modifier; it only carries its children.
void SceneEncoder::AddGroupNode(const std::string& name, const std::string& parent, const double* transform) {
  U3DNodeBlock node;
  node.type = kBlockGroupNode;
  node.name = name;
  node.parents.resize(1);
  node.parents[0].name = parent;
  CopyTransform(transform, node.parents[0].transform);
  model_.nodeByName.emplace(name, model_.nodes.size());
  model_.nodes.push_back(std::move(node));
}

void SceneEncoder::BuildNodes() {
  static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool anyShown = false;
  for (const ZUNOSceneNode& node : scene_.nodes) {
    // Counts only meshes that PlanMeshes kept. Nodes that show nothing but empty meshes are
    // treated like a scene without nodes, so they do not hide the fallback below.
    for (uint32_t m : node.meshes) anyShown = anyShown || meshOfSceneMesh_.count(m) != 0;
  }
  if (!anyShown) {
    // Meshes under no node: each becomes a model at the top level.
    for (size_t mesh = 0; mesh < model_.meshes.size(); ++mesh) {
      const std::string& meshName = model_.meshes[mesh].declaration.name;
      // With a model name set, several meshes share it and are told apart by number: \"Part\",
      // \"Part_2\" and so on.
      AddModelNode(nodeNames_.Unique(options_.modelName.empty() ? meshName : options_.modelName, "Model"), "",
                   kIdentity, mesh);
    }
    return;
  }
  std::vector<std::string> names(scene_.nodes.size());
  // All scene nodes get their names before any node is added. Children can then refer to their
  // parents, and the extra models made below cannot take a name that belongs to a scene node.
  for (size_t i = 0; i < scene_.nodes.size(); ++i) {
    names[i] = nodeNames_.Unique(scene_.nodes[i].name,
                                 options_.modelName.empty() ? "Node" + std::to_string(i) : options_.modelName);
  }
  for (size_t i = 0; i < scene_.nodes.size(); ++i) {
    const ZUNOSceneNode& node = scene_.nodes[i];
    // Parents come before their children; anything else is taken as a root.
    const std::string parent = node.parent >= 0 && size_t(node.parent) < i ? names[size_t(node.parent)] : std::string();
    std::vector<size_t> shows;
    for (uint32_t m : node.meshes) {
      // Meshes left out by PlanMeshes are not in the map and drop out of the node here.
      auto mesh = meshOfSceneMesh_.find(m);
      if (mesh != meshOfSceneMesh_.end()) shows.push_back(mesh->second);
    }
    // Nodes with no mesh left also go on to become groups, since other nodes may hang under them.
    if (shows.size() == 1) {
      AddModelNode(names[i], parent, node.transform, shows[0]);
      continue;
    }
    // A node showing several meshes is a group with one model per mesh.
    AddGroupNode(names[i], parent, node.transform);
    for (size_t mesh : shows) {
      // \"Car\" showing \"Body\" and \"Wheel\" becomes a group \"Car\" with the models
      // \"Car_Body\" and \"Car_Wheel\". The group already carries the transform, so the models get
      // the identity; giving it to them too would apply it twice.
      AddModelNode(nodeNames_.Unique(names[i] + "_" + model_.meshes[mesh].declaration.name, "Model"), names[i],
                   kIdentity, mesh);
    }
  }
}

bool SceneEncoder::Encode(std::vector<uint8_t>& out, std::string& error) {
  // Meshes come first because the nodes look up their names, shaders and places.
  if (!PlanMeshes(error)) return false;
  BuildNodes();
  return U3DWriteFileModel(model_, options_.zeroWordAfterFaces, out, error);
}

}  // namespace

}  // namespace u3d

// For callers without interest in the warnings, which are collected and dropped.
bool U3DEncodeScene(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<uint8_t>& out,
                    std::string& error) {
  std::vector<std::string> warnings;
  return U3DEncodeScene(scene, options, out, warnings, error);
}

bool U3DEncodeScene(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<uint8_t>& out,
                    std::vector<std::string>& warnings, std::string& error) {
  // Emptied at the start and after a failure, so `out` holds data only when true is returned.
  // Warnings are added to the caller's list, which is not cleared.
  out.clear();
  // Checked before any work, as the same setting applies to every mesh.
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
  // Writing may have stopped partway, so whatever it left in `out` is removed.
  out.clear();
  return false;
}
