#ifndef ZUNO_U3D_SHADER_MATERIAL_BLOCKS_H
#define ZUNO_U3D_SHADER_MATERIAL_BLOCKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "U3DBitReader.h"

// Lit texture shader and material resource blocks.
namespace u3d {

constexpr uint32_t kShaderLighting = 0x1;
constexpr uint32_t kShaderVertexColors = 0x4;

// Blend functions of a texture layer, as the reference writer numbers them.
constexpr uint8_t kLayerBlendReplace = 0;
constexpr uint8_t kLayerBlendAdd = 1;
constexpr uint8_t kLayerBlendMultiply = 2;
constexpr uint8_t kLayerBlendInterpolate = 3;
constexpr uint8_t kLayerRepeatU = 0x1;
constexpr uint8_t kLayerRepeatV = 0x2;
constexpr uint32_t kMaxShaderLayers = 8;  // channel bits 0 to 7

// One texture layer of a shader; the defaults are what the reference
// converter writes for a texture on the mesh's own coordinates.
struct U3DTextureLayer {
  std::string textureName;
  float intensity = 1.0f;
  uint8_t blendFunction = kLayerBlendMultiply;
  uint8_t blendSource = 1;  // the blend constant
  float blendConstant = 0.5f;
  uint8_t mode = 0;  // the mesh's texture coordinates
  float textureTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float wrapTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint8_t repeat = kLayerRepeatU | kLayerRepeatV;
};

struct U3DLitTextureShaderBlock {
  std::string name;
  uint32_t attributes = kShaderLighting;
  float alphaReference = 0.0f;
  uint32_t alphaFunction = 0x617;  // always
  uint32_t blendFunction = 0x606;  // alpha blend
  uint32_t renderPasses = 1;
  uint32_t channels = 0;  // bit i: texture layer i in use
  uint32_t alphaChannels = 0;
  std::string materialName;
  // One per set bit among the low 8 of `channels`, lowest first.
  std::vector<U3DTextureLayer> layers;
  bool layersDamaged = false;  // read: the layers were cut short and are left out
};

struct U3DMaterialBlock {
  std::string name;
  uint32_t attributes = 0x3F;
  float ambient[3] = {0.75f, 0.75f, 0.75f};  // a name no block defines means these defaults
  float diffuse[3] = {0, 0, 0};
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  float reflectivity = 0.0f;
  float opacity = 1.0f;
};

// Writing: false when the layers do not match the channel bits.
bool U3DWriteLitTextureShader(const U3DLitTextureShaderBlock& shader, std::vector<uint8_t>& data);
// Reading takes the layers of channel bits 0 to 7 (higher bits name none).
bool U3DReadLitTextureShader(U3DBitReader& r, U3DLitTextureShaderBlock& shader, std::string& error);

bool U3DWriteMaterial(const U3DMaterialBlock& material, std::vector<uint8_t>& data);
bool U3DReadMaterial(U3DBitReader& r, U3DMaterialBlock& material, std::string& error);

}  // namespace u3d

#endif
