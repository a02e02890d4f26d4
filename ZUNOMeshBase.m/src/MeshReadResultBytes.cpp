#include "MeshReadResultBytes.h"

#include <cstdint>
#include <cstring>

namespace {

const char kMagic[] = "ZUNOMeshRead2";

class Writer {
 public:
  void Raw(const void* data, size_t size) {
    if (size > 0) bytes_.append(static_cast<const char*>(data), size);  // empty vectors give null data
  }
  void U32(uint32_t v) { Raw(&v, sizeof(v)); }
  void I32(int32_t v) { Raw(&v, sizeof(v)); }
  void Text(const std::string& s) {
    U64(s.size());
    Raw(s.data(), s.size());
  }
  void U64(uint64_t v) { Raw(&v, sizeof(v)); }
  template <typename T>
  void Array(const std::vector<T>& v) {
    U64(v.size());
    Raw(v.data(), v.size() * sizeof(T));
  }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Every read checks that the bytes are there; a count is believed only when
// the bytes it promises are.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : data_(bytes.data()), left_(bytes.size()) {}

  bool Raw(void* out, size_t size) {
    if (size == 0) return true;  // empty vectors give null data
    if (size > left_) return false;
    std::memcpy(out, data_, size);
    data_ += size;
    left_ -= size;
    return true;
  }
  bool U32(uint32_t& v) { return Raw(&v, sizeof(v)); }
  bool I32(int32_t& v) { return Raw(&v, sizeof(v)); }
  bool U64(uint64_t& v) { return Raw(&v, sizeof(v)); }
  bool Count(uint64_t& n, size_t each) { return U64(n) && n <= left_ / (each == 0 ? 1 : each); }
  bool Text(std::string& s) {
    uint64_t n = 0;
    if (!Count(n, 1)) return false;
    s.assign(data_, size_t(n));
    data_ += n;
    left_ -= size_t(n);
    return true;
  }
  template <typename T>
  bool Array(std::vector<T>& v) {
    uint64_t n = 0;
    if (!Count(n, sizeof(T))) return false;
    v.resize(size_t(n));
    return Raw(v.data(), size_t(n) * sizeof(T));
  }
  bool AtEnd() const { return left_ == 0; }

