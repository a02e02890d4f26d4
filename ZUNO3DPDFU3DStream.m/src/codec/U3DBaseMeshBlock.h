#ifndef ZUNO_U3D_BASE_MESH_BLOCK_H
#define ZUNO_U3D_BASE_MESH_BLOCK_H

#include <string>
#include <vector>

#include "U3DBitReader.h"
#include "U3DMeshDeclaration.h"

// The CLOD base mesh continuation block: raw attribute arrays, then every face
// with its shading id and per-corner indices, compressed.
namespace u3d {

// Writes all of `mesh` as the base mesh of `declaration` (which must declare
// at least its counts). `zeroWordAfterFaces`: one more zero word after the
// last face, as the reference writer does. False with `error` when an index
// or a shading id lies outside its array.
bool U3DWriteBaseMesh(const U3DMeshDeclaration& declaration, const U3DMeshUnderConstruction& mesh,
                      bool zeroWordAfterFaces, std::vector<uint8_t>& data, std::string& error);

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
