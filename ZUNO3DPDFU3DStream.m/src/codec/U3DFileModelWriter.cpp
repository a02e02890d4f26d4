// Writing a file model: its blocks in the order the reference writer uses
// (header; priority 0; node chains; mesh resource chains; texture chains;
// shaders; materials; priority 0x1 and the texture images; priority 0x100;
// base meshes; the progressive blocks of compact meshes by level).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "U3DBaseMeshBlock.h"
#include "U3DBitWriter.h"
#include "U3DBlockFraming.h"
#include "U3DBlockTypes.h"
#include "U3DFileModel.h"
#include "U3DMeshDeclarationBlock.h"
#include "U3DModifierChainBlock.h"
#include "U3DTextureBlocks.h"

namespace u3d {

namespace {

constexpr uint32_t kBaseMeshPriority = 0x100;
// The images of one-image textures go at this priority, before the meshes.
constexpr uint32_t kTextureImagePriority = 0x1;

using Blocks = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

std::vector<uint8_t> PriorityUpdate(uint32_t priority) {
  U3DBitWriter w;
  w.WriteU32(priority);
  return w.Finish();
}

bool WriteChain(const std::string& name, uint32_t chainType, const Blocks& blocks, std::vector<uint8_t>& out) {
  std::vector<uint8_t> nested;
  for (const auto& block : blocks) U3DAppendBlock(nested, block.first, block.second);
  std::vector<uint8_t> data;
  if (!U3DWriteModifierChain(name, chainType, static_cast<uint32_t>(blocks.size()), nested, data)) return false;
  U3DAppendBlock(out, kBlockModifierChain, data);
  return true;
}

// Each node in a chain of its own, with the shading modifier of its name.
bool WriteNodeChains(const U3DFileModel& model, std::vector<uint8_t>& out) {
  for (const U3DNodeBlock& node : model.nodes) {
    Blocks blocks(1);
    blocks[0].first = node.type;
    if (!U3DWriteNodeBlock(node, blocks[0].second)) return false;
    auto shading = model.shadingModifiers.find({kChainNode, node.name});
    if (shading != model.shadingModifiers.end()) {
      blocks.emplace_back(kBlockShadingModifier, std::vector<uint8_t>());
      if (!U3DWriteShadingModifier(shading->second, blocks.back().second)) return false;
    }
    if (!WriteChain(node.name, kChainNode, blocks, out)) return false;
  }
  return true;
}

bool WriteResources(const U3DFileModel& model, std::vector<uint8_t>& out, std::string& error) {
  for (const U3DMeshRecord& mesh : model.meshes) {
    std::vector<uint8_t> data;
    if (!U3DWriteMeshDeclaration(mesh.declaration, data) ||
        !WriteChain(mesh.declaration.name, kChainModelResource, {{kBlockMeshDeclaration, data}}, out)) {
      error = "mesh \"" + mesh.declaration.name + "\" cannot be declared";
      return false;
    }
  }
  for (const U3DTextureRecord& texture : model.textures.All()) {
    std::vector<uint8_t> data;
    if (!U3DWriteTextureDeclaration(texture.declaration, data) ||
        !WriteChain(texture.declaration.name, kChainTexture, {{kBlockTextureDeclaration, data}}, out)) {
      error = "texture \"" + texture.declaration.name + "\" cannot be written";
      return false;
    }
  }
  for (const U3DLitTextureShaderBlock& shader : model.shaders.All()) {
    std::vector<uint8_t> data;
    if (!U3DWriteLitTextureShader(shader, data)) {
      error = "shader \"" + shader.name + "\" cannot be written";
      return false;
    }
    U3DAppendBlock(out, kBlockLitTextureShader, data);
  }
  for (const U3DMaterialBlock& material : model.materials.All()) {
    std::vector<uint8_t> data;
    if (!U3DWriteMaterial(material, data)) {
      error = "material \"" + material.name + "\" cannot be written";
      return false;
    }
    U3DAppendBlock(out, kBlockMaterial, data);
  }
  return true;
}

bool WriteTextureImages(const U3DFileModel& model, std::vector<uint8_t>& out, std::string& error) {
  if (model.textures.Empty()) return true;
  U3DAppendBlock(out, kBlockPriorityUpdate, PriorityUpdate(kTextureImagePriority));
  for (const U3DTextureRecord& texture : model.textures.All()) {
    static const std::vector<uint8_t> kNone;
    std::vector<uint8_t> data;
    const std::vector<uint8_t>& image = texture.source ? *texture.source : texture.images.empty() ? kNone : texture.images[0];
    if (!U3DWriteTextureContinuation(texture.declaration.name, 0, image, data)) {
      error = "texture \"" + texture.declaration.name + "\" cannot be written";
      return false;
    }
    U3DAppendBlock(out, kBlockTextureContinuation, data);
  }
  return true;
}

// Base meshes at priority 0x100; progressive block i of every compact mesh
// at 0x100 * (i + 1), as a priority queue of the reference writer would
// order them.
bool WriteGeometry(const U3DFileModel& model, bool zeroWordAfterFaces, std::vector<uint8_t>& out,
                   std::string& error) {
  U3DAppendBlock(out, kBlockPriorityUpdate, PriorityUpdate(kBaseMeshPriority));
  for (const U3DMeshRecord& mesh : model.meshes) {
    if (!mesh.progressiveBlocks.empty()) continue;
    std::vector<uint8_t> data;
    if (!U3DWriteBaseMesh(mesh.declaration, mesh.arrays, zeroWordAfterFaces, data, error)) return false;
    if (data.size() > 0xFFFFFFF0u) {  // a block's size field has 32 bits
      error = "mesh \"" + mesh.declaration.name + "\" is too large for one U3D block";
      return false;
    }
    U3DAppendBlock(out, kBlockBaseMesh, data);
  }
  size_t levels = 0;
  for (const U3DMeshRecord& mesh : model.meshes) levels = std::max(levels, mesh.progressiveBlocks.size());
  for (size_t level = 0; level < levels; ++level) {
    if (level > 0) U3DAppendBlock(out, kBlockPriorityUpdate, PriorityUpdate(kBaseMeshPriority * uint32_t(level + 1)));
    for (const U3DMeshRecord& mesh : model.meshes) {
      if (level < mesh.progressiveBlocks.size()) {
        U3DAppendBlock(out, kBlockProgressiveMesh, mesh.progressiveBlocks[level].data);
      }
    }
  }
  return true;
}

}  // namespace

bool U3DWriteFileModel(const U3DFileModel& model, bool zeroWordAfterFaces, std::vector<uint8_t>& out,
                       std::string& error) {
  // The blocks go straight into `out` after the file header, whose length
  // does not depend on the file size it holds; the size is filled in last.
  out.clear();
  U3DFileHeader header = model.header;
  U3DAppendBlock(out, kBlockFileHeader, U3DWriteFileHeader(header));
  const size_t headerSize = out.size();
  U3DAppendBlock(out, kBlockPriorityUpdate, PriorityUpdate(0));
  if (!WriteNodeChains(model, out)) {
    out.clear();
    error = "a node, shader or material name is too long for U3D";
    return false;
  }
  if (!WriteResources(model, out, error) || !WriteTextureImages(model, out, error) ||
      !WriteGeometry(model, zeroWordAfterFaces, out, error)) {
    out.clear();
    return false;
  }
  header.fileSize = out.size();
  std::vector<uint8_t> headerBlock;
  U3DAppendBlock(headerBlock, kBlockFileHeader, U3DWriteFileHeader(header));
  std::copy(headerBlock.begin(), headerBlock.begin() + static_cast<std::ptrdiff_t>(headerSize), out.begin());
  return true;
}

}  // namespace u3d
