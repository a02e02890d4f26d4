#include "U3DShaderMaterialBlocks.h"

#include "U3DBitWriter.h"

namespace u3d {

namespace {

uint32_t LayerCount(uint32_t channels) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < kMaxShaderLayers; ++i) count += (channels >> i) & 1u;
  return count;
}

void WriteMatrix(U3DBitWriter& w, const float* m) {
  for (int i = 0; i < 16; ++i) w.WriteF32(m[i]);
}
void ReadMatrix(U3DBitReader& r, float* m) {
  for (int i = 0; i < 16; ++i) m[i] = r.ReadF32();
}

}  // namespace

bool U3DWriteLitTextureShader(const U3DLitTextureShaderBlock& shader, std::vector<uint8_t>& data) {
  U3DBitWriter w;
  w.WriteString(shader.name);
  w.WriteU32(shader.attributes);
  w.WriteF32(shader.alphaReference);
  w.WriteU32(shader.alphaFunction);
  w.WriteU32(shader.blendFunction);
  w.WriteU32(shader.renderPasses);
  w.WriteU32(shader.channels);
  w.WriteU32(shader.alphaChannels);
  w.WriteString(shader.materialName);
  for (const U3DTextureLayer& layer : shader.layers) {
    w.WriteString(layer.textureName);
    w.WriteF32(layer.intensity);
    w.WriteU8(layer.blendFunction);
    w.WriteU8(layer.blendSource);
    w.WriteF32(layer.blendConstant);
    w.WriteU8(layer.mode);
    WriteMatrix(w, layer.textureTransform);
    WriteMatrix(w, layer.wrapTransform);
    w.WriteU8(layer.repeat);
  }
  const bool ok = w.Ok() && shader.layers.size() == LayerCount(shader.channels) && shader.channels < (1u << kMaxShaderLayers);
  data = w.Finish();
  return ok;
}

bool U3DReadLitTextureShader(U3DBitReader& r, U3DLitTextureShaderBlock& shader, std::string& error) {
  shader.name = r.ReadString();
  shader.attributes = r.ReadU32();
  shader.alphaReference = r.ReadF32();
  shader.alphaFunction = r.ReadU32();
  shader.blendFunction = r.ReadU32();
  shader.renderPasses = r.ReadU32();
  shader.channels = r.ReadU32();
  shader.alphaChannels = r.ReadU32();
  shader.materialName = r.ReadString();
  if (!r.Ok()) {
    error = "shader \"" + shader.name + "\" is damaged or cut short";
    return false;
  }
  const uint32_t layers = LayerCount(shader.channels);
  for (uint32_t i = 0; i < layers && r.Ok(); ++i) {
    U3DTextureLayer layer;
    layer.textureName = r.ReadString();
    layer.intensity = r.ReadF32();
    layer.blendFunction = r.ReadU8();
    layer.blendSource = r.ReadU8();
    layer.blendConstant = r.ReadF32();
    layer.mode = r.ReadU8();
    ReadMatrix(r, layer.textureTransform);
    ReadMatrix(r, layer.wrapTransform);
    layer.repeat = r.ReadU8();
    if (r.Ok()) shader.layers.push_back(std::move(layer));
  }
  if (!r.Ok()) {
    // The shader itself was read; only its texture layers are cut short.
    shader.layers.clear();
    shader.layersDamaged = true;
  }
  return true;
}

namespace {

void WriteColor(U3DBitWriter& w, const float* c) {
  for (int i = 0; i < 3; ++i) w.WriteF32(c[i]);
}
void ReadColor(U3DBitReader& r, float* c) {
  for (int i = 0; i < 3; ++i) c[i] = r.ReadF32();
}

}  // namespace

bool U3DWriteMaterial(const U3DMaterialBlock& material, std::vector<uint8_t>& data) {
  U3DBitWriter w;
  w.WriteString(material.name);
  w.WriteU32(material.attributes);
  WriteColor(w, material.ambient);
  WriteColor(w, material.diffuse);
  WriteColor(w, material.specular);
  WriteColor(w, material.emissive);
  w.WriteF32(material.reflectivity);
  w.WriteF32(material.opacity);
  const bool ok = w.Ok();
  data = w.Finish();
  return ok;
}

bool U3DReadMaterial(U3DBitReader& r, U3DMaterialBlock& material, std::string& error) {
  material.name = r.ReadString();
  material.attributes = r.ReadU32();
  ReadColor(r, material.ambient);
  ReadColor(r, material.diffuse);
  ReadColor(r, material.specular);
  ReadColor(r, material.emissive);
  material.reflectivity = r.ReadF32();
  material.opacity = r.ReadF32();
  if (!r.Ok()) {
    error = "material \"" + material.name + "\" is damaged or cut short";
    return false;
  }
  return true;
}

}  // namespace u3d
