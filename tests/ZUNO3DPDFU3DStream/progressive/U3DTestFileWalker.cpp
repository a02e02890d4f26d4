#include "U3DTestFileWalker.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "U3DBitReader.h"
#include "U3DBitWriter.h"
#include "U3DContexts.h"
#include "U3DProgressiveDecoder.h"

namespace u3dtest {
namespace {

using u3d::U3DBitReader;

constexpr uint32_t kModifierChain = 0xFFFFFF14;
constexpr uint32_t kDeclaration = 0xFFFFFF31;
constexpr uint32_t kBaseMesh = 0xFFFFFF3B;
constexpr uint32_t kProgressive = 0xFFFFFF3C;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
size_t Pad4(size_t n) { return (n + 3) & ~size_t{3}; }

class Walker {
 public:
  Walker(std::vector<DecodedMesh>* meshes, std::string* error) : meshes_(meshes), error_(error) {}

  bool Blocks(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 12 <= size) {
      const uint32_t type = Le32(data + at);
      const uint32_t dataSize = Le32(data + at + 4);
      const uint32_t metaSize = Le32(data + at + 8);
      const size_t total = 12 + Pad4(dataSize) + Pad4(metaSize);
      if (size - at < 12 + static_cast<size_t>(dataSize)) return Fail("block runs past the end");
      if (!Block(type, data + at + 12, dataSize)) return false;
      at += total;
    }
    return true;
  }

 private:
  bool Fail(const std::string& text) {
    *error_ = text;
    return false;
  }

  DecodedMesh* Find(const std::string& name) {
    for (DecodedMesh& m : *meshes_) {
      if (m.declaration.name == name) return &m;
    }
    return nullptr;
  }

  bool Block(uint32_t type, const uint8_t* data, size_t size) {
    if (type == kModifierChain) return Chain(data, size);
    if (type == kDeclaration) return Declaration(data, size);
    if (type == kBaseMesh) return BaseMesh(data, size);
    if (type == kProgressive) return Progressive(data, size);
    return true;
  }

  bool Chain(const uint8_t* data, size_t size) {
    U3DBitReader r(data, size);
    const std::string name = r.ReadString();
    r.ReadU32();
    const uint32_t attributes = r.ReadU32();
    size_t at = 2 + name.size() + 8;
    if (attributes & 1) at += 16;
    if (attributes & 2) at += 24;
    at = Pad4(at) + 4;
    if (!r.Ok() || at > size) return Fail("bad chain");
    return Blocks(data + at, size - at);
  }

  bool Declaration(const uint8_t* data, size_t size) {
    U3DBitReader r(data, size);
    DecodedMesh m;
    u3d::U3DMeshDeclaration& d = m.declaration;
    d.name = r.ReadString();
    r.ReadU32();
    d.attributes = r.ReadU32();
    d.faceCount = r.ReadU32();
    d.positionCount = r.ReadU32();
    d.normalCount = r.ReadU32();
    d.diffuseCount = r.ReadU32();
    d.specularCount = r.ReadU32();
    d.texCoordCount = r.ReadU32();
    const uint32_t shadings = r.ReadU32();
    if (shadings > 64) return Fail("too many shadings");
    for (uint32_t i = 0; i < shadings && r.Ok(); ++i) {
      u3d::U3DShadingDescription s;
      s.attributes = r.ReadU32();
      s.textureLayers = r.ReadU32();
      if (s.textureLayers > 8) return Fail("too many layers");
      for (uint32_t l = 0; l < s.textureLayers; ++l) s.textureDimensions.push_back(r.ReadU32());
      s.originalId = r.ReadU32();
      d.shadings.push_back(s);
    }
    d.minimumResolution = r.ReadU32();
    d.finalMaximumResolution = r.ReadU32();
    for (uint32_t& q : d.qualities) q = r.ReadU32();
    for (float& q : d.inverseQuant) q = r.ReadF32();
    d.normalCrease = r.ReadF32();
    d.normalUpdate = r.ReadF32();
    d.normalTolerance = r.ReadF32();
    if (!r.Ok()) return Fail("bad declaration");
    meshes_->push_back(std::move(m));
    return true;
  }

