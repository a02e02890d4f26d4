#ifndef ZUNO_U3D_PENDING_NORMALS_H
#define ZUNO_U3D_PENDING_NORMALS_H

// The normals a progressive mesh has read but not yet worked out, and the
// step that works them out once the mesh is complete.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace u3d {

class U3DFaceLists;

// Most normals are re-coded by later updates before any face keeps them, so
// the decoder keeps what each group's values depend on (the faces around its
// position when it was read, and the coded rotations) and works out only the
// groups some face corner still uses once the mesh is complete. Positions
// never change once read, so a face's three position indices stand for its
// normal. A group stays open (its faces are the position's faces now) until
// an update changes those faces or their corners while it still has users;
// only then are its faces' corners written down.
struct U3DPendingNormals {
  static constexpr uint32_t kNoGroup = 0xFFFFFFFFu;
  static constexpr uint32_t kOpen = 0xFFFFFFFFu;  // faceOffset of an open group
  struct Group {
    uint32_t first, count;           // the normals of one position's re-coding
    uint32_t faceOffset, faceCount;  // into faces, unless open
    uint32_t rotationOffset;         // into rotations
    uint32_t position;               // whose re-coding
  };
  struct Rotation {
    uint8_t signs;
    uint32_t magnitude[3];
  };
  struct FaceCorners {
    uint32_t position[3];
  };
  uint32_t firstNormal = 0;       // groupOf[i] belongs to normal firstNormal + i
  std::vector<uint32_t> groupOf;  // kNoGroup: worked out, or used by no face
  std::vector<Group> groups;
  // Per group, the face corners that use one of its normals now. Apart from
  // the groups, as every normal read updates two of them at random places.
  std::vector<uint32_t> users;
  std::vector<FaceCorners> faces;
  std::vector<Rotation> rotations;
  // Per position, its open group or kNoGroup.
  std::vector<uint32_t> openGroup;
  // Groups left by the last compaction. Dropping unused groups copies every
  // live one, so it waits until the groups have doubled since then: over a
  // mesh of many blocks the copying stays linear in its size.
  size_t groupsAfterCompaction = 0;
};

// One vertex split: position cur made from split, new faces from firstNew on.
struct U3DSplitChange {
  uint32_t cur, split, firstNew;
};

// Appends to `out` the corners, before `change`, of the faces that were then
// around a position: the faces around it now but the new ones (`now`,
// largest first), and for split the faces that moved to cur (`moved`,
// largest first; none for other positions), whose corner at cur was at
// split. `facePositions` holds three corners per face as they are now.
void U3DAppendFacesBefore(const U3DSplitChange& change, const uint32_t* now, size_t nowCount,
                          const uint32_t* moved, size_t movedCount, const uint32_t* facePositions,
                          std::vector<U3DPendingNormals::FaceCorners>* out);

// The mesh as it is now: what open groups read their faces from.
struct U3DMeshNow {
  const float* positions;        // x y z; every position any face names
  const uint32_t* facePositions;  // three per face
  const U3DFaceLists* faces;     // per position, the faces around it
};

// Works out the normals of every group with users, from the face normals of
// its faces (degenerate faces left out) and its rotations of quantisation
// `step`, into `normals` (x y z, numbered as the mesh numbers them; it must
// hold every group's normals). Big meshes are shared out over up to
// `threads` threads (0: as many as suit the work and the machine); the
// values do not depend on how many run. Sets the x87 precision it needs on
// every thread itself.
void U3DWorkOutPendingNormals(const U3DPendingNormals& pending, const U3DMeshNow& mesh, float step,
                              float* normals, unsigned threads = 0);

}  // namespace u3d

#endif
