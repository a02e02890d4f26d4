#ifndef ZUNO_MESH_SCENE_TO_ASSIMP_H
#define ZUNO_MESH_SCENE_TO_ASSIMP_H

#include <memory>
#include <string>

#include "ZUNOScene.h"

struct aiScene;

// Deletes an aiScene made by MeshSceneToAssimp (assimp's own destructor
// frees every array it holds).
struct MeshAssimpSceneDeleter {
  void operator()(aiScene* scene) const;
};
using MeshAssimpScenePtr = std::unique_ptr<aiScene, MeshAssimpSceneDeleter>;

struct MeshSceneToAssimpOptions {
  // Put every shown mesh into world space under the root node, once per node
  // that shows it. For formats whose exporters ignore the node tree (STL,
  // PLY); otherwise the tree, names and shared meshes are kept.
  bool bakeTransforms = false;
  // Give materials their specular colour and shininess; without, only the
  // colours a metallic-roughness model has (diffuse, emissive, opacity).
  bool phongMaterials = true;
  // Composed into the root nodes' transforms (or the baked world
  // transforms): the turn from the scene's +Z up to the format's up axis.
  double turn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Builds an assimp scene from `scene`. Meshes without a valid triangle are
// left out; materials get unique, non-empty names (exporters key files on
// them). Returns null with a one-line `error` when nothing would be left to
// write.
MeshAssimpScenePtr MeshSceneToAssimp(const ZUNOScene& scene, const MeshSceneToAssimpOptions& options,
                                     std::string& error);

#endif