 private:
  const char* data_;
  size_t left_;
};

bool GetTexture(Reader& r, ZUNOSceneTexture& t) {
  uint32_t wrapU = 0, wrapV = 0;
  if (!(r.I32(t.image) && r.U32(t.texCoordSet) && r.U32(wrapU) && r.U32(wrapV)) || wrapU > 1 || wrapV > 1) return false;
  t.wrapU = ZUNOTextureWrap(wrapU);
  t.wrapV = ZUNOTextureWrap(wrapV);
  return true;
}

void PutMaterial(Writer& w, const ZUNOSceneMaterial& m) {
  w.Text(m.name);
  w.Raw(m.diffuse, sizeof(m.diffuse));
  w.Raw(m.ambient, sizeof(m.ambient));
  w.Raw(m.specular, sizeof(m.specular));
  w.Raw(m.emissive, sizeof(m.emissive));
  w.Raw(&m.opacity, sizeof(m.opacity));
  w.Raw(&m.shininess, sizeof(m.shininess));
  const ZUNOSceneTexture& t = m.baseColorTexture;
  w.I32(t.image);
  w.U32(t.texCoordSet);
  w.U32(uint32_t(t.wrapU));
  w.U32(uint32_t(t.wrapV));
}

bool GetMaterial(Reader& r, ZUNOSceneMaterial& m) {
  return r.Text(m.name) && r.Raw(m.diffuse, sizeof(m.diffuse)) && r.Raw(m.ambient, sizeof(m.ambient)) &&
         r.Raw(m.specular, sizeof(m.specular)) && r.Raw(m.emissive, sizeof(m.emissive)) &&
         r.Raw(&m.opacity, sizeof(m.opacity)) && r.Raw(&m.shininess, sizeof(m.shininess)) && GetTexture(r, m.baseColorTexture);
}

void PutImage(Writer& w, const ZUNOSceneImage& image) {
  w.Text(image.name);
  w.U32(image.width);
  w.U32(image.height);
  w.U32(image.channels);
  w.Array(image.pixels);
  w.U32(uint32_t(image.format));
  w.Array(image.encoded);
}

bool GetImage(Reader& r, ZUNOSceneImage& image) {
  uint32_t format = 0;
  if (!(r.Text(image.name) && r.U32(image.width) && r.U32(image.height) && r.U32(image.channels) &&
        r.Array(image.pixels) && r.U32(format) && r.Array(image.encoded))) {
    return false;
  }
  if (format > uint32_t(ZUNOImageFormat::JPEG)) return false;
  image.format = ZUNOImageFormat(format);
  return true;
}

void PutMesh(Writer& w, const ZUNOSceneMesh& m) {
  w.Text(m.name);
  w.Array(m.positions);
  w.Array(m.indices);
  w.Array(m.normals);
  w.Array(m.normalIndices);
  w.Array(m.colors);
  w.Array(m.colorIndices);
  w.Array(m.texCoords);
  w.Array(m.texCoordIndices);
  w.I32(m.material);
}

bool GetMesh(Reader& r, ZUNOSceneMesh& m) {
  return r.Text(m.name) && r.Array(m.positions) && r.Array(m.indices) && r.Array(m.normals) &&
         r.Array(m.normalIndices) && r.Array(m.colors) && r.Array(m.colorIndices) && r.Array(m.texCoords) &&
         r.Array(m.texCoordIndices) && r.I32(m.material);
}

void PutNode(Writer& w, const ZUNOSceneNode& n) {
  w.Text(n.name);
  w.I32(n.parent);
  w.Raw(n.transform, sizeof(n.transform));
  w.Array(n.meshes);
}

bool GetNode(Reader& r, ZUNOSceneNode& n) {
  return r.Text(n.name) && r.I32(n.parent) && r.Raw(n.transform, sizeof(n.transform)) && r.Array(n.meshes);
}

template <typename T, typename Get>
bool GetList(Reader& r, std::vector<T>& list, size_t smallest, Get get) {
  uint64_t n = 0;
  if (!r.Count(n, smallest)) return false;
  list.resize(size_t(n));
  for (T& item : list) {
    if (!get(r, item)) return false;
  }
  return true;
}

// An attribute of `components` values per item, indexed per corner by its
// own array or else per position.
bool AttributeFits(const std::vector<float>& values, const std::vector<uint32_t>& perCorner, size_t components,
                   const ZUNOSceneMesh& mesh) {
  if (values.size() % components != 0) return false;
  const size_t count = values.size() / components;
  if (perCorner.empty()) return values.empty() || count == mesh.PositionCount();
  if (perCorner.size() != mesh.indices.size()) return false;
  for (uint32_t index : perCorner) {
    if (index >= count) return false;
  }
  return true;
}

// The reader process read a hostile file: what it hands back is believed
// only when every index stays inside its array, so that nothing in the host
// reads outside one.
bool SceneFitsItsArrays(const ZUNOScene& scene) {
  for (const ZUNOSceneMaterial& material : scene.materials) {
    const int32_t image = material.baseColorTexture.image;
    if (image < -1 || (image >= 0 && size_t(image) >= scene.images.size())) return false;
  }
  for (const ZUNOSceneMesh& mesh : scene.meshes) {
    if (mesh.positions.size() % 3 != 0 || mesh.indices.size() % 3 != 0) return false;
    for (uint32_t index : mesh.indices) {
      if (index >= mesh.PositionCount()) return false;
    }
    if (!AttributeFits(mesh.normals, mesh.normalIndices, 3, mesh) ||
        !AttributeFits(mesh.colors, mesh.colorIndices, 4, mesh) ||
        !AttributeFits(mesh.texCoords, mesh.texCoordIndices, 2, mesh)) {
      return false;
    }
    if (mesh.material < -1 || (mesh.material >= 0 && size_t(mesh.material) >= scene.materials.size())) return false;
  }
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    if (scene.nodes[n].parent < -1 || scene.nodes[n].parent >= int32_t(n)) return false;
    for (uint32_t m : scene.nodes[n].meshes) {
      if (m >= scene.meshes.size()) return false;
    }
  }
  return true;
}

}  // namespace

std::string MeshEncodeReadResult(const MeshReadResult& result) {
  Writer w;
  w.Raw(kMagic, sizeof(kMagic));
  w.U32(result.ok ? 1 : 0);
  w.Text(result.error);
  w.U64(result.warnings.size());
  for (const std::string& warning : result.warnings) w.Text(warning);
  const ZUNOScene& scene = result.scene;
  w.U64(scene.materials.size());
  for (const ZUNOSceneMaterial& m : scene.materials) PutMaterial(w, m);
  w.U64(scene.meshes.size());
  for (const ZUNOSceneMesh& m : scene.meshes) PutMesh(w, m);
  w.U64(scene.nodes.size());
  for (const ZUNOSceneNode& n : scene.nodes) PutNode(w, n);
  w.U64(scene.images.size());
  for (const ZUNOSceneImage& image : scene.images) PutImage(w, image);
  return std::move(w.Bytes());
}

bool MeshDecodeReadResult(const std::string& bytes, MeshReadResult& out) {
  out = MeshReadResult();
  Reader r(bytes);
  char magic[sizeof(kMagic)];
  uint32_t ok = 0;
  if (!r.Raw(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) return false;
  if (!r.U32(ok) || ok > 1 || !r.Text(out.error)) return false;
  out.ok = ok == 1;
  // The smallest encoding of each item bounds how many the bytes can hold.
  if (!GetList(r, out.warnings, 8, [](Reader& rr, std::string& s) { return rr.Text(s); })) return false;
  if (!GetList(r, out.scene.materials, 8 + 14 * 4 + 16, GetMaterial)) return false;
  if (!GetList(r, out.scene.meshes, 9 * 8 + 4, GetMesh)) return false;
  if (!GetList(r, out.scene.nodes, 8 + 4 + 16 * 8 + 8, GetNode)) return false;
  if (!GetList(r, out.scene.images, 8 + 3 * 4 + 8 + 4 + 8, GetImage)) return false;
  return r.AtEnd() && SceneFitsItsArrays(out.scene);
}