  bool BaseMesh(const uint8_t* data, size_t size) {
    U3DBitReader r(data, size);
    DecodedMesh* m = Find(r.ReadString());
    if (!m) return Fail("base mesh without declaration");
    const u3d::U3DMeshDeclaration& d = m->declaration;
    u3d::U3DMeshUnderConstruction& mesh = m->mesh;
    r.ReadU32();
    const uint32_t faces = r.ReadU32(), positions = r.ReadU32(), normals = r.ReadU32(),
                   diffuse = r.ReadU32(), specular = r.ReadU32(), tex = r.ReadU32();
    const uint64_t floats = 3ull * positions + 3ull * normals + 4ull * (diffuse + specular + tex);
    if (!r.Ok() || floats * 4 > r.BytesLeft() || faces > d.faceCount) return Fail("bad base mesh");
    auto readFloats = [&](std::vector<float>& out, uint64_t n) {
      for (uint64_t i = 0; i < n; ++i) out.push_back(r.ReadF32());
    };
    readFloats(mesh.positions, 3ull * positions);
    readFloats(mesh.normals, 3ull * normals);
    readFloats(mesh.diffuse, 4ull * diffuse);
    readFloats(mesh.specular, 4ull * specular);
    readFloats(mesh.texCoords, 4ull * tex);
    const uint32_t layers = d.MaxTextureLayers();
    for (uint32_t f = 0; f < faces && r.Ok(); ++f) {
      const uint32_t shading = r.ReadCompressedU32(u3d::kShadingIdContext);
      if (shading >= d.shadings.size()) return Fail("bad shading");
      const u3d::U3DShadingDescription& s = d.shadings[shading];
      mesh.faceShading.push_back(shading);
      uint32_t corner[3][12] = {};
      for (int c = 0; c < 3; ++c) {
        corner[c][0] = r.ReadCompressedU32(u3d::IndexContext(positions));
        if (!d.NormalsExcluded()) corner[c][1] = r.ReadCompressedU32(u3d::IndexContext(normals));
        if (s.attributes & 1) corner[c][2] = r.ReadCompressedU32(u3d::IndexContext(diffuse));
        if (s.attributes & 2) corner[c][3] = r.ReadCompressedU32(u3d::IndexContext(specular));
        for (uint32_t l = 0; l < s.textureLayers; ++l)
          corner[c][4 + l] = r.ReadCompressedU32(u3d::IndexContext(tex));
      }
      for (int c = 0; c < 3; ++c) mesh.facePositions.push_back(corner[c][0]);
      if (!d.NormalsExcluded())
        for (int c = 0; c < 3; ++c) mesh.faceNormals.push_back(corner[c][1]);
      if (d.AnyShadingHas(1))
        for (int c = 0; c < 3; ++c) mesh.faceDiffuse.push_back(corner[c][2]);
      if (d.AnyShadingHas(2))
        for (int c = 0; c < 3; ++c) mesh.faceSpecular.push_back(corner[c][3]);
      for (uint32_t l = 0; l < layers; ++l)
        for (int c = 0; c < 3; ++c) mesh.faceTexCoords.push_back(corner[c][4 + l]);
    }
    if (!r.Ok()) return Fail("bad base mesh faces");
    mesh.hasBaseMesh = true;
    return true;
  }

  bool Progressive(const uint8_t* data, size_t size) {
    U3DBitReader r(data, size);
    DecodedMesh* m = Find(r.ReadString());
    if (!m) return Fail("progressive block without declaration");
    std::string error;
    if (!u3d::U3DDecodeProgressiveContinuation(m->declaration, m->mesh, r, error)) return Fail(error);
    ++m->progressiveBlocks;
    return true;
  }

  std::vector<DecodedMesh>* meshes_;
  std::string* error_;
};

}  // namespace

bool DecodeMeshes(const std::vector<uint8_t>& file, std::vector<DecodedMesh>* meshes,
                  std::string* error) {
  Walker walker(meshes, error);
  return walker.Blocks(file.data(), file.size());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendBlock(std::vector<uint8_t>* file, uint32_t type, const std::vector<uint8_t>& data) {
  auto put32 = [file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file->push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(type);
  put32(static_cast<uint32_t>(data.size()));
  put32(0);
  file->insert(file->end(), data.begin(), data.end());
  while (file->size() % 4) file->push_back(0);
}

std::vector<uint8_t> DeclarationData(const u3d::U3DMeshDeclaration& d) {
  u3d::U3DBitWriter w;
  w.WriteString(d.name);
  w.WriteU32(0);
  w.WriteU32(d.attributes);
  for (uint32_t v : {d.faceCount, d.positionCount, d.normalCount, d.diffuseCount, d.specularCount,
                     d.texCoordCount, static_cast<uint32_t>(d.shadings.size())})
    w.WriteU32(v);
  for (const u3d::U3DShadingDescription& s : d.shadings) {
    w.WriteU32(s.attributes);
    w.WriteU32(s.textureLayers);
    for (uint32_t l = 0; l < s.textureLayers; ++l)
      w.WriteU32(l < s.textureDimensions.size() ? s.textureDimensions[l] : 2);
    w.WriteU32(s.originalId);
  }
  w.WriteU32(d.minimumResolution);
  w.WriteU32(d.finalMaximumResolution);
  for (uint32_t q : d.qualities) w.WriteU32(q);
  for (float q : d.inverseQuant) w.WriteF32(q);
  w.WriteF32(d.normalCrease);
  w.WriteF32(d.normalUpdate);
  w.WriteF32(d.normalTolerance);
  w.WriteU32(0);
  return w.Finish();
}

std::string TriangleText(const std::vector<DecodedMesh>& meshes) {
  std::string text;
  char line[512];
  for (const DecodedMesh& m : meshes) {
    const u3d::U3DMeshUnderConstruction& mesh = m.mesh;
    for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
      const float* p[3];
      for (int c = 0; c < 3; ++c) p[c] = &mesh.positions[3 * static_cast<size_t>(mesh.facePositions[3 * f + c])];
      std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", p[0][0],
                    p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2]);
      text += line;
    }
  }
  return text;
}

}  // namespace u3dtest
