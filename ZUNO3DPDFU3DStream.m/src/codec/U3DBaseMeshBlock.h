#ifndef ZUNO_U3D_BASE_MESH_BLOCK_H
#define ZUNO_U3D_BASE_MESH_BLOCK_H

#include <string>
#include <vector>

#include "U3DBitReader.h"
#include "U3DMeshDeclaration.h"

// The CLOD base mesh continuation block: raw attribute arrays, then every face
// with its shading id and per-corner indices, compressed.
namespace u3d {

// The arrays of a mesh to write, borrowed (from a scene, or from a mesh under
// construction): the layout of U3DMeshUnderConstruction, with counts. They
// must outlive the write.
struct U3DMeshArrays {
  const float* positions = nullptr;  // x y z
  uint32_t positionCount = 0;
  const float* normals = nullptr;  // x y z
  uint32_t normalCount = 0;
  const float* diffuse = nullptr;  // r g b a
  uint32_t diffuseCount = 0;
  const float* specular = nullptr;  // r g b a
  uint32_t specularCount = 0;
  // Floats per coordinate in the array: 4 (u v s t), or 2 (u v; s and t
  // are written as 0).
  const float* texCoords = nullptr;
  uint32_t texCoordCount = 0;
  uint32_t texCoordStride = 4;
  uint32_t faceCount = 0;
  const uint32_t* faceShading = nullptr;  // null: every face has shading id 0
  // Per corner, as in U3DMeshUnderConstruction (null where it is empty).
  const uint32_t* facePositions = nullptr;
  const uint32_t* faceNormals = nullptr;
  const uint32_t* faceDiffuse = nullptr;
  const uint32_t* faceSpecular = nullptr;
  const uint32_t* faceTexCoords = nullptr;
};

// The arrays of `mesh`, borrowed.
U3DMeshArrays U3DArraysOf(const U3DMeshUnderConstruction& mesh);

// A mesh under construction holding copies of `arrays`, with
// `maxTextureLayers` layers per face.
U3DMeshUnderConstruction U3DCopyArrays(const U3DMeshArrays& arrays, uint32_t maxTextureLayers);

// Writes all of `mesh` as the base mesh of `declaration` (which must declare
// at least its counts). `zeroWordAfterFaces`: one more zero word after the
// last face, as the reference writer does. False with `error` when an index
// or a shading id lies outside its array.
bool U3DWriteBaseMesh(const U3DMeshDeclaration& declaration, const U3DMeshArrays& mesh, bool zeroWordAfterFaces,
                      std::vector<uint8_t>& data, std::string& error);

// Reads the block after its name field into `mesh` (replaced), checking every
// count against the declaration and the bytes left and every index against
// its array. False with `error` (naming the mesh) on damaged data.
bool U3DReadBaseMesh(U3DBitReader& r, const U3DMeshDeclaration& declaration, U3DMeshUnderConstruction& mesh,
                     std::string& error);

// Reads only what a measurement needs: the counts (each checked as above)
// and the positions into `mesh` (replaced), with the number of faces in
// `faceCount`; the faces themselves are not decoded.
bool U3DReadBaseMeshPositions(U3DBitReader& r, const U3DMeshDeclaration& declaration, U3DMeshUnderConstruction& mesh,
                              uint32_t& faceCount, std::string& error);

}  // namespace u3d

#endif
