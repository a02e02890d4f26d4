#include "MeshSceneFromAssimp.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Phong exponents above this count as fully shiny in the scene's 0..1 range.
constexpr float kMaxPhongExponent = 128.0f;

float Clamp01(float v) { return std::isfinite(v) ? std::min(1.0f, std::max(0.0f, v)) : 0.0f; }

bool IsPlaceholderName(const std::string& name) {
  return name.empty() || (name.front() == '<' && name.back() == '>') || name == "$dummy_root";
}

void ReadColor(const aiMaterial& material, const char* key, unsigned type, unsigned index, float out[3]) {
  aiColor4D color;
  if (material.Get(key, type, index, color) != aiReturn_SUCCESS) return;
  out[0] = Clamp01(color.r);
  out[1] = Clamp01(color.g);
  out[2] = Clamp01(color.b);
}

ZUNOSceneMaterial ConvertMaterial(const aiMaterial& material) {
  ZUNOSceneMaterial out;
  aiString name;
  if (material.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS) out.name = name.C_Str();

  // glTF keeps its colour as the base colour; every other reader as diffuse.
  aiColor4D base;
  const bool hasBase = material.Get(AI_MATKEY_BASE_COLOR, base) == aiReturn_SUCCESS;
  if (hasBase) {
    out.diffuse[0] = Clamp01(base.r);
    out.diffuse[1] = Clamp01(base.g);
    out.diffuse[2] = Clamp01(base.b);
  } else {
    ReadColor(material, AI_MATKEY_COLOR_DIFFUSE, out.diffuse);
  }
  ReadColor(material, AI_MATKEY_COLOR_AMBIENT, out.ambient);
  ReadColor(material, AI_MATKEY_COLOR_SPECULAR, out.specular);
  ReadColor(material, AI_MATKEY_COLOR_EMISSIVE, out.emissive);

  float opacity = 1.0f;
  if (material.Get(AI_MATKEY_OPACITY, opacity) == aiReturn_SUCCESS) {
    out.opacity = std::isfinite(opacity) ? Clamp01(opacity) : 1.0f;
  } else if (hasBase) {
    out.opacity = std::isfinite(base.a) ? Clamp01(base.a) : 1.0f;
  }
  float exponent = 0.0f;
  if (material.Get(AI_MATKEY_SHININESS, exponent) == aiReturn_SUCCESS) {
    out.shininess = Clamp01(exponent / kMaxPhongExponent);
  }
  return out;
}

bool AllFinite(const aiVector3D* v, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].z)) return false;
  }
  return true;
}

// Copies the triangles of `in`; returns false (and leaves `out` empty of
// triangles) when it has none. `skipped` counts faces that are not triangles.
bool ConvertMesh(const aiMesh& in, ZUNOSceneMesh& out, size_t& skipped, std::string& error) {
  out.name = in.mName.C_Str();
  if (in.mVertices == nullptr || in.mFaces == nullptr) {
    skipped += in.mNumFaces;
    return false;
  }
  if (!AllFinite(in.mVertices, in.mNumVertices)) {
    error = "mesh \"" + out.name + "\" has coordinates that are not finite numbers";
    return false;
  }
  out.indices.reserve(size_t(in.mNumFaces) * 3);
  for (unsigned f = 0; f < in.mNumFaces; ++f) {
    const aiFace& face = in.mFaces[f];
    if (face.mNumIndices != 3 || face.mIndices == nullptr) {
      ++skipped;
      continue;
    }
    if (face.mIndices[0] >= in.mNumVertices || face.mIndices[1] >= in.mNumVertices ||
        face.mIndices[2] >= in.mNumVertices) {
      error = "mesh \"" + out.name + "\" has a triangle pointing outside its vertices";
      return false;
    }
    out.indices.insert(out.indices.end(), face.mIndices, face.mIndices + 3);
  }
  if (out.indices.empty()) return false;

  out.positions.reserve(size_t(in.mNumVertices) * 3);
  for (unsigned v = 0; v < in.mNumVertices; ++v) {
    out.positions.insert(out.positions.end(), {in.mVertices[v].x, in.mVertices[v].y, in.mVertices[v].z});
  }
  if (in.mNormals != nullptr) {
    out.normals.reserve(size_t(in.mNumVertices) * 3);
    for (unsigned v = 0; v < in.mNumVertices; ++v) {
      aiVector3D n = in.mNormals[v];
      // Normal generation leaves NaN on degenerate triangles.
      if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) n = aiVector3D(0, 0, 1);
      out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
    }
  }
  if (in.mColors[0] != nullptr) {
    out.colors.reserve(size_t(in.mNumVertices) * 4);
    for (unsigned v = 0; v < in.mNumVertices; ++v) {
      const aiColor4D& c = in.mColors[0][v];
      out.colors.insert(out.colors.end(), {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)});
    }
  }
  if (in.mTextureCoords[0] != nullptr) {
    out.texCoords.reserve(size_t(in.mNumVertices) * 2);
    for (unsigned v = 0; v < in.mNumVertices; ++v) {
      const aiVector3D& t = in.mTextureCoords[0][v];
      out.texCoords.insert(out.texCoords.end(),
                           {std::isfinite(t.x) ? t.x : 0.0f, std::isfinite(t.y) ? t.y : 0.0f});
    }
  }
  return true;
}

