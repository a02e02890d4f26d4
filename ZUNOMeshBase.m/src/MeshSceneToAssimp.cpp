#include "MeshSceneToAssimp.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "ZUNOUpAxis.h"

void MeshAssimpSceneDeleter::operator()(aiScene* scene) const { delete scene; }

namespace {

// The scene keeps shininess from 0 to 1; exporters expect a Phong exponent.
constexpr float kMaxPhongExponent = 128.0f;

aiMatrix4x4 ToAssimpMatrix(const double m[16]) {
  // Column-major in, row-major out.
  return aiMatrix4x4(float(m[0]), float(m[4]), float(m[8]), float(m[12]),    //
                     float(m[1]), float(m[5]), float(m[9]), float(m[13]),    //
                     float(m[2]), float(m[6]), float(m[10]), float(m[14]),   //
                     float(m[3]), float(m[7]), float(m[11]), float(m[15]));
}

// Unique, non-empty names for the scene's materials followed by the default
// material that meshes without one use.
std::vector<std::string> UniqueMaterialNames(const ZUNOScene& scene) {
  std::vector<std::string> names;
  std::set<std::string> used;
  for (size_t i = 0; i <= scene.materials.size(); ++i) {
    std::string base = i == scene.materials.size() ? std::string("DefaultMaterial")
                       : scene.materials[i].name.empty() ? "Material_" + std::to_string(i)
                                                          : scene.materials[i].name;
    std::string name = base;
    for (int n = 1; used.count(name) != 0; ++n) name = base + "_" + std::to_string(n);
    used.insert(name);
    names.push_back(name);
  }
  return names;
}

std::unique_ptr<aiMaterial> ConvertMaterial(const ZUNOSceneMaterial& in, const std::string& name, bool phong) {
  std::unique_ptr<aiMaterial> out(new aiMaterial());
  const aiString materialName(name);
  out->AddProperty(&materialName, AI_MATKEY_NAME);
  const aiColor3D diffuse(in.diffuse[0], in.diffuse[1], in.diffuse[2]);
  const aiColor3D ambient(in.ambient[0], in.ambient[1], in.ambient[2]);
  const aiColor3D specular(in.specular[0], in.specular[1], in.specular[2]);
  const aiColor3D emissive(in.emissive[0], in.emissive[1], in.emissive[2]);
  out->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
  out->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
  out->AddProperty(&in.opacity, 1, AI_MATKEY_OPACITY);
  if (phong) {
    out->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    out->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    const float exponent = in.shininess * kMaxPhongExponent;
    out->AddProperty(&exponent, 1, AI_MATKEY_SHININESS);
  }
  // glTF writes these as they are; without them a glTF viewer would show a
  // dark metal instead of the plain colour.
  // The glTF writer multiplies the opacity into the alpha itself.
  const aiColor4D base(in.diffuse[0], in.diffuse[1], in.diffuse[2], 1.0f);
  out->AddProperty(&base, 1, AI_MATKEY_BASE_COLOR);
  const float metallic = 0.0f;
  const float roughness = 1.0f - 0.5f * in.shininess;
  out->AddProperty(&metallic, 1, AI_MATKEY_METALLIC_FACTOR);
  out->AddProperty(&roughness, 1, AI_MATKEY_ROUGHNESS_FACTOR);
  return out;
}

// World-space placement of one mesh: positions by the matrix, normals by its
// inverse transpose; a mirroring matrix turns the triangles round so that
// they keep facing outwards.
struct Placement {
  bool identity = true;
  aiMatrix4x4 matrix;
  aiMatrix3x3 normalMatrix;
  bool mirrored = false;
};

Placement MakePlacement(const double world[16]) {
  Placement p;
  p.identity = false;
  p.matrix = ToAssimpMatrix(world);
  aiMatrix3x3 linear(p.matrix);
  p.mirrored = linear.Determinant() < 0;
  p.normalMatrix = linear;
  if (std::fabs(linear.Determinant()) > 0) p.normalMatrix.Inverse().Transpose();
  return p;
}

// A triangle-only aiMesh from a mesh whose attributes share one index.
// Triangles that point outside the positions are dropped. Returns null when
// none is left.
std::unique_ptr<aiMesh> ConvertMesh(const ZUNOSceneMesh& unified, unsigned material, const std::string& name,
                                    const Placement& placement) {
  const size_t vertexCount = unified.PositionCount();
  std::vector<uint32_t> triangles;
  triangles.reserve(unified.indices.size());
  for (size_t c = 0; c + 2 < unified.indices.size(); c += 3) {
    if (unified.indices[c] < vertexCount && unified.indices[c + 1] < vertexCount &&
        unified.indices[c + 2] < vertexCount) {
      triangles.insert(triangles.end(), unified.indices.begin() + long(c), unified.indices.begin() + long(c) + 3);
    }
  }
  if (triangles.empty() || vertexCount > 0xffffffffu) return nullptr;

  std::unique_ptr<aiMesh> out(new aiMesh());
  out->mName = aiString(name);
  out->mMaterialIndex = material;
  out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  out->mNumVertices = unsigned(vertexCount);
  out->mVertices = new aiVector3D[vertexCount];
  for (size_t v = 0; v < vertexCount; ++v) {
    const float* p = &unified.positions[v * 3];
    out->mVertices[v] = aiVector3D(p[0], p[1], p[2]);
    if (!placement.identity) out->mVertices[v] = placement.matrix * out->mVertices[v];
  }
  if (unified.normals.size() == vertexCount * 3) {
    out->mNormals = new aiVector3D[vertexCount];
    for (size_t v = 0; v < vertexCount; ++v) {
      const float* n = &unified.normals[v * 3];
      aiVector3D normal(n[0], n[1], n[2]);
      if (!placement.identity) normal = (placement.normalMatrix * normal).NormalizeSafe();
      out->mNormals[v] = normal;
    }
  }
  if (unified.colors.size() == vertexCount * 4) {
    out->mColors[0] = new aiColor4D[vertexCount];
    for (size_t v = 0; v < vertexCount; ++v) {
      const float* c = &unified.colors[v * 4];
      out->mColors[0][v] = aiColor4D(c[0], c[1], c[2], c[3]);
    }
  }
  if (unified.texCoords.size() == vertexCount * 2) {
    out->mTextureCoords[0] = new aiVector3D[vertexCount];
    out->mNumUVComponents[0] = 2;
    for (size_t v = 0; v < vertexCount; ++v) {
      out->mTextureCoords[0][v] = aiVector3D(unified.texCoords[v * 2], unified.texCoords[v * 2 + 1], 0.0f);
    }
  }
  const size_t faceCount = triangles.size() / 3;
  out->mNumFaces = unsigned(faceCount);
  out->mFaces = new aiFace[faceCount];
  for (size_t f = 0; f < faceCount; ++f) {
    aiFace& face = out->mFaces[f];
    face.mNumIndices = 3;
    face.mIndices = new unsigned[3];
    face.mIndices[0] = triangles[f * 3];
    face.mIndices[1] = triangles[f * 3 + (placement.mirrored ? 2 : 1)];
    face.mIndices[2] = triangles[f * 3 + (placement.mirrored ? 1 : 2)];
  }
  return out;
}

// What becomes the aiScene's arrays, owned here until the scene takes it.
struct SceneParts {
  std::vector<std::unique_ptr<aiMesh>> meshes;
  bool needsDefaultMaterial = false;
};

// One default material follows the scene's own for meshes without one.
unsigned MaterialSlot(const ZUNOSceneMesh& mesh, const ZUNOScene& scene, SceneParts& parts) {
  if (mesh.material >= 0 && size_t(mesh.material) < scene.materials.size()) return unsigned(mesh.material);
  parts.needsDefaultMaterial = true;
  return unsigned(scene.materials.size());
}

void AttachMeshes(aiNode& node, const std::vector<unsigned>& meshes) {
  if (meshes.empty()) return;
  node.mNumMeshes = unsigned(meshes.size());
  node.mMeshes = new unsigned[meshes.size()];
  for (size_t i = 0; i < meshes.size(); ++i) node.mMeshes[i] = meshes[i];
}

bool AnyNodeShowsAMesh(const ZUNOScene& scene) {
  for (const ZUNOSceneNode& node : scene.nodes) {
    for (uint32_t m : node.meshes) {
      if (m < scene.meshes.size()) return true;
    }
  }
  return false;
}

std::string RootName(const ZUNOScene& scene) {
  return !scene.nodes.empty() && !scene.nodes[0].name.empty() ? scene.nodes[0].name : std::string("Model");
}

// Every shown mesh in world space, all under the root.
std::unique_ptr<aiNode> BuildBaked(const ZUNOScene& scene, const double turn[16], SceneParts& parts) {
  std::vector<unsigned> shown;
  // A mesh shown by many nodes is unified once.
  std::vector<ZUNOSceneMesh> unified(scene.meshes.size());
  std::vector<bool> isUnified(scene.meshes.size(), false);
  auto add = [&](uint32_t m, const std::string& name, const Placement& placement) {
    if (!isUnified[m]) {
      unified[m] = ZUNOSceneUnifyVertices(scene.meshes[m]);
      isUnified[m] = true;
    }
    std::unique_ptr<aiMesh> converted =
        ConvertMesh(unified[m], MaterialSlot(scene.meshes[m], scene, parts), name, placement);
    if (converted == nullptr) return;
    parts.meshes.push_back(std::move(converted));
    shown.push_back(unsigned(parts.meshes.size() - 1));
  };
  if (AnyNodeShowsAMesh(scene)) {
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
      double local[16], world[16];
      ZUNOSceneWorldTransform(scene, int32_t(n), local);
      ZUNOSceneMultiplyTransforms(turn, local, world);
      const Placement placement = MakePlacement(world);
      for (uint32_t m : scene.nodes[n].meshes) {
        if (m < scene.meshes.size()) add(m, scene.nodes[n].name, placement);
      }
    }
  } else {
    for (uint32_t m = 0; m < scene.meshes.size(); ++m) add(m, scene.meshes[m].name, MakePlacement(turn));
  }
  std::unique_ptr<aiNode> root(new aiNode(RootName(scene)));
  AttachMeshes(*root, shown);
  return root;
}

