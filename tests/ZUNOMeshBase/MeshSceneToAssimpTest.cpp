// Building assimp scenes for the exporters from the scene model.
#include <gtest/gtest.h>

#include <assimp/material.h>
#include <assimp/scene.h>

#include "MeshSceneToAssimp.h"
#include "MeshTestFiles.h"

namespace {

std::string MaterialName(const aiMaterial& material) {
  aiString name;
  material.Get(AI_MATKEY_NAME, name);
  return name.C_Str();
}

aiVector3D FaceNormal(const aiMesh& mesh, unsigned face) {
  const unsigned* i = mesh.mFaces[face].mIndices;
  return (mesh.mVertices[i[1]] - mesh.mVertices[i[0]]) ^ (mesh.mVertices[i[2]] - mesh.mVertices[i[0]]);
}

TEST(MeshSceneToAssimp, KeepsTreeNamesTransformsAndLeavesUnshownMeshesOut) {
  std::string error;
  MeshAssimpScenePtr out = MeshSceneToAssimp(MeshTwoPartScene(), MeshSceneToAssimpOptions(), error);
  ASSERT_NE(out, nullptr) << error;
  const aiNode& root = *out->mRootNode;
  EXPECT_STREQ(root.mName.C_Str(), "Assembly");
  ASSERT_EQ(root.mNumChildren, 2u);
  EXPECT_STREQ(root.mChildren[0]->mName.C_Str(), "Left");
  EXPECT_EQ(root.mChildren[0]->mParent, &root);
  EXPECT_FLOAT_EQ(root.mChildren[0]->mTransformation.a4, 10.0f);
  EXPECT_FLOAT_EQ(root.mChildren[1]->mTransformation.b1, 1.0f);  // quarter turn: x goes to y
  EXPECT_EQ(out->mNumMeshes, 2u);
  EXPECT_EQ(out->mNumMaterials, 2u);  // every mesh has a material: no default added
  EXPECT_EQ(MaterialName(*out->mMaterials[out->mMeshes[root.mChildren[1]->mMeshes[0]]->mMaterialIndex]), "Blue");
}

TEST(MeshSceneToAssimp, SeveralRootsGetOneCommonRoot) {
  ZUNOScene scene = MeshTwoPartScene();
  scene.nodes.erase(scene.nodes.begin());
  for (ZUNOSceneNode& node : scene.nodes) node.parent = -1;
  std::string error;
  MeshAssimpScenePtr out = MeshSceneToAssimp(scene, MeshSceneToAssimpOptions(), error);
  ASSERT_NE(out, nullptr) << error;
  ASSERT_EQ(out->mRootNode->mNumChildren, 2u);
  EXPECT_STREQ(out->mRootNode->mChildren[1]->mName.C_Str(), "Right");
}

TEST(MeshSceneToAssimp, MaterialNamesBecomeUniqueAndMeshesWithoutOneGetADefault) {
  ZUNOScene scene = MeshTwoPartScene();
  scene.materials[1].name = "Red";
  ZUNOSceneMaterial unnamed;
  scene.materials.push_back(unnamed);
  scene.meshes[1].material = 2;
  scene.meshes[0].material = -1;
  std::string error;
  MeshAssimpScenePtr out = MeshSceneToAssimp(scene, MeshSceneToAssimpOptions(), error);
  ASSERT_NE(out, nullptr) << error;
  ASSERT_EQ(out->mNumMaterials, 4u);
  EXPECT_EQ(MaterialName(*out->mMaterials[0]), "Red");
  EXPECT_EQ(MaterialName(*out->mMaterials[1]), "Red_1");
  EXPECT_EQ(MaterialName(*out->mMaterials[2]), "Material_2");
  EXPECT_EQ(MaterialName(*out->mMaterials[3]), "DefaultMaterial");
  EXPECT_EQ(out->mMeshes[0]->mMaterialIndex, 3u);
}

TEST(MeshSceneToAssimp, BakingPlacesMeshesInWorldSpaceAndKeepsMirroredFacesOutward) {
  ZUNOScene scene = MeshTwoPartScene();
  scene.nodes[1].transform[0] = -1.0;  // mirror "Left" in x
  std::string error;
  MeshSceneToAssimpOptions options;
  options.bakeTransforms = true;
  MeshAssimpScenePtr out = MeshSceneToAssimp(scene, options, error);
  ASSERT_NE(out, nullptr) << error;
  ASSERT_EQ(out->mNumMeshes, 2u);
  EXPECT_EQ(out->mRootNode->mNumChildren, 0u);
  EXPECT_EQ(out->mRootNode->mNumMeshes, 2u);

  const aiMesh& left = *out->mMeshes[0];
  EXPECT_FLOAT_EQ(left.mVertices[1].x, 9.0f);  // (1,0,0) mirrored then moved by 10
  for (unsigned f = 0; f < left.mNumFaces; ++f) {
    EXPECT_GT(FaceNormal(left, f).z, 0.0f) << "face " << f;
    EXPECT_FLOAT_EQ(left.mNormals[left.mFaces[f].mIndices[0]].z, 1.0f);
  }
  const aiMesh& right = *out->mMeshes[1];
  EXPECT_FLOAT_EQ(right.mVertices[1].x, 0.0f);  // (2,0,1) turned to (0,2,4)
  EXPECT_FLOAT_EQ(right.mVertices[1].y, 2.0f);
  EXPECT_FLOAT_EQ(right.mVertices[1].z, 4.0f);
}

TEST(MeshSceneToAssimp, RefusesScenesWithoutGeometryGivingTheReason) {
  ZUNOScene broken = MeshTwoPartScene();
  broken.geometryError = "model.pdf: the mesh could not be decoded";
  ZUNOScene empty;
  ZUNOScene badIndices = MeshTwoPartScene();
  for (ZUNOSceneMesh& mesh : badIndices.meshes) mesh.indices.assign(mesh.indices.size(), 99);

  const std::pair<const ZUNOScene*, std::string> cases[] = {
      {&broken, broken.geometryError}, {&empty, "the model holds no triangles"}, {&badIndices, "the model holds no triangles"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - cases));
    for (bool bake : {false, true}) {
      SCOPED_TRACE(bake ? "transforms baked" : "transforms kept");
      MeshSceneToAssimpOptions options;
      options.bakeTransforms = bake;
      std::string error;
      EXPECT_EQ(MeshSceneToAssimp(*c.first, options, error), nullptr);
      EXPECT_EQ(error, c.second);
    }
  }
}

}  // namespace
