// Assembling the scene: node instances with their transforms, mesh
// resources split by shading into scene meshes, shaders and materials
// resolved by name, textures carried as their image files, every count held
// within bounds tied to the file's size.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "U3DBlockTypes.h"
#include "U3DFileModel.h"

namespace u3d {

namespace {

// 1,048,576 nodes. Instances multiply along parent links, so a small file could otherwise ask for
// a huge tree.
constexpr size_t kMaxNodeInstances = size_t(1) << 20;
// Bounds the stack of Expand, which holds one entry for each node of the ancestor chain being
// followed.
constexpr size_t kMaxHierarchyDepth = 100000;

// Build runs through the nodes and has Expand finish each node's ancestors before Instantiate
// writes the node's own instances. Instantiate asks MeshesOf for what the node shows, and MeshesOf
// picks a material per shading id and has SceneMesh cut out the matching faces. The maps below
// remember images, materials and meshes already made, so instances share them. The assembler keeps
// references to the file model and the diagnostics, which must outlive it, and its state serves
// one Build.
class SceneAssembler {
 public:
  // With `instancesOnly` the nodes' mesh lists hold places in file.meshes, and no scene meshes,
  // materials or images are made.
  SceneAssembler(U3DFileModel& file, U3DDiagnostics& diagnostics, bool instancesOnly)
      : file_(file), diagnostics_(diagnostics), instancesOnly_(instancesOnly) {}

  bool Build(ZUNOScene& out);

 private:
  // Warn reports something damaged or absent in the file, LeaveOut something the scene has no
  // place for; work goes on after both. Fail ends the assembly, and its false is passed up to
  // Build's caller.
  void Warn(const std::string& message) { diagnostics_.Warn(message); }
  void LeaveOut(const std::string& message) { diagnostics_.LeaveOut(message); }
  bool Fail(const std::string& message) { return diagnostics_.Fail(message); }

  bool CheckMesh(U3DMeshRecord& record);
  bool Expand(size_t node, ZUNOScene& out);
  bool Instantiate(size_t node, ZUNOScene& out);
  bool MeshesOf(const U3DNodeBlock& node, std::vector<uint32_t>& meshes, ZUNOScene& out);
  int32_t MaterialFor(const U3DShadingModifierBlock* modifier, uint32_t shadingId, bool& vertexColors, ZUNOScene& out);
  // The base-colour texture a shader's layers give (none when it has no
  // usable first layer).
  ZUNOSceneTexture TextureOf(const U3DLitTextureShaderBlock& shader, ZUNOScene& out);
  // The scene image of a texture name, made on first use; -1 when the
  // texture cannot be carried (warned once).
  int32_t ImageFor(const std::string& textureName, ZUNOScene& out);
  // The scene mesh for faces of `shadingId` of a resource with `material`;
  // false when the copies a file asks for outgrow what its data describes.
  bool SceneMesh(size_t record, uint32_t shadingId, int32_t material, bool vertexColors, bool split,
                 ZUNOScene& out, uint32_t& index);

  U3DFileModel& file_;
  U3DDiagnostics& diagnostics_;
  const bool instancesOnly_;
  // The initialisers from here on read file_, so file_ must stay declared before them: members are
  // initialised in order of declaration.
  const size_t size_ = file_.size;
  std::vector<U3DNodeBlock>& nodes_ = file_.nodes;
  std::map<std::string, size_t>& nodeByName_ = file_.nodeByName;
  std::vector<U3DMeshRecord>& meshes_ = file_.meshes;
  std::map<std::string, size_t>& meshByName_ = file_.meshByName;
  std::set<std::string>& otherResources_ = file_.otherResources;
  std::map<std::pair<uint32_t, std::string>, U3DShadingModifierBlock>& shadingModifiers_ = file_.shadingModifiers;
  const U3DNamedBlocks<U3DLitTextureShaderBlock>& shaders_ = file_.shaders;
  const U3DNamedBlocks<U3DMaterialBlock>& materials_ = file_.materials;