// The scene's tree as it is, meshes shared between nodes. Several roots, or
// the meshes of a scene where no node shows any, hang under a new root.
std::unique_ptr<aiNode> BuildTree(const ZUNOScene& scene, const double turn[16], SceneParts& parts) {
  // Meshes no node shows are left out, unless no node shows any: then they
  // all hang under the root.
  const bool anyShown = AnyNodeShowsAMesh(scene);
  std::vector<bool> shown(scene.meshes.size(), !anyShown);
  for (const ZUNOSceneNode& node : scene.nodes) {
    for (uint32_t m : node.meshes) {
      if (m < shown.size()) shown[m] = true;
    }
  }
  std::vector<int64_t> meshSlot(scene.meshes.size(), -1);
  for (size_t m = 0; m < scene.meshes.size(); ++m) {
    if (!shown[m]) continue;
    std::unique_ptr<aiMesh> converted = ConvertMesh(ZUNOSceneUnifyVertices(scene.meshes[m]),
                                                    MaterialSlot(scene.meshes[m], scene, parts),
                                                    scene.meshes[m].name, Placement());
    if (converted == nullptr) continue;
    parts.meshes.push_back(std::move(converted));
    meshSlot[m] = int64_t(parts.meshes.size() - 1);
  }

  // First every allocation, each node owned on its own; then the links,
  // which allocate nothing, so a failure never leaves a node owned twice.
  // Nodes whose parent is not earlier in the list count as roots: that keeps
  // a damaged tree from forming a loop.
  const size_t count = scene.nodes.size();
  std::vector<std::unique_ptr<aiNode>> nodes(count);
  std::vector<std::vector<size_t>> children(count);
  std::vector<size_t> roots;
  for (size_t n = 0; n < count; ++n) {
    const ZUNOSceneNode& node = scene.nodes[n];
    nodes[n].reset(new aiNode(node.name));
    const bool isRoot = !(node.parent >= 0 && size_t(node.parent) < n);
    double turned[16];
    ZUNOSceneMultiplyTransforms(turn, node.transform, turned);
    nodes[n]->mTransformation = ToAssimpMatrix(isRoot ? turned : node.transform);
    std::vector<unsigned> meshes;
    for (uint32_t m : node.meshes) {
      if (m < meshSlot.size() && meshSlot[m] >= 0) meshes.push_back(unsigned(meshSlot[m]));
    }
    AttachMeshes(*nodes[n], meshes);
    if (node.parent >= 0 && size_t(node.parent) < n) {
      children[size_t(node.parent)].push_back(n);
    } else {
      roots.push_back(n);
    }
  }
  std::vector<unsigned> freeMeshes;
  if (!anyShown) {
    for (int64_t slot : meshSlot) {
      if (slot >= 0) freeMeshes.push_back(unsigned(slot));
    }
  }
  std::unique_ptr<aiNode> top;
  if (roots.size() != 1 || !freeMeshes.empty()) {
    top.reset(new aiNode(count == 0 ? std::string("Model") : std::string("Root")));
    AttachMeshes(*top, freeMeshes);
    if (count == 0) top->mTransformation = ToAssimpMatrix(turn);
    top->mChildren = new aiNode*[roots.size() + 1];
  }
  for (size_t n = 0; n < count; ++n) {
    if (!children[n].empty()) nodes[n]->mChildren = new aiNode*[children[n].size()];
  }

  auto link = [&](aiNode& parent, size_t child) {
    parent.mChildren[parent.mNumChildren++] = nodes[child].get();
    nodes[child]->mParent = &parent;
  };
  for (size_t n = 0; n < count; ++n) {
    for (size_t child : children[n]) link(*nodes[n], child);
  }
  if (top != nullptr) {
    for (size_t r : roots) link(*top, r);
  } else {
    top = std::move(nodes[roots[0]]);
  }
  for (std::unique_ptr<aiNode>& node : nodes) (void)node.release();  // now owned by their parents
  return top;
}

}  // namespace

