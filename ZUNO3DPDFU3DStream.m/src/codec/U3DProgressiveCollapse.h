#ifndef ZUNO_U3D_PROGRESSIVE_COLLAPSE_H
#define ZUNO_U3D_PROGRESSIVE_COLLAPSE_H

// The order in which a progressive mesh is built up: the mesh is run down to
// nothing by half-edge collapses, and the encoder writes the matching vertex
// splits in reverse. Intermediate meshes need no visual quality (every file is
// read to its full resolution), so the order is chosen for compactness and
// speed: each position collapses into its nearest neighbour, in rounds that
// keep the faces around every position few.

#include <cstdint>
#include <vector>

namespace u3d {

// Faces are triangles of three distinct corners (original vertex numbers).
struct U3DSplitPlan {
  static constexpr uint32_t kNever = 0xFFFFFFFFu;

  // order[i]: the original vertex that update i adds; rank[v] is its update.
  std::vector<uint32_t> order;
  std::vector<uint32_t> rank;
  // Per update, the split position (an update number, below i; 0 for i < 2).
  std::vector<uint32_t> split;
  // Per update, the faces it creates (original face numbers), in the order
  // they are written: newFaces[newFaceStart[i] .. newFaceStart[i + 1]).
  std::vector<uint32_t> newFaceStart;
  std::vector<uint32_t> newFaces;
  // Per entry of newFaces, the update numbers of its three corners (in the
  // face's own corner order) when it is created: the split, the new position
  // and the third position.
  std::vector<uint32_t> newFaceCorners;
  // Per original face, the update whose split moves it off its split
  // position, listed per update like the new faces.
  std::vector<uint32_t> movedStart;
  std::vector<uint32_t> moved;
  // Per update number q, the last update that re-codes the normals at q
  // (kNever when none does).
  std::vector<uint32_t> lastRecode;
};

// Plans the splits of a mesh of `positionCount` positions (x y z each in
// `positions`) and `faces.size() / 3` faces. `threaded`: a second thread may
// share the work (the plan is the same either way).
void U3DPlanSplits(const std::vector<float>& positions, uint32_t positionCount,
                   const std::vector<uint32_t>& faces, U3DSplitPlan* plan, bool threaded = false);

}  // namespace u3d

#endif
