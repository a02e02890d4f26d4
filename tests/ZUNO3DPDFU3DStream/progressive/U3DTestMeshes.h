#ifndef ZUNO_TESTS_U3D_TEST_MESHES_H
#define ZUNO_TESTS_U3D_TEST_MESHES_H

// Small meshes with known structure for the progressive encoder tests.

#include <cstdint>

#include "U3DMeshDeclaration.h"

namespace u3dtest {

struct TestMesh {
  u3d::U3DMeshDeclaration declaration;
  u3d::U3DMeshUnderConstruction mesh;
};

// A UV sphere of `rings` x `segments` quads (two triangles each) with per
// position normals; about 2 * rings * segments triangles.
TestMesh MakeSphere(uint32_t rings, uint32_t segments, float radius);

// A grid of quads with colour and texture coordinate seams (each quad's
// corners index their own attribute values on alternate rows), two
// shadings, three faces sharing one edge, an isolated vertex, a face with a
// repeated corner and a face with two corners at the same place.
TestMesh MakeAwkwardGrid(uint32_t size);

}  // namespace u3dtest

#endif
