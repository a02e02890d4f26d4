#include "U3DBaseMeshBlock.h"

#include <algorithm>

#include "U3DBitWriter.h"
#include "U3DContexts.h"

namespace u3d {

namespace {

// The per-corner index streams a face of `shading` carries, in file order.
struct CornerLayout {
  bool normals;
  bool diffuse;
  bool specular;
  uint32_t layers;
};

CornerLayout LayoutOf(const U3DMeshDeclaration& d, const U3DShadingDescription& shading) {
  return {!d.NormalsExcluded(), (shading.attributes & kShadingDiffuseColors) != 0,
          (shading.attributes & kShadingSpecularColors) != 0, shading.textureLayers};
}

struct Counts {
  uint32_t faces, positions, normals, diffuse, specular, texCoords;
};

// The most indices a corner can write, from the arrays the mesh has.
uint64_t CornerValues(const Counts& n, uint32_t maxLayers) {
  return 1 + (n.normals > 0) + (n.diffuse > 0) + (n.specular > 0) + (n.texCoords > 0 ? uint64_t(maxLayers) : 0);
}

// Least number of whole bits a face's position indices take in a static
// context of `positions` values; 0 when a face can cost nothing.
uint64_t MinimumBitsPerFace(uint32_t positions) {
  if (positions >= kUncompressedLimit - kStaticBase) return 96;
  uint64_t bits = 0;
  while ((2u << bits) <= positions) ++bits;
  return 3 * bits;
}

}  // namespace

U3DMeshArrays U3DArraysOf(const U3DMeshUnderConstruction& mesh) {
  auto data = [](const std::vector<uint32_t>& v) { return v.empty() ? nullptr : v.data(); };
  U3DMeshArrays a;
  a.positions = mesh.positions.data();
  a.positionCount = static_cast<uint32_t>(mesh.positions.size() / 3);
  a.normals = mesh.normals.data();
  a.normalCount = static_cast<uint32_t>(mesh.normals.size() / 3);
  a.diffuse = mesh.diffuse.data();
  a.diffuseCount = static_cast<uint32_t>(mesh.diffuse.size() / 4);
  a.specular = mesh.specular.data();
  a.specularCount = static_cast<uint32_t>(mesh.specular.size() / 4);
  a.texCoords = mesh.texCoords.data();
  a.texCoordCount = static_cast<uint32_t>(mesh.texCoords.size() / 4);
  a.faceCount = mesh.FaceCount();
  a.faceShading = data(mesh.faceShading);
  a.facePositions = data(mesh.facePositions);
  a.faceNormals = data(mesh.faceNormals);
  a.faceDiffuse = data(mesh.faceDiffuse);
  a.faceSpecular = data(mesh.faceSpecular);
  a.faceTexCoords = data(mesh.faceTexCoords);
  return a;
}

U3DMeshUnderConstruction U3DCopyArrays(const U3DMeshArrays& a, uint32_t maxTextureLayers) {
  U3DMeshUnderConstruction m;
  const size_t corners = size_t(a.faceCount) * 3;
  auto floats = [](const float* from, size_t count) {
    return from ? std::vector<float>(from, from + count) : std::vector<float>();
  };
  auto indices = [](const uint32_t* from, size_t count) {
    return from ? std::vector<uint32_t>(from, from + count) : std::vector<uint32_t>();
  };
  m.positions = floats(a.positions, size_t(a.positionCount) * 3);
  m.normals = floats(a.normals, size_t(a.normalCount) * 3);
  m.diffuse = floats(a.diffuse, size_t(a.diffuseCount) * 4);
  m.specular = floats(a.specular, size_t(a.specularCount) * 4);
  m.texCoords.reserve(size_t(a.texCoordCount) * 4);
  for (size_t i = 0; a.texCoords && i < a.texCoordCount; ++i) {
    const float* t = a.texCoords + i * a.texCoordStride;
    m.texCoords.insert(m.texCoords.end(), {t[0], t[1], a.texCoordStride == 4 ? t[2] : 0.0f,
                                           a.texCoordStride == 4 ? t[3] : 0.0f});
  }
  m.faceShading = a.faceShading ? indices(a.faceShading, a.faceCount) : std::vector<uint32_t>(a.faceCount, 0);
  m.facePositions = indices(a.facePositions, corners);
  m.faceNormals = indices(a.faceNormals, corners);
  m.faceDiffuse = indices(a.faceDiffuse, corners);
  m.faceSpecular = indices(a.faceSpecular, corners);
  m.faceTexCoords = indices(a.faceTexCoords, corners * maxTextureLayers);
  return m;
}

bool U3DWriteBaseMesh(const U3DMeshDeclaration& d, const U3DMeshArrays& mesh, bool zeroWordAfterFaces,
                      std::vector<uint8_t>& data, std::string& error) {
  const Counts n = {mesh.faceCount,   mesh.positionCount, mesh.normalCount,
                    mesh.diffuseCount, mesh.specularCount, mesh.texCoordCount};
  const uint32_t maxLayers = d.MaxTextureLayers();
  U3DBitWriter w;
  // About four bytes a value (arrays and indices alike): the bytes grow
  // into room taken once instead of being copied at every doubling.
  const uint64_t values = 8 + 3 * uint64_t(n.positions) + 3 * uint64_t(n.normals) + 4 * uint64_t(n.diffuse) +
                          4 * uint64_t(n.specular) + 4 * uint64_t(n.texCoords) +
                          uint64_t(n.faces) * (1 + 3 * CornerValues(n, maxLayers));
  w.Reserve(static_cast<size_t>(std::min<uint64_t>(4 * values + d.name.size(), uint64_t(1) << 32)));
  w.WriteString(d.name);
  w.WriteU32(0);  // chain index
  w.WriteU32(n.faces);
  w.WriteU32(n.positions);
  w.WriteU32(n.normals);
  w.WriteU32(n.diffuse);
  w.WriteU32(n.specular);
  w.WriteU32(n.texCoords);
  w.WriteF32Array(mesh.positions, size_t(n.positions) * 3);
  w.WriteF32Array(mesh.normals, size_t(n.normals) * 3);
  w.WriteF32Array(mesh.diffuse, size_t(n.diffuse) * 4);
  w.WriteF32Array(mesh.specular, size_t(n.specular) * 4);
  for (size_t i = 0; i < n.texCoords; ++i) {
    const float* t = mesh.texCoords + i * mesh.texCoordStride;
    w.WriteF32(t[0]);
    w.WriteF32(t[1]);
    w.WriteF32(mesh.texCoordStride == 4 ? t[2] : 0.0f);
    w.WriteF32(mesh.texCoordStride == 4 ? t[3] : 0.0f);
  }

  const uint32_t positionContext = IndexContext(n.positions);
  const uint32_t normalContext = IndexContext(n.normals);
  const uint32_t diffuseContext = IndexContext(n.diffuse);
  const uint32_t specularContext = IndexContext(n.specular);
  const uint32_t texContext = IndexContext(n.texCoords);
  auto index = [&](uint32_t context, uint32_t count, uint32_t value, const char* what) {
    if (value >= count) {
      error = std::string("mesh \"") + d.name + "\": a " + what + " index lies outside its array";
      return false;
    }
    w.WriteCompressedU32(context, value);
    return true;
  };
  for (uint32_t f = 0; f < n.faces; ++f) {
    const uint32_t shadingId = mesh.faceShading ? mesh.faceShading[f] : 0;
    if (shadingId >= d.shadings.size()) {
      error = "mesh \"" + d.name + "\": a face's shading id lies outside the shading list";
      return false;
    }
    w.WriteCompressedU32(kShadingIdContext, shadingId);
    const CornerLayout layout = LayoutOf(d, d.shadings[shadingId]);
    for (uint32_t c = 0; c < 3; ++c) {
      const size_t corner = size_t(f) * 3 + c;
      if (!index(positionContext, n.positions, mesh.facePositions[corner], "position")) return false;
      if (layout.normals && !index(normalContext, n.normals, mesh.faceNormals[corner], "normal")) return false;
      if (layout.diffuse && !index(diffuseContext, n.diffuse, mesh.faceDiffuse[corner], "colour")) return false;
      if (layout.specular && !index(specularContext, n.specular, mesh.faceSpecular[corner], "specular colour")) {
        return false;
      }
      for (uint32_t l = 0; l < layout.layers; ++l) {
        const size_t at = size_t(f) * 3 * maxLayers + 3 * l + c;
        if (!index(texContext, n.texCoords, mesh.faceTexCoords[at], "texture coordinate")) return false;
      }
    }
  }
  if (zeroWordAfterFaces) w.WriteU32(0);
  if (!w.Ok()) {
    error = "mesh \"" + d.name + "\" cannot be written (a name is too long)";
    return false;
  }
  data = w.Finish();
  return true;
}

namespace {

// The block's counts and attribute arrays, up to its faces: every count
// checked against the declaration and the bytes left, and the faces against
// the least their position indices take. `positionsOnly` leaves the other
// arrays unread (they are still checked to fit).
bool ReadCountsAndArrays(U3DBitReader& r, const U3DMeshDeclaration& d, const std::string& what, bool positionsOnly,
                         U3DMeshUnderConstruction& mesh, Counts& n, std::string& error) {
  r.ReadU32();  // chain index
  n.faces = r.ReadU32();
  n.positions = r.ReadU32();
  n.normals = r.ReadU32();
  n.diffuse = r.ReadU32();
  n.specular = r.ReadU32();
  n.texCoords = r.ReadU32();
  if (!r.Ok()) {
    error = what + " is cut short";
    return false;
  }
  if (n.faces > d.faceCount || n.positions > d.positionCount || n.diffuse > d.diffuseCount ||
      n.specular > d.specularCount || n.texCoords > d.texCoordCount) {
    error = what + " holds more than its declaration allows";
    return false;
  }
  const uint64_t arrayBytes = 12ull * n.positions + 12ull * n.normals + 16ull * n.diffuse + 16ull * n.specular +
                              16ull * n.texCoords;
  if (arrayBytes > r.BytesLeft()) {
    error = what + " is shorter than its arrays";
    return false;
  }
  mesh = U3DMeshUnderConstruction();
  auto readFloats = [&](std::vector<float>& to, uint64_t count) {
    to.resize(static_cast<size_t>(count));
    r.ReadF32Array(to.data(), to.size());
  };
  readFloats(mesh.positions, 3ull * n.positions);
  uint64_t unread = 0;  // bytes of arrays left unread
  if (positionsOnly) {
    unread = arrayBytes - 12ull * n.positions;
  } else {
    readFloats(mesh.normals, 3ull * n.normals);
    readFloats(mesh.diffuse, 4ull * n.diffuse);
    readFloats(mesh.specular, 4ull * n.specular);
    readFloats(mesh.texCoords, 4ull * n.texCoords);
  }
  // Faces may cost almost nothing, so the block size alone does not bound
  // them: their position indices do, once there are two positions or more.
  const uint64_t minimumBits = MinimumBitsPerFace(n.positions);
  const uint64_t bitsLeft = 8ull * (r.BytesLeft() - unread) + 64;
  if (n.faces > 0 && (minimumBits == 0 || uint64_t(n.faces) * minimumBits > bitsLeft)) {
    error = what + " declares more faces than its data can hold";
    return false;
  }
  return true;
}

}  // namespace

bool U3DReadBaseMeshPositions(U3DBitReader& r, const U3DMeshDeclaration& d, U3DMeshUnderConstruction& mesh,
                              uint32_t& faceCount, std::string& error) {
  Counts n;
  if (!ReadCountsAndArrays(r, d, "base mesh \"" + d.name + "\"", true, mesh, n, error)) return false;
  faceCount = n.faces;
  return true;
}

bool U3DReadBaseMesh(U3DBitReader& r, const U3DMeshDeclaration& d, U3DMeshUnderConstruction& mesh,
                     std::string& error) {
  const std::string what = "base mesh \"" + d.name + "\"";
  Counts n;
  if (!ReadCountsAndArrays(r, d, what, false, mesh, n, error)) return false;
  const uint32_t maxLayers = d.MaxTextureLayers();
  const bool anyDiffuse = d.AnyShadingHas(kShadingDiffuseColors);
  const bool anySpecular = d.AnyShadingHas(kShadingSpecularColors);
  // The counts were checked against the data, so the face arrays are sized
  // once and filled in place.
  const size_t corners = size_t(n.faces) * 3;
  mesh.faceShading.resize(n.faces);
  mesh.facePositions.resize(corners);
  if (!d.NormalsExcluded()) mesh.faceNormals.resize(corners);
  if (anyDiffuse) mesh.faceDiffuse.resize(corners);
  if (anySpecular) mesh.faceSpecular.resize(corners);
  if (maxLayers > 0) mesh.faceTexCoords.resize(corners * maxLayers);
  uint32_t* const positions = mesh.facePositions.data();
  uint32_t* const normals = d.NormalsExcluded() ? nullptr : mesh.faceNormals.data();
  uint32_t* const diffuse = mesh.faceDiffuse.data();
  uint32_t* const specular = mesh.faceSpecular.data();
  uint32_t* const texCoords = mesh.faceTexCoords.data();

  const uint32_t positionContext = IndexContext(n.positions);
  const uint32_t normalContext = IndexContext(n.normals);
  const uint32_t diffuseContext = IndexContext(n.diffuse);
  const uint32_t specularContext = IndexContext(n.specular);
  const uint32_t texContext = IndexContext(n.texCoords);
  // Per shading, what its faces carry, and whether every index of such a
  // face is a plain word (each array it uses too long for a static context):
  // then the face's indices are read as one run.
  struct FaceReading {
    CornerLayout layout;
    uint32_t values;  // indices per face
    bool plain;
  };
  std::vector<FaceReading> readings;
  readings.reserve(d.shadings.size());
  for (const U3DShadingDescription& shading : d.shadings) {
    const CornerLayout layout = LayoutOf(d, shading);
    bool plain = positionContext == kUncompressedLimit;
    if (layout.normals) plain = plain && normalContext == kUncompressedLimit;
    if (layout.diffuse) plain = plain && diffuseContext == kUncompressedLimit;
    if (layout.specular) plain = plain && specularContext == kUncompressedLimit;
    if (layout.layers > 0) plain = plain && texContext == kUncompressedLimit;
    const uint32_t perCorner = 1 + layout.normals + layout.diffuse + layout.specular + layout.layers;
    readings.push_back({layout, 3 * perCorner, plain});
  }
  bool inRange = true;
  // Fills face f's corners in file order, taking each index from `next`.
  auto fillFace = [&](size_t f, const CornerLayout& layout, auto&& next) {
    const size_t texBase = f * 3 * maxLayers;
    for (uint32_t c = 0; c < 3; ++c) {
      const size_t corner = f * 3 + c;
      positions[corner] = next(positionContext, n.positions);
      if (normals) normals[corner] = next(normalContext, n.normals);
      if (layout.diffuse) diffuse[corner] = next(diffuseContext, n.diffuse);
      if (layout.specular) specular[corner] = next(specularContext, n.specular);
      for (uint32_t l = 0; l < layout.layers; ++l) texCoords[texBase + 3 * l + c] = next(texContext, n.texCoords);
    }
  };
  auto index = [&](uint32_t context, uint32_t count) {
    const uint32_t value = count == 0 ? 0 : r.ReadCompressedU32(context);
    if (value >= count) inRange = false;
    return value;
  };
  uint32_t run[3 * (4 + kMaxTextureLayers)];
  for (uint32_t f = 0; f < n.faces && r.Ok() && inRange; ++f) {
    const uint32_t shadingId = r.ReadCompressedU32(kShadingIdContext);
    if (!r.Ok()) break;
    if (shadingId >= d.shadings.size()) {
      error = what + " has a face whose shading id lies outside the shading list";
      return false;
    }
    mesh.faceShading[f] = shadingId;
    const FaceReading& reading = readings[shadingId];
    if (!reading.plain) {
      fillFace(f, reading.layout, index);
      continue;
    }
    r.ReadU32s(run, reading.values);
    const uint32_t* from = run;
    fillFace(f, reading.layout, [&](uint32_t, uint32_t count) {
      const uint32_t value = *from++;
      if (value >= count) inRange = false;
      return value;
    });
  }
  if (!r.Ok()) {
    error = what + " is damaged or cut short";
    return false;
  }
  if (!inRange) {
    error = what + " has a face index outside its array";
    return false;
  }
  // Writers end the face list with a flush that covers the coder's look-ahead;
  // a look-ahead past the data means the block lost its last bytes.
  if (r.WindowPastEnd()) {
    error = what + " ends before its faces do (the block is cut short)";
    return false;
  }
  mesh.hasBaseMesh = true;
  return true;
}

}  // namespace u3d