MeshAssimpScenePtr MeshSceneToAssimp(const ZUNOScene& scene, const MeshSceneToAssimpOptions& options,
                                     std::string& error) {
  if (!scene.geometryError.empty()) {
    error = scene.geometryError;
    return nullptr;
  }
  MeshAssimpScenePtr out(new aiScene());
  SceneParts parts;
  out->mRootNode = (options.bakeTransforms ? BuildBaked(scene, options.turn, parts) : BuildTree(scene, options.turn, parts)).release();
  if (parts.meshes.empty()) {
    error = "the model holds no triangles";
    return nullptr;
  }

  const std::vector<std::string> names = UniqueMaterialNames(scene);
  const size_t materialCount = scene.materials.size() + (parts.needsDefaultMaterial ? 1 : 0);
  std::vector<std::unique_ptr<aiMaterial>> materials;
  for (size_t i = 0; i < materialCount; ++i) {
    materials.push_back(ConvertMaterial(i < scene.materials.size() ? scene.materials[i] : ZUNOSceneMaterial(), names[i],
                                        options.phongMaterials));
  }

  out->mMeshes = new aiMesh*[parts.meshes.size()];
  out->mMaterials = new aiMaterial*[materials.size()];
  for (std::unique_ptr<aiMesh>& mesh : parts.meshes) out->mMeshes[out->mNumMeshes++] = mesh.release();
  for (std::unique_ptr<aiMaterial>& material : materials) out->mMaterials[out->mNumMaterials++] = material.release();
  return out;
}
