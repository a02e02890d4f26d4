#ifndef ZUNO_U3D_PROGRESSIVE_FINAL_NORMALS_H
#define ZUNO_U3D_PROGRESSIVE_FINAL_NORMALS_H

// The normals the progressive encoder writes for a position that no later
// update re-codes: what the faces around it settle, chosen from the mesh as
// it stood at that update. Needs nothing but that snapshot and the decoded
// positions, so it can run away from the walk over the updates (each thread
// with its own writer object and a U3DExtendedPrecisionScope open).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "U3DBitWriter.h"
#include "U3DProgressiveNormals.h"

namespace u3d {

// One face around the position, as it was when the position was coded.
struct U3DFinalNormalFace {
  uint32_t corners[3];    // decoded position numbers
  uint32_t sourceNormal;  // the source normal of its corner at the position
  uint8_t facet;          // 1: that normal is the face's own (smoothing may replace it)
};

struct U3DFinalNormalSettings {
  const float* positions = nullptr;      // decoded positions, x y z; read only
  const float* sourceNormals = nullptr;  // x y z
  float positionStep = 1;
  float normalStep = 1;
  // Facet normals give way to smooth ones within this cosine; off when false.
  bool smoothing = false;
  double smoothingCosine = 1;
};

class U3DFinalNormalWriter {
 public:
  explicit U3DFinalNormalWriter(const U3DFinalNormalSettings& settings) : s_(settings) {}

  // Writes the normals of position q, whose faces (in the update's order)
  // are `faces`; returns how many normals it wrote.
  uint32_t Write(uint32_t q, const U3DFinalNormalFace* faces, size_t count, U3DBitWriter& w);

  // One normal, the prediction itself, shared by `faces` corners (none when
  // there are no faces); returns how many normals that is.
  static uint32_t WritePlaceholder(size_t faces, U3DBitWriter& w);

 private:
  // The facet normals at q replaced by the fewest of the decoder's own
  // predictions (turned only where one strays) that keep every corner within
  // the smoothing angle of its source normal. False, with nothing written,
  // when a corner has no facet normal or no such set is found.
  bool WriteSmoothed(const U3DFinalNormalFace* faces, size_t count, U3DBitWriter& w, uint32_t* written);
  // Turns prediction t, where it strays past the smoothing angle from one of
  // the corners that take it, to their mean; false when that still leaves one
  // of them beyond the angle.
  bool CarryCorners(uint32_t t);
  // The sine of the angle within which the decoded faces around q settle a
  // normal no better than their own corners' quantisation.
  double GeometryTolerance(uint32_t q, const U3DFinalNormalFace* faces, size_t count) const;
  const float* SourceNormal(const U3DFinalNormalFace& face) const {
    return &s_.sourceNormals[3 * static_cast<size_t>(face.sourceNormal)];
  }

  struct Rotation {
    uint8_t signs = 0;
    uint32_t magnitudes[3] = {0, 0, 0};
  };

  const U3DFinalNormalSettings& s_;
  std::vector<U3DVec3f> faceNormals_, predictions_, distinct_;
  std::vector<uint32_t> distinctOfFace_;  // per face: its normal among distinct_
  std::vector<uint32_t> slotOf_;          // per distinct normal: the prediction it is coded against
  std::vector<Rotation> rotations_;       // per prediction: how it is turned
  std::vector<long double> normalScratch_;
};

}  // namespace u3d

#endif