  std::vector<int> state_;  // per node: 0 not expanded, 1 expanding, 2 done
  // Per node, the places of its instances in out.nodes. Filled by Instantiate and read when the
  // node's children are placed.
  std::vector<std::vector<int32_t>> instances_;
  const U3DNamedBlocks<U3DTextureRecord>& textures_ = file_.textures;
  std::map<std::pair<std::string, std::string>, int32_t> sceneMaterials_;  // (material, texture)
  // Texture name to place in out.images, or -1 for a texture already found unusable.
  std::map<std::string, int32_t> sceneImages_;
  // Keyed by resource, shading id, material and use of vertex colours: faces drawn differently
  // need a mesh of their own, while equal keys share one.
  std::map<std::tuple<size_t, uint32_t, int32_t, bool>, uint32_t> sceneMeshes_;
  std::set<size_t> copiedResources_;
  // An estimate of what the node instances take, checked in Instantiate; extraCopyBytes_ does the
  // same for repeated copies of mesh resources in SceneMesh.
  uint64_t instanceBytes_ = 0;
  uint64_t extraCopyBytes_ = 0;
};

// A usable mesh is complete: its base mesh and progressive blocks reach the
// declaration's final resolution.
bool SceneAssembler::CheckMesh(U3DMeshRecord& record) {
  // An error already recorded stays the reported one. This also makes a second call give the same
  // answer, which Build relies on when it checks all meshes again at the end.
  if (!record.error.empty()) return false;
  const U3DMeshDeclaration& d = record.declaration;
  // Both must hold: the resolution reached equals the declared one, and some geometry block was
  // seen unless that resolution is 0. A mesh declared with 1000 positions whose blocks stop at 600
  // is refused here.
  if (record.mesh.ResolutionNow() == d.finalMaximumResolution &&
      (record.mesh.hasBaseMesh || record.progressiveSeen || d.finalMaximumResolution == 0)) {
    return true;
  }
  if (record.progressiveSeen) {
    record.error = "mesh \"" + d.name + "\": its progressive blocks stop before its full resolution (the file is cut short or damaged)";
  } else if (!record.mesh.hasBaseMesh) {
    record.error = "mesh \"" + d.name + "\" has no geometry blocks (the file is cut short or damaged)";
  } else {
    record.error = "mesh \"" + d.name + "\": its base mesh is smaller than its full resolution and no progressive blocks follow (the file is cut short or damaged)";
  }
  return false;
}

int32_t SceneAssembler::ImageFor(const std::string& name, ZUNOScene& out) {
  auto known = sceneImages_.find(name);
  if (known != sceneImages_.end()) return known->second;
  // The entry is made before the texture is tried and starts as -1, so a failed texture is found
  // above next time and warned about once. The reference stays valid because a std::map does not
  // move its entries.
  int32_t& index = sceneImages_[name];
  index = -1;
  const std::string label = "texture \"" + name + "\"";
  const U3DTextureRecord* found = textures_.Find(name);
  ZUNOSceneImage image;
  std::string why;
  std::vector<std::string> notes;
  if (found == nullptr) {
    why = "no block declares it";
  } else if (U3DTextureToSceneImage(*found, image, why, notes)) {
    for (const std::string& note : notes) Warn(label + ": " + note);
    // Taken before the push, so it is the place the image is about to get.
    index = static_cast<int32_t>(out.images.size());
    out.images.push_back(std::move(image));
    return index;
  }
  Warn(label + " is left out: " + why + "; its faces keep their material colour");
  return index;
}

// i % 5 is 0 for 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix. The comparison is exact, so a
// transform that is off by a rounding error counts as a real one.
bool IsIdentity(const float m[16]) {
  for (int i = 0; i < 16; ++i) {
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  }
  return true;
}

// Returns a default texture whenever the first layer cannot be used. The shader's material still
// applies then, so the mesh is drawn without a texture instead of being lost.
ZUNOSceneTexture SceneAssembler::TextureOf(const U3DLitTextureShaderBlock& shader, ZUNOScene& out) {
  ZUNOSceneTexture texture;
  if (shader.layers.empty()) return texture;
  if (shader.layers.size() > 1) LeaveOut("shader \"" + shader.name + "\": texture layers after the first are left out");
  // Bit 0 of channels switches on the first layer, the only one carried over.
  if ((shader.channels & 0x1) == 0) {
    Warn("shader \"" + shader.name + "\" has no first texture layer; its textures are left out");
    return texture;
  }
  const U3DTextureLayer& layer = shader.layers[0];
  if (layer.mode != 0) {
    LeaveOut("shader \"" + shader.name + "\": textures on coordinates the viewer generates are left out");
    return texture;
  }
  // The texture is still used, only without its transform, unlike the cases above that give it up.
  if (!IsIdentity(layer.textureTransform) || !IsIdentity(layer.wrapTransform)) {
    LeaveOut("shader \"" + shader.name + "\": a texture layer's transform is ignored");
  }
  texture.image = ImageFor(layer.textureName, out);
  texture.wrapU = (layer.repeat & kLayerRepeatU) ? ZUNOTextureWrap::Repeat : ZUNOTextureWrap::Clamp;
  texture.wrapV = (layer.repeat & kLayerRepeatV) ? ZUNOTextureWrap::Repeat : ZUNOTextureWrap::Clamp;
  // Without an image the wrap modes are reset too, so the mesh is treated like any other
  // untextured one in MaterialFor.
  if (texture.image < 0) texture = ZUNOSceneTexture();
  return texture;
}

// Follows the chain from modifier to shader to material by name and returns the place in
// out.materials. `vertexColors` reports whether the shader asks for them; SceneMesh needs that
// answer, so this runs first.
int32_t SceneAssembler::MaterialFor(const U3DShadingModifierBlock* modifier, uint32_t shadingId, bool& vertexColors,
                                  ZUNOScene& out) {
  vertexColors = false;
  std::string materialName;
  bool found = false;
  ZUNOSceneTexture texture;
  // Lists of a modifier whose attributes leave out meshes colour nothing;
  // attributes 0 are taken to mean every renderable, as their writers meant.
  if (modifier && (modifier->attributes == 0 || (modifier->attributes & kShadingMeshes)) &&
      shadingId < modifier->shaderLists.size() && !modifier->shaderLists[shadingId].empty()) {
    if (modifier->shaderLists[shadingId].size() > 1) LeaveOut("extra shader passes are left out");
    const U3DLitTextureShaderBlock* shader = shaders_.Find(modifier->shaderLists[shadingId][0]);
    if (shader != nullptr) {
      vertexColors = (shader->attributes & kShaderVertexColors) != 0;
      materialName = shader->materialName;
      found = materials_.Find(materialName) != nullptr;
      texture = TextureOf(*shader, out);
    }
  }
  // This covers a missing shader as well as a shader naming an unknown material. In the second
  // case the vertex colour flag and the texture found through the shader are kept and only the
  // material falls back to the defaults.
  if (!found) {
    Warn("a mesh without a complete shader and material gets the default material");
    materialName = std::string();
  }
  // The wrap modes are part of the key because the scene stores them with the material: one image
  // used once repeating and once clamped needs two scene materials. Byte 1 separates the image
  // name from the wrap digits.
  const std::string textureKey = texture.Present() ? out.images[size_t(texture.image)].name + "\x01" +
                                                          std::to_string(int(texture.wrapU)) + std::to_string(int(texture.wrapV))
                                                    : std::string();
  auto known = sceneMaterials_.find({materialName, textureKey});
  if (known != sceneMaterials_.end()) return known->second;
  U3DMaterialBlock block;  // the defaults of a name no block defines
  // `found` was set by this same lookup, so the pointer is not null here.
  if (found) block = *materials_.Find(materialName);
  ZUNOSceneMaterial material;
  material.name = found ? materialName : std::string("DefaultMaterial");
  for (int k = 0; k < 3; ++k) {
    material.ambient[k] = block.ambient[k];
    material.diffuse[k] = block.diffuse[k];
    material.specular[k] = block.specular[k];
    material.emissive[k] = block.emissive[k];
  }
  material.opacity = block.opacity;
  material.shininess = block.reflectivity;
  material.baseColorTexture = texture;
  const int32_t index = static_cast<int32_t>(out.materials.size());
  out.materials.push_back(material);
  sceneMaterials_.emplace(std::make_pair(materialName, textureKey), index);
  return index;
}

// The per-corner indices of the faces selected, as a scene mesh wants them:
// left empty when they equal the position indices of an attribute array as
// long as the positions.
void TakeCorners(const std::vector<uint32_t>& all, const std::vector<uint32_t>& selected, size_t stride,
                 size_t layer, std::vector<uint32_t>& out) {
  // `all` holds `stride` indices per face, three for each texture layer. With two layers the
  // stride is 6, and layer 0 of face 2 is read from places 12, 13 and 14. Faces in `selected` must
  // lie inside `all`; SceneMesh compares the array sizes before it calls this.
  out.clear();
  out.reserve(selected.size() * 3);
  for (uint32_t f : selected) {
    for (size_t c = 0; c < 3; ++c) out.push_back(all[f * stride + 3 * layer + c]);
  }
}

// An empty list passes whatever the count, which is what IndicesFit needs for attributes that are
// absent or whose indices were dropped.
bool AllBelow(const std::vector<uint32_t>& indices, size_t count) {
  for (uint32_t i : indices) {
    if (i >= count) return false;
  }
  return true;
}

// Whatever filled the mesh (base mesh or progressive blocks), every index the
// scene hands on points into its array.
bool IndicesFit(const ZUNOSceneMesh& mesh) {
  // The element widths are 3 for normals, 4 for colours and 2 for texture coordinates. A list
  // emptied by DropIfPerPosition needs no check of its own: it equalled mesh.indices, and its
  // array is as long as the positions.
  return AllBelow(mesh.indices, mesh.PositionCount()) && AllBelow(mesh.normalIndices, mesh.normals.size() / 3) &&
         AllBelow(mesh.colorIndices, mesh.colors.size() / 4) && AllBelow(mesh.texCoordIndices, mesh.texCoords.size() / 2);
}

// mesh.indices must be filled before this is called. Equal indices alone are not enough: the
// attribute array must also be as long as the positions, or a reader falling back on the position
// indices would see a different layout.
void DropIfPerPosition(std::vector<uint32_t>& indices, const ZUNOSceneMesh& mesh, size_t count) {
  if (count == mesh.PositionCount() && indices == mesh.indices) indices.clear();
}

// Gives the place in out.meshes of one shading id's faces, making the mesh on first request. The
// vertex arrays are copied whole and only the face indices are filtered, so a resource with three
// shading ids in use has its positions copied three times.
bool SceneAssembler::SceneMesh(size_t recordIndex, uint32_t shadingId, int32_t material, bool vertexColors,
                             bool split, ZUNOScene& out, uint32_t& index) {
  const auto key = std::make_tuple(recordIndex, shadingId, material, vertexColors);
  auto known = sceneMeshes_.find(key);
  if (known != sceneMeshes_.end()) {
    index = known->second;
    return true;
  }
  const U3DMeshRecord& record = meshes_[recordIndex];
  const U3DMeshUnderConstruction& m = record.mesh;
  // Every scene mesh copies its resource's arrays. One copy per resource is
  // what the data describes; nodes that give one resource many different
  // materials ask for more, which is allowed within a budget tied to the
  // file's size.
  if (!copiedResources_.insert(recordIndex).second) {
    // An estimate that counts four index lists whether or not the mesh has them. For 1000
    // positions, 2000 faces and no other attributes it adds 4 * 3000 + 4 * 6000 * 4 = 108,000
    // bytes.
    extraCopyBytes_ += sizeof(float) * (m.positions.size() + m.normals.size() + m.diffuse.size() + m.texCoords.size()) +
                       sizeof(uint32_t) * m.facePositions.size() * 4;
    // Eight times the file's size plus 64 MiB, so small files still have room for ordinary reuse.
    if (extraCopyBytes_ > 8 * uint64_t(size_) + (uint64_t(64) << 20)) {
      return Fail("the file shows its meshes with more materials than its data can describe");
    }
  }
  // In range because MeshesOf has compared every face's shading id with the number of shadings.
  const U3DShadingDescription& shading = record.declaration.shadings[shadingId];
  const size_t corners = size_t(m.FaceCount()) * 3;
  const size_t texStride = size_t(3) * record.declaration.MaxTextureLayers();
  // The sizes are compared before TakeCorners indexes these arrays by face. Attribute arrays may
  // be empty, but otherwise must cover all faces, texture coordinates with room for the largest
  // number of layers any shading has.
  if (m.facePositions.size() != corners || (!m.faceNormals.empty() && m.faceNormals.size() != corners) ||
      (!m.faceDiffuse.empty() && m.faceDiffuse.size() != corners) ||
      (!m.faceTexCoords.empty() && m.faceTexCoords.size() != texStride * m.FaceCount())) {
    return Fail("mesh \"" + record.declaration.name + "\" was decoded into an inconsistent layout");
  }
  std::vector<uint32_t> faces;
  for (uint32_t f = 0; f < m.FaceCount(); ++f) {
    if (m.faceShading[f] == shadingId) faces.push_back(f);
  }
  ZUNOSceneMesh mesh;
  // The shading id is added only when the resource is split, so \"Wall\" with ids 0 and 2 in use
  // becomes \"Wall_0\" and \"Wall_2\", while a mesh with a single id keeps its name.
  mesh.name = split ? record.declaration.name + "_" + std::to_string(shadingId) : record.declaration.name;
  mesh.material = material;
  mesh.positions = m.positions;
  TakeCorners(m.facePositions, faces, 3, 0, mesh.indices);
  if (!m.faceNormals.empty() && !m.normals.empty()) {
    mesh.normals = m.normals;
    TakeCorners(m.faceNormals, faces, 3, 0, mesh.normalIndices);
    DropIfPerPosition(mesh.normalIndices, mesh, mesh.normals.size() / 3);
  }
  if ((shading.attributes & kShadingDiffuseColors) && !m.faceDiffuse.empty()) {
    // The file may hold colours that the shader ignores. Passing them on would change how the mesh
    // looks, so they are dropped.
    if (vertexColors) {
      mesh.colors = m.diffuse;
      TakeCorners(m.faceDiffuse, faces, 3, 0, mesh.colorIndices);
      DropIfPerPosition(mesh.colorIndices, mesh, mesh.colors.size() / 4);
    } else {
      LeaveOut("vertex colours that their shader does not use are left out");
    }
  }
  if (shading.attributes & kShadingSpecularColors) LeaveOut("specular vertex colours are left out");
  if (shading.textureLayers > 0 && !m.faceTexCoords.empty()) {
    if (shading.textureLayers > 1) LeaveOut("texture coordinate layers after the first are left out");
    mesh.texCoords.reserve(m.texCoords.size() / 2);
    // Decoded coordinates take four floats each and the scene keeps the first two. Each entry
    // still yields one pair, so the face indices remain valid unchanged.
    for (size_t i = 0; i + 3 < m.texCoords.size(); i += 4) {
      mesh.texCoords.push_back(m.texCoords[i]);
      mesh.texCoords.push_back(m.texCoords[i + 1]);
    }
    TakeCorners(m.faceTexCoords, faces, 3 * record.declaration.MaxTextureLayers(), 0, mesh.texCoordIndices);
    DropIfPerPosition(mesh.texCoordIndices, mesh, mesh.texCoords.size() / 2);
  }
  // Checked last, when the index lists are final, and before the mesh enters `out`.
  if (!IndicesFit(mesh)) return Fail("mesh \"" + record.declaration.name + "\" has a corner index outside its arrays");
  index = static_cast<uint32_t>(out.meshes.size());
  out.meshes.push_back(std::move(mesh));
  sceneMeshes_.emplace(key, index);
  return true;
}

// Fills `meshes` with what one node shows. True with an empty list means the node stays in the
// tree without geometry; false means the whole scene fails. Instantiate calls this once per node,
// so all instances of a node share the list.
bool SceneAssembler::MeshesOf(const U3DNodeBlock& node, std::vector<uint32_t>& meshes, ZUNOScene& out) {
  meshes.clear();
  if (node.type != kBlockModelNode || node.resourceName.empty()) return true;
  auto found = meshByName_.find(node.resourceName);
  if (found == meshByName_.end()) {
    if (otherResources_.count(node.resourceName)) {
      LeaveOut("node \"" + node.name + "\" shows a point or line set; these are left out");
    } else {
      Warn("node \"" + node.name + "\" shows \"" + node.resourceName + "\", which no block declares; it is left out");
    }
    return true;
  }
  U3DMeshRecord& record = meshes_[found->second];
  // A damaged mesh that a node shows ends the decoding, while one that no node shows only gets a
  // warning at the end of Build.
  if (!CheckMesh(record)) return Fail(record.error);
  if (record.mesh.FaceCount() == 0 && record.baseFaces == 0) return true;
  if (instancesOnly_) {
    // A place in file.meshes, not in out.meshes.
    meshes.push_back(static_cast<uint32_t>(found->second));
    return true;
  }
  const U3DShadingModifierBlock* modifier = nullptr;
  // A modifier on the node itself takes precedence over one on the mesh resource, which applies to
  // all nodes showing that resource without a modifier of their own.
  auto own = shadingModifiers_.find({kChainNode, node.name});
  if (own != shadingModifiers_.end()) {
    modifier = &own->second;
  } else {
    auto shared = shadingModifiers_.find({kChainModelResource, node.resourceName});
    if (shared != shadingModifiers_.end()) modifier = &shared->second;
  }
  std::vector<bool> used(record.declaration.shadings.size(), false);
  for (uint32_t id : record.mesh.faceShading) {
    // Checked before the id indexes `used`, and later the declaration's shadings in SceneMesh.
    if (id >= used.size()) return Fail("mesh \"" + node.resourceName + "\" has a face with an unknown shading id");
    used[id] = true;
  }
  size_t usedCount = 0;
  for (bool u : used) usedCount += u ? 1 : 0;
  for (uint32_t id = 0; id < used.size(); ++id) {
    // Declared shadings without faces make no mesh, so they cause no material or warning either.
    if (!used[id]) continue;
    bool vertexColors = false;
    const int32_t material = MaterialFor(modifier, id, vertexColors, out);
    uint32_t index = 0;
    if (!SceneMesh(found->second, id, material, vertexColors, usedCount > 1, out, index)) return false;
    meshes.push_back(index);
  }
  return true;
}

// Makes one scene node per instance of node `index` (one per instance of
// each parent), after the instances of all its ancestors. The walk up the
// ancestors keeps its own stack, so deep hierarchies cannot exhaust the
// thread's.
bool SceneAssembler::Expand(size_t index, ZUNOScene& out) {
  // The node was already finished as an ancestor of an earlier one; a second run would duplicate
  // its instances.
  if (state_[index] == 2) return true;
  struct Step {
    size_t node;
    size_t nextParent;
  };
  std::vector<Step> stack = {{index, 0}};
  state_[index] = 1;
  while (!stack.empty()) {
    // The push below can move the stack's entries and leave this reference dangling, so the loop
    // starts again right after it and fetches the top anew.
    Step& top = stack.back();
    const U3DNodeBlock& node = nodes_[top.node];
    if (top.nextParent < node.parents.size()) {
      // The counter moves on before the parent is looked at, so when this entry comes back to the
      // top it continues with the next link.
      const std::string& parent = node.parents[top.nextParent++].name;
      auto found = parent.empty() ? nodeByName_.end() : nodeByName_.find(parent);
      // An empty name stands for the top level. Unknown parents are passed over here too and
      // reported by Instantiate; finished ones need no more work.
      if (found == nodeByName_.end() || state_[found->second] == 2) continue;
      // State 1 means the parent is still on the stack, so the chain has come back to itself. With
      // A under B and B under A, starting at A pushes B, and B then finds A in state 1. Without
      // this test the loop would go round until the depth limit.
      if (state_[found->second] == 1) return Fail("the file is damaged: node \"" + parent + "\" is its own ancestor");
      if (stack.size() > kMaxHierarchyDepth) return Fail("the file's node hierarchy is too deep");
      state_[found->second] = 1;
      stack.push_back({found->second, 0});
      continue;
    }
    // Copied out first because pop_back ends the life of the entry `top` refers to.
    const size_t done = top.node;
    stack.pop_back();
    if (!Instantiate(done, out)) return false;
    state_[done] = 2;
  }
  return true;
}

// Adds the node's instances to out.nodes, one per parent link and instance of that parent. A node
// linked to the top level and to a parent with three instances gets 1 + 3 = 4. The parents must be
// finished, because their lists in instances_ are read here.
bool SceneAssembler::Instantiate(size_t index, ZUNOScene& out) {
  const U3DNodeBlock& node = nodes_[index];
  std::vector<uint32_t> meshes;
  if (!MeshesOf(node, meshes, out)) return false;
  std::vector<int32_t> mine;
  for (const U3DParentLink& parent : node.parents) {
    // One placement with parent -1, the top level. It stands for an empty parent name and also for
    // a parent that does not exist.
    std::vector<int32_t> parentInstances = {-1};
    if (!parent.name.empty()) {
      auto found = nodeByName_.find(parent.name);
      if (found == nodeByName_.end()) {
        Warn("node \"" + node.name + "\" names a parent that does not exist; it is placed at the top level");
      } else {
        parentInstances = instances_[found->second];
      }
    }
    for (int32_t parentInstance : parentInstances) {
      // Instances multiply; their count and the memory they take (long names
      // copied into every instance) stay within bounds tied to the file.
      instanceBytes_ += sizeof(ZUNOSceneNode) + node.name.size() + sizeof(uint32_t) * meshes.size();
      // Tested before the instance is built, so neither limit can be passed by more than the one
      // addition just counted.
      if (out.nodes.size() >= kMaxNodeInstances || instanceBytes_ > 8 * uint64_t(size_) + (uint64_t(64) << 20)) {
        return Fail("the file's node instances multiply out beyond what can be held");
      }
      ZUNOSceneNode instance;
      instance.name = node.name;
      instance.parent = parentInstance;
      // The transform belongs to the parent link, not to the node, so the same node can sit
      // differently under each parent.
      for (int i = 0; i < 16; ++i) instance.transform[i] = parent.transform[i];
      instance.meshes = meshes;
      // Parents were written before their children, so an instance's parent always has a lower
      // place in out.nodes than the instance.
      mine.push_back(static_cast<int32_t>(out.nodes.size()));
      out.nodes.push_back(std::move(instance));
    }
  }
  instances_[index] = std::move(mine);
  return true;
}

bool SceneAssembler::Build(ZUNOScene& out) {
  state_.assign(nodes_.size(), 0);
  instances_.assign(nodes_.size(), {});
  // Lights and views carry nothing of the model: they stay out of the tree
  // unless other nodes hang under them.
  std::set<std::string> parents;
  // The names are gathered from all nodes first, since a child may come before or after its parent
  // in the file.
  for (const U3DNodeBlock& node : nodes_) {
    for (const U3DParentLink& parent : node.parents) parents.insert(parent.name);
  }
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const bool model = nodes_[i].type == kBlockGroupNode || nodes_[i].type == kBlockModelNode;
    if (!model && parents.count(nodes_[i].name) == 0) continue;
    if (!Expand(i, out)) return false;
  }
  // A mesh that still fails here is shown by no node: the loop above expands all model nodes, and
  // a broken mesh in one of them would have ended it.
  for (U3DMeshRecord& record : meshes_) {
    if (!CheckMesh(record)) Warn(record.error + " (no node shows it)");
  }
  // The triangle test below looks up out.meshes, which stays empty in this mode.
  if (instancesOnly_) return true;
  bool anyTriangle = false;
  for (const ZUNOSceneNode& node : out.nodes) {
    for (uint32_t m : node.meshes) anyTriangle = anyTriangle || out.meshes[m].TriangleCount() > 0;
  }
  // A tree of groups and empty meshes counts as a failure, since there would be nothing to see.
  if (!anyTriangle) return Fail("the U3D file holds no triangle mesh that a node shows");
  return true;
}
}  // namespace

// Builds the full scene, with meshes, materials and images.
bool U3DAssembleScene(U3DFileModel& file, ZUNOScene& out, U3DDiagnostics& diagnostics) {
  return SceneAssembler(file, diagnostics, false).Build(out);
}

// Builds the node tree alone; its mesh numbers refer to file.meshes.
bool U3DAssembleInstances(U3DFileModel& file, ZUNOScene& out, U3DDiagnostics& diagnostics) {
  return SceneAssembler(file, diagnostics, true).Build(out);
}

}  // namespace u3d
