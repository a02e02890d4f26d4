#include "CadSceneWire.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

constexpr uint32_t kMagic = 0x5a434144;   // "ZCAD"

class Writer {
 public:
  template <class T>
  void Value(T value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Text(const std::string& text) {
    Value<uint64_t>(text.size());
    bytes_ += text;
  }
  template <class T>
  void Array(const std::vector<T>& values) {
    Value<uint64_t>(values.size());
    if (!values.empty()) bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : data_(bytes.data()), left_(bytes.size()) {}

  template <class T>
  bool Value(T& value) {
    if (left_ < sizeof value) return false;
    std::memcpy(&value, data_, sizeof value);
    Skip(sizeof value);
    return true;
  }
  bool Text(std::string& text) {
    uint64_t size = 0;
    if (!Value(size) || size > left_) return false;
    text.assign(data_, static_cast<size_t>(size));
    Skip(static_cast<size_t>(size));
    return true;
  }
  template <class T>
  bool Array(std::vector<T>& values) {
    uint64_t count = 0;
    if (!Value(count) || count > left_ / sizeof(T)) return false;
    values.resize(static_cast<size_t>(count));
    if (count > 0) std::memcpy(values.data(), data_, values.size() * sizeof(T));
    Skip(values.size() * sizeof(T));
    return true;
  }
  // A count of items of at least `minimum` bytes each.
  bool Count(uint64_t minimum, uint64_t& count) { return Value(count) && count <= left_ / minimum; }
  bool AtEnd() const { return left_ == 0; }

 private:
  void Skip(size_t size) {
    data_ += size;
    left_ -= size;
  }
  const char* data_;
  size_t left_;
};

void WriteMaterial(Writer& out, const ZUNOSceneMaterial& material) {
  out.Text(material.name);
  for (const float* colour : {material.diffuse, material.ambient, material.specular, material.emissive}) {
    for (int i = 0; i < 3; ++i) out.Value(colour[i]);
  }
  out.Value(material.opacity);
  out.Value(material.shininess);
}

bool ReadMaterial(Reader& in, ZUNOSceneMaterial& material) {
  if (!in.Text(material.name)) return false;
  for (float* colour : {material.diffuse, material.ambient, material.specular, material.emissive}) {
    for (int i = 0; i < 3; ++i) {
      if (!in.Value(colour[i])) return false;
    }
  }
  return in.Value(material.opacity) && in.Value(material.shininess);
}

bool IndicesWithin(const std::vector<uint32_t>& indices, size_t count) {
  for (uint32_t index : indices) {
    if (index >= count) return false;
  }
  return true;
}

bool ReadMesh(Reader& in, size_t materials, ZUNOSceneMesh& mesh) {
  if (!in.Text(mesh.name) || !in.Array(mesh.positions) || !in.Array(mesh.normals) || !in.Array(mesh.indices) ||
      !in.Value(mesh.material)) {
    return false;
  }
  const bool shapes = mesh.positions.size() % 3 == 0 && mesh.indices.size() % 3 == 0 &&
                      (mesh.normals.empty() || mesh.normals.size() == mesh.positions.size());
  return shapes && IndicesWithin(mesh.indices, mesh.PositionCount()) && mesh.material >= -1 &&
         mesh.material < static_cast<int64_t>(materials);
}

bool ReadNode(Reader& in, size_t index, size_t meshes, ZUNOSceneNode& node) {
  if (!in.Text(node.name) || !in.Value(node.parent)) return false;
  for (double& value : node.transform) {
    if (!in.Value(value)) return false;
  }
  // Parents come before their children.
  return in.Array(node.meshes) && node.parent >= -1 && node.parent < static_cast<int64_t>(index) &&
         IndicesWithin(node.meshes, meshes);
}

bool ReadScene(Reader& in, ZUNOScene& scene) {
  uint64_t count = 0;
  if (!in.Count(8, count)) return false;
  scene.materials.resize(static_cast<size_t>(count));
  for (ZUNOSceneMaterial& material : scene.materials) {
    if (!ReadMaterial(in, material)) return false;
  }
  if (!in.Count(8, count)) return false;
  scene.meshes.resize(static_cast<size_t>(count));
  for (ZUNOSceneMesh& mesh : scene.meshes) {
    if (!ReadMesh(in, scene.materials.size(), mesh)) return false;
  }
  if (!in.Count(8, count)) return false;
  scene.nodes.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < scene.nodes.size(); ++i) {
    if (!ReadNode(in, i, scene.meshes.size(), scene.nodes[i])) return false;
  }
  return true;
}

}  // namespace

std::string CadEncodeOutcome(const CadReadOutcome& outcome) {
  Writer out;
  out.Value(kMagic);
  out.Value<uint8_t>(outcome.ok ? 1 : 0);
  if (!outcome.ok) {
    out.Text(outcome.error);
    return out.Take();
  }
  const ZUNOScene& scene = outcome.scene;
  out.Value<uint64_t>(scene.materials.size());
  for (const ZUNOSceneMaterial& material : scene.materials) WriteMaterial(out, material);
  out.Value<uint64_t>(scene.meshes.size());
  for (const ZUNOSceneMesh& mesh : scene.meshes) {
    out.Text(mesh.name);
    out.Array(mesh.positions);
    out.Array(mesh.normals);
    out.Array(mesh.indices);
    out.Value(mesh.material);
  }
  out.Value<uint64_t>(scene.nodes.size());
  for (const ZUNOSceneNode& node : scene.nodes) {
    out.Text(node.name);
    out.Value(node.parent);
    for (double value : node.transform) out.Value(value);
    out.Array(node.meshes);
  }
  for (const std::vector<std::string>* lines : {&outcome.leftOut, &outcome.damage}) {
    out.Value<uint64_t>(lines->size());
    for (const std::string& line : *lines) out.Text(line);
  }
  return out.Take();
}

bool CadDecodeOutcome(const std::string& bytes, CadReadOutcome& outcome) {
  Reader in(bytes);
  uint32_t magic = 0;
  uint8_t ok = 0;
  if (!in.Value(magic) || magic != kMagic || !in.Value(ok) || ok > 1) return false;
  CadReadOutcome read;
  read.ok = ok == 1;
  if (!read.ok) {
    if (!in.Text(read.error) || !in.AtEnd()) return false;
    outcome = std::move(read);
    return true;
  }
  if (!ReadScene(in, read.scene)) return false;
  for (std::vector<std::string>* lines : {&read.leftOut, &read.damage}) {
    uint64_t count = 0;
    if (!in.Count(8, count)) return false;
    lines->resize(static_cast<size_t>(count));
    for (std::string& line : *lines) {
      if (!in.Text(line)) return false;
    }
  }
  if (!in.AtEnd()) return false;
  outcome = std::move(read);
  return true;
}
