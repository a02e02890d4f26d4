#ifndef ZUNO_FUZZ_U3D_PROGRESSIVE_FUZZ_INPUT_H
#define ZUNO_FUZZ_U3D_PROGRESSIVE_FUZZ_INPUT_H

// Input layout of the progressive block fuzzer: one byte choosing a mesh
// declaration, then blocks, each a little-endian U16 byte count and the
// block's data (name, chain index, start, end, updates).

#include <cstdint>
#include <vector>

#include "U3DMeshDeclaration.h"

namespace u3dfuzz {

constexpr uint8_t kDeclarationKinds = 4;

// Kind 0: normals, one plain shading. 1: no normals. 2: diffuse and
// specular colours and one texture layer. 3: two shadings, one with
// colours, one with two texture layers.
inline u3d::U3DMeshDeclaration FuzzDeclaration(uint8_t kind) {
  u3d::U3DMeshDeclaration d;
  d.name = "M";
  d.faceCount = 1u << 16;
  d.positionCount = d.finalMaximumResolution = 1u << 15;
  d.normalCount = 1u << 16;
  d.diffuseCount = d.specularCount = d.texCoordCount = 1u << 15;
  for (float& q : d.inverseQuant) q = 1.0f / 1024;
  kind %= kDeclarationKinds;
  if (kind == 1) d.attributes = u3d::kMeshExcludeNormals;
  d.shadings.resize(kind == 3 ? 2 : 1);
  if (kind == 2) {
    d.shadings[0].attributes = u3d::kShadingDiffuseColors | u3d::kShadingSpecularColors;
    d.shadings[0].textureLayers = 1;
  }
  if (kind == 3) {
    d.shadings[0].attributes = u3d::kShadingDiffuseColors;
    d.shadings[1].textureLayers = 2;
  }
  for (auto& s : d.shadings) s.textureDimensions.assign(s.textureLayers, 2);
  return d;
}

// Appends one block to a fuzz input.
inline void AppendFuzzBlock(std::vector<uint8_t>* input, const std::vector<uint8_t>& block) {
  const size_t size = block.size() > 0xFFFF ? 0xFFFF : block.size();
  input->push_back(static_cast<uint8_t>(size));
  input->push_back(static_cast<uint8_t>(size >> 8));
  input->insert(input->end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
}

}  // namespace u3dfuzz

#endif
