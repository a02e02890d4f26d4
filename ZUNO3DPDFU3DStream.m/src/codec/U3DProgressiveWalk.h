#ifndef ZUNO_U3D_PROGRESSIVE_WALK_H
#define ZUNO_U3D_PROGRESSIVE_WALK_H

// The walk over a progressive mesh's updates that chooses every value the
// blocks carry, keeping the mesh as a decoder sees it. The encoder prepares
// the inputs once; a walker can start at any block, from the mesh as the
// updates before it leave it, so that walkers may take ranges of blocks side
// by side when nothing but the plan carries over (no colours or texture
// coordinates: their values are chosen as the walk goes).

#include <cstdint>
#include <string>
#include <vector>

#include "U3DBlockSymbols.h"
#include "U3DMeshDeclaration.h"
#include "U3DProgressiveCollapse.h"
#include "U3DProgressiveFinalNormals.h"
#include "U3DProgressiveMeshLayout.h"
#include "U3DProgressiveState.h"

namespace u3d {

// What the walk reads and never changes, in update and creation numbers
// (created face f is kept face plan->newFaces[f]).
struct U3DWalkInputs {
  const U3DMeshUnderConstruction* source = nullptr;
  const U3DMeshLayout* layout = nullptr;
  const U3DSplitPlan* plan = nullptr;
  const float* steps = nullptr;     // the declaration's inverse quantisation steps
  std::vector<uint32_t> kept;       // source face of each kept face
  std::vector<float> placed;        // source coordinates of each update's position (x y z)
  std::vector<float> decoded;       // and as the decoder rebuilds them
  std::vector<uint32_t> newFaceShading;  // per created face
  std::vector<uint8_t> sourceCorner;     // created face corner -> its kept face's corner
  std::vector<uint32_t> cornerNormal;    // created face corner -> its source normal
  std::vector<uint32_t> movedFaces;      // plan->moved in created face numbers
  // Per update, the positions it re-codes for the last time:
  // finals[finalStart[u] .. finalStart[u + 1]).
  std::vector<uint32_t> finalStart, finals;
  // Per kept face, bit c: corner c's source normal is the face's own (empty
  // unless facet normals are smoothed).
  std::vector<uint8_t> facetCorners;

  uint32_t SourceAttribute(AttributeKind kind, uint32_t layer, uint32_t keptFace, uint32_t corner) const;
};

// The corner of a face to be created (corners `r`, in update numbers)
// that is the split position.
inline uint32_t U3DSplitCorner(const uint32_t* r, uint32_t split) { return U3DCornerOf(r, split); }

// Fills in->decoded from in->placed and the plan: each update's position
// coded against its split's as the decoder will have rebuilt it. Needs a
// U3DExtendedPrecisionScope.
void U3DRebuildPlacedPositions(U3DWalkInputs* in);

// One block's values as the walk chose them, waiting for its coder. Marks
// in the symbols stand for normals the coder works out: kPlaceholderNormals
// (value: the faces at the position) and kFinalNormals (value: an entry of
// finals).
struct U3DBlockJob {
  static constexpr uint32_t kPlaceholderNormals = 1;
  static constexpr uint32_t kFinalNormals = 2;
  struct FinalNormals {
    uint32_t position, firstFace, faceCount;  // faces in `faces`
  };
  uint32_t index = 0;  // the block's number
  U3DBlockSymbols symbols;
  std::vector<FinalNormals> finals;
  std::vector<U3DFinalNormalFace> faces;  // the finals' faces, one after the other
};

class U3DUpdateWalker {
 public:
  // `in` must outlive the walker.
  explicit U3DUpdateWalker(const U3DWalkInputs& in);

  // Builds the mesh as the updates before `start` leave it, with room for
  // the mesh up to update `end`. Call once, before the first block.
  void Resume(uint32_t start, uint32_t end);
  // The updates that follow go to `job`, block number `index`.
  void BeginBlock(U3DBlockJob& job, uint32_t index);
  // Chooses the values of update `cur`; false, with Failure() saying why,
  // when they cannot be written.
  bool Update(uint32_t cur);

  // Gives back the memory of the mesh; only the results below remain.
  void Release();

  const std::string& Failure() const { return failure_; }
  // Normals written as placeholders so far (the coders count the rest).
  uint32_t PlaceholderNormals() const { return placeholderNormals_; }
  // Colours or texture coordinates written (after Release).
  uint32_t AttributeCount(AttributeKind kind) const { return attributeCounts_[kind]; }

 private:
  void WriteSplit(uint32_t cur, uint32_t split);
  bool WriteNewAttributes(uint32_t cur, uint32_t split);
  void WriteNewFaces(uint32_t cur, uint32_t split);
  void WriteStayMove(uint32_t cur, uint32_t split);
  void WriteMovedAttributes();
  void WriteNewFaceAttributes(uint32_t split);
  void WriteCornerValue(AttributeKind kind, uint32_t layer, uint32_t p, uint32_t value);
  void WritePosition(uint32_t cur, uint32_t split);
  // Records the normals `cur` re-codes: placeholders for positions later
  // updates re-code again, and for the rest what the block's coder needs to
  // work out their final normals.
  void WriteNormals(uint32_t cur);
  void AttributeSet(AttributeKind kind, uint32_t layer, uint32_t p, U3DOrderedSet* out);
  // As U3DMeshLayout::AppendFace, but without normal corners: the walk
  // never reads them (the coders work the final normals out), and on large
  // meshes they would be most of a walker's memory.
  void AppendFace(uint32_t shading, const uint32_t corner[3]);
  uint32_t CornerAt(uint32_t face, uint32_t p) const {
    return U3DCornerOf(&dec_.facePositions[3 * static_cast<size_t>(face)], p);
  }
  bool Fail(const std::string& what) {
    failure_ = what;
    return false;
  }

  const U3DWalkInputs& in_;
  const U3DMeshLayout& layout_;
  const U3DSplitPlan& plan_;
  // The mesh as a decoder sees it, without normal corners; its positions
  // are in_.decoded.
  U3DMeshUnderConstruction dec_;
  U3DProgressiveState state_;
  std::vector<uint32_t> finalIndex_[kAttributeKinds];  // source attribute -> written index
  U3DBlockSymbols* w_ = nullptr;
  U3DBlockJob* job_ = nullptr;
  std::string failure_;
  uint32_t placeholderNormals_ = 0;
  uint32_t attributeCounts_[kAttributeKinds] = {};
  uint32_t previous_[kAttributeKinds][3] = {};
  uint32_t oldCount_[kAttributeKinds] = {};
  uint32_t firstNew_ = 0;
  uint32_t newFaces_ = 0;
  U3DOrderedSet around_, corners_, left_, right_, moved_, recoded_, scratchSet_;
  U3DStayMoveSides sides_;
  std::vector<uint32_t> scratch_;
  std::vector<uint32_t> fresh_;
};

}  // namespace u3d

#endif