// assimp's matrices are row-major with the translation in the last column;
// the scene's are column-major.
bool ConvertTransform(const aiMatrix4x4& m, double out[16]) {
  const float rows[4][4] = {{m.a1, m.a2, m.a3, m.a4},
                            {m.b1, m.b2, m.b3, m.b4},
                            {m.c1, m.c2, m.c3, m.c4},
                            {m.d1, m.d2, m.d3, m.d4}};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (!std::isfinite(rows[row][col])) return false;
      out[col * 4 + row] = rows[row][col];
    }
  }
  return true;
}

// Walks the tree without recursion (a hostile file may nest deeply), parents
// first. `meshMap` turns assimp's mesh indices into the scene's (-1: left out).
bool ConvertNodes(const aiNode& root, const std::vector<int32_t>& meshMap, ZUNOScene& out,
                  std::string& error) {
  std::vector<std::pair<const aiNode*, int32_t>> pending{{&root, -1}};
  while (!pending.empty()) {
    const aiNode* node = pending.back().first;
    const int32_t parent = pending.back().second;
    pending.pop_back();

    ZUNOSceneNode converted;
    converted.name = node->mName.C_Str();
    converted.parent = parent;
    if (!ConvertTransform(node->mTransformation, converted.transform)) {
      error = "node \"" + converted.name + "\" has a transform that is not finite";
      return false;
    }
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const unsigned m = node->mMeshes[i];
      if (m < meshMap.size() && meshMap[m] >= 0) converted.meshes.push_back(uint32_t(meshMap[m]));
    }
    out.nodes.push_back(std::move(converted));
    const int32_t index = int32_t(out.nodes.size() - 1);
    // Reverse order so that children come out in file order.
    for (unsigned c = node->mNumChildren; c > 0; --c) {
      if (node->mChildren[c - 1] != nullptr) pending.emplace_back(node->mChildren[c - 1], index);
    }
  }
  return true;
}

// assimp's stand-in for a glTF node without a name: its place, "nodes[12]".
bool IsIndexName(const std::string& name) {
  const std::string prefix = "nodes[";
  if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name.back() != ']') {
    return false;
  }
  for (size_t i = prefix.size(); i + 1 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// A mesh's name without the "-N" that assimp appends when it splits one
// glTF mesh into a mesh per primitive.
std::string MeshBaseName(const std::string& name, size_t siblings) {
  const size_t dash = name.find_last_of('-');
  if (siblings < 2 || dash == std::string::npos || dash + 1 == name.size() || dash == 0) return name;
  for (size_t i = dash + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return name;
  }
  return name.substr(0, dash);
}

// Nodes the file left unnamed take the name of the mesh they show, else the
// file's name and a number.
void NameNodes(ZUNOScene& scene, const std::string& fileStem) {
  size_t unnamed = 0;
  for (ZUNOSceneNode& node : scene.nodes) {
    if (!IsPlaceholderName(node.name) && !IsIndexName(node.name)) continue;
    std::string name;
    if (!node.meshes.empty() && node.meshes[0] < scene.meshes.size()) {
      name = MeshBaseName(scene.meshes[node.meshes[0]].name, node.meshes.size());
    }
    if (IsPlaceholderName(name) || IsIndexName(name)) name = fileStem + " " + std::to_string(++unnamed);
    node.name = name;
  }
}

}  // namespace

bool MeshSceneFromAssimp(const aiScene& in, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                         std::vector<std::string>& warnings, std::string& error) {
  out = ZUNOScene();
  for (unsigned i = 0; i < in.mNumMaterials; ++i) {
    out.materials.push_back(in.mMaterials[i] != nullptr ? ConvertMaterial(*in.mMaterials[i]) : ZUNOSceneMaterial());
  }

  std::vector<int32_t> meshMap(in.mNumMeshes, -1);
  size_t skippedFaces = 0;
  for (unsigned i = 0; i < in.mNumMeshes; ++i) {
    if (in.mMeshes[i] == nullptr) continue;
    ZUNOSceneMesh mesh;
    if (!ConvertMesh(*in.mMeshes[i], mesh, skippedFaces, error)) {
      if (!error.empty()) return false;
      continue;
    }
    const unsigned material = in.mMeshes[i]->mMaterialIndex;
    mesh.material = material < out.materials.size() ? int32_t(material) : -1;
    meshMap[i] = int32_t(out.meshes.size());
    out.meshes.push_back(std::move(mesh));
  }
  if (out.meshes.empty()) {
    error = "the file holds no triangles";
    return false;
  }
  if (skippedFaces > 0) {
    warnings.push_back(std::to_string(skippedFaces) + " point or line primitives were left out");
  }

  if (in.mRootNode != nullptr) {
    if (!ConvertNodes(*in.mRootNode, meshMap, out, error)) return false;
    if (IsPlaceholderName(out.nodes[0].name)) out.nodes[0].name = options.fileStem;
    NameNodes(out, options.fileStem);
  }
  return true;
}
