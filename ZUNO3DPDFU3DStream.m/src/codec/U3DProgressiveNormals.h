#ifndef ZUNO_U3D_PROGRESSIVE_NORMALS_H
#define ZUNO_U3D_PROGRESSIVE_NORMALS_H

// Normal prediction of the progressive mesh block. A position's new normals
// are coded as rotations of predictions built from the normals of the faces
// around it. The arithmetic follows the reference writer's x87 code so that
// the values come out as it wrote them; the stream never depends on it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace u3d {

struct U3DVec3f {
  float x = 0, y = 0, z = 0;
};

// The unit normal of triangle (a, b, c), or false when it is degenerate.
bool U3DFaceNormal(const float* a, const float* b, const float* c, U3DVec3f* normal);

// `count` predictions from the face normals around a position (degenerate
// faces left out), in the order the faces are visited. Zero vectors when
// there are no face normals. `scratch` is reused between calls.
void U3DPredictNormals(const U3DVec3f* faceNormals, size_t faces, uint32_t count,
                       std::vector<U3DVec3f>* predictions, std::vector<long double>* scratch);
inline void U3DPredictNormals(const std::vector<U3DVec3f>& faceNormals, uint32_t count,
                              std::vector<U3DVec3f>* predictions, std::vector<long double>* scratch) {
  U3DPredictNormals(faceNormals.data(), faceNormals.size(), count, predictions, scratch);
}

// The single prediction (count 1) of each of two positions, the values
// U3DPredictNormals gives, worked out side by side: each is a chain of
// dependent steps, and two chains keep the processor busier than one.
void U3DPredictOneNormalEach(const U3DVec3f* aFaceNormals, size_t aFaces, const U3DVec3f* bFaceNormals,
                             size_t bFaces, U3DVec3f* a, U3DVec3f* b);

// The normal coded against `prediction` by sign bits (0: w, 1..3: x, y, z
// negative) and the magnitudes of the rotation's vector part.
U3DVec3f U3DRebuildNormal(const U3DVec3f& prediction, uint8_t signs, uint32_t dx, uint32_t dy,
                          uint32_t dz, float step);

// The rotation the encoder writes to turn `prediction` into `normal` (of
// unit length): sign bits and magnitudes in units of `step`, chosen so that
// the decoded normal points as close to `normal` as the grid allows. The
// decoded length is the prediction's.
void U3DQuantiseNormal(const U3DVec3f& prediction, const U3DVec3f& normal, float step,
                       uint8_t* signs, uint32_t magnitudes[3]);

}  // namespace u3d

#endif
