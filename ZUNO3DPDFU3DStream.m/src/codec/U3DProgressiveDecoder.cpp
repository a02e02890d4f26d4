#include "U3DProgressiveDecoder.h"

#include <algorithm>
#include <cstdio>

#include "U3DProgressiveArithmetic.h"
#include "U3DProgressiveContexts.h"
#include "U3DProgressiveMeshLayout.h"
#include "U3DPendingNormals.h"
#include "U3DProgressiveNormals.h"
#include "U3DProgressiveState.h"

namespace u3d {

bool U3DBuildProgressiveState(const U3DMeshUnderConstruction& mesh, U3DProgressiveState* state) {
  const uint32_t positions = mesh.ResolutionNow();
  state->adjacency.Reset(positions);
  const uint32_t faces = mesh.FaceCount();
  if (mesh.facePositions.size() != static_cast<size_t>(faces) * 3) return false;
  for (uint32_t f = 0; f < faces; ++f) {
    for (int c = 0; c < 3; ++c) {
      const uint32_t p = mesh.facePositions[3 * f + c];
      if (p >= positions) return false;
      state->adjacency.Insert(p, f);
    }
  }
  return true;
}

void U3DApplySplitAdjacency(U3DProgressiveState& state, const std::vector<uint32_t>& facePositions, uint32_t cur,
                            uint32_t split, const U3DOrderedSet& moved, uint32_t firstNew, uint32_t newFaces,
                            std::vector<uint32_t>& scratch, U3DOrderedSet& recoded) {
  state.adjacency.Append();  // adj(cur)
  if (cur > 0) state.adjacency.MoveAll(split, cur, moved);
  // New faces number above every face listed so far.
  for (uint32_t f = firstNew; f < firstNew + newFaces; ++f) {
    for (int c = 0; c < 3; ++c) state.adjacency.InsertLargest(facePositions[3 * static_cast<size_t>(f) + c], f);
  }
  // Taken before the moves apply: a moved face still names split, not cur.
  scratch.clear();
  for (uint32_t g : state.adjacency[cur]) {
    for (int c = 0; c < 3; ++c) scratch.push_back(facePositions[3 * static_cast<size_t>(g) + c]);
  }
  recoded.AssignUnordered(scratch);
}

namespace {

using namespace progressive;

// Work allowed per block beyond this many units per coded bit: a hostile
// block can make one position touch every face, and each update walks the
// faces around two positions.
constexpr uint32_t kUnassignedNormal = 0xFFFFFFFFu;
constexpr uint64_t kWorkPerBit = 256;
constexpr uint64_t kWorkAllowance = uint64_t{1} << 26;
// Faces, normals, colours and texture coordinates a block may add, beyond
// this many per byte of its data. Adaptive contexts can code an element in a
// small fraction of a bit, so without it a small hostile block could ask for
// gigabytes; files in circulation stay near one element per byte.
constexpr uint64_t kElementsPerByte = 16;
constexpr uint64_t kElementAllowance = uint64_t{1} << 16;

struct PendingChange {
  uint32_t* corner;  // the face corner to overwrite when the update completes
  uint32_t value;
};

class BlockDecoder {
 public:
  BlockDecoder(const U3DMeshDeclaration& declaration, U3DMeshUnderConstruction& mesh,
               U3DProgressiveState& state, U3DBitReader& reader, std::string& error, bool normalValues)
      : d_(declaration), m_(mesh), s_(state), r_(reader), error_(error),
        layout_(declaration), normalValues_(normalValues) {}

  bool Run();

 private:
  bool Update(uint32_t cur);
  bool ReadSplit(uint32_t cur, uint32_t* split);
  bool ReadNewAttributes(AttributeKind kind, uint32_t split);
  bool ReadNewFaces(uint32_t cur, uint32_t split, uint32_t* newFaces);
  bool ReadStayMove(uint32_t split);
  bool ReadMovedAttributes(uint32_t cur, uint32_t split);
  bool ReadNewFaceAttributes(uint32_t firstNew, uint32_t newFaces, uint32_t split);
  bool ReadCornerValue(AttributeKind kind, uint32_t layer, uint32_t p, uint32_t* value);
  void Bookkeeping(uint32_t cur, uint32_t split, uint32_t firstNew, uint32_t newFaces);
  bool ReadPosition(uint32_t cur, uint32_t split);
  bool ReadNormals(uint32_t cur, uint32_t split, uint32_t firstNew);
  // The open groups whose faces or corners this update changed (before
  // ReadNormals opens new ones), and, after it, writing down the faces of
  // those still used as they were before the update.
  void FindStaleGroups(uint32_t cur, uint32_t split, uint32_t firstNew);
  void CloseStaleGroups(uint32_t cur, uint32_t split, uint32_t firstNew);
  // At the end of a block: works out the pending normals some face uses
  // when the mesh is complete, else drops the unused ones.
  void SettleNormals(bool complete);

  // attr(kind, layer, p): the attribute indices at p's corners of the faces around p.
  void AttributeSet(AttributeKind kind, uint32_t layer, uint32_t p, U3DOrderedSet* out);
  uint32_t CornerAt(uint32_t face, uint32_t p) const;
  bool Spend(uint64_t units);
  bool Grow(uint64_t elements);
  bool Fail(const char* what);
  bool CheckReader();

  const U3DMeshDeclaration& d_;
  U3DMeshUnderConstruction& m_;
  U3DProgressiveState& s_;
  U3DBitReader& r_;
  std::string& error_;
  U3DMeshLayout layout_;
  const bool normalValues_;  // false: the normals' values are left zero
  // Whether any face can carry colours or texture coordinates.
  const bool attributes_ = layout_.HasCorners(kDiffuse) || layout_.HasCorners(kSpecular) ||
                           layout_.HasCorners(kTexture);

  uint32_t update_ = 0;
  uint64_t workLeft_ = 0;
  uint64_t elementsLeft_ = 0;
  // Attribute triples of the last new face per kind; they start at 0 in every block.
  uint32_t previous_[kAttributeKinds][3] = {};
  // Attribute counts at the start of the update and the entries it adds.
  uint32_t oldCount_[kAttributeKinds] = {};
  uint32_t newCount_[kAttributeKinds] = {};

  U3DSetView around_;         // B, as the adjacency lists it until the bookkeeping
  U3DOrderedSet corners_;     // C
  U3DOrderedSet left_, right_;
  U3DStayMoveSides sides_;
  U3DOrderedSet moved_;       // M
  U3DOrderedSet recoded_;     // J
  U3DOrderedSet scratchSet_;
  std::vector<PendingChange> changes_;
  std::vector<uint32_t> scratch_;
  std::vector<uint32_t> indices_;  // normal indices of the faces at one position
  struct StaleGroup {
    uint32_t position, group;
  };
  std::vector<StaleGroup> stale_;
};

bool BlockDecoder::Fail(const char* what) {
  error_ = "progressive mesh '" + d_.name + "', update " + std::to_string(update_) + ": " + what;
  return false;
}

bool BlockDecoder::CheckReader() {
  if (r_.Ok()) return true;
  return Fail(r_.GetStatus() == U3DBitReader::Status::kTruncated ? "the block's data ends early"
                                                                  : "the coded data is corrupt");
}

bool BlockDecoder::Grow(uint64_t elements) {
  if (elements > elementsLeft_) return Fail("the block describes more than its size allows");
  elementsLeft_ -= elements;
  return true;
}

bool BlockDecoder::Spend(uint64_t units) {
  if (units > workLeft_) return Fail("the block asks for more work than its size allows");
  workLeft_ -= units;
  return true;
}

uint32_t BlockDecoder::CornerAt(uint32_t face, uint32_t p) const {
  return U3DCornerOf(&m_.facePositions[3 * static_cast<size_t>(face)], p);
}

void BlockDecoder::AttributeSet(AttributeKind kind, uint32_t layer, uint32_t p,
                                U3DOrderedSet* out) {
  out->Clear();
  // The first update of a mesh splits no position yet: nothing to predict from.
  if (p >= s_.adjacency.Positions()) return;
  for (uint32_t g : s_.adjacency[p]) {
    if (!layout_.Carries(m_.faceShading[g], kind, layer)) continue;
    out->Insert(*layout_.Corner(m_, kind, layer, g, CornerAt(g, p)));
  }
}

bool BlockDecoder::Run() {
  const uint32_t chainIndex = r_.ReadU32();
  const uint32_t start = r_.ReadU32();
  const uint32_t end = r_.ReadU32();
  (void)chainIndex;
  if (!CheckReader()) return false;
  const uint32_t limit = std::min(d_.finalMaximumResolution, d_.positionCount);
  if (start != m_.ResolutionNow()) {
    char text[120];
    std::snprintf(text, sizeof text, "block starts at resolution %u but the mesh has %u positions",
                  start, m_.ResolutionNow());
    return Fail(text);
  }
  if (end < start || end > limit) return Fail("block end resolution out of range");
  // Every update from resolution 2 on codes a split index of at least one
  // bit, so the update count is bounded by the bits left.
  const uint64_t bits = static_cast<uint64_t>(r_.BytesLeft()) * 8;
  if (end - start > bits + 64) return Fail("more updates than the block has bytes for");
  workLeft_ = kWorkAllowance + kWorkPerBit * bits;
  elementsLeft_ = kElementAllowance + kElementsPerByte * r_.BytesLeft();

  // Room up front for the updates the block declares, but for no more than
  // one a byte: real files take tens of bits an update, and a hostile block
  // that claims one a bit must decode its updates before they cost memory.
  const uint32_t updates = static_cast<uint32_t>(std::min<uint64_t>(end - start, r_.BytesLeft() + 1));
  U3DReserveGrowing(m_.positions, m_.positions.size() + 3 * static_cast<size_t>(updates));
  s_.adjacency.Reserve(start + updates);
  if (s_.pending.groupOf.empty()) s_.pending.firstNormal = static_cast<uint32_t>(m_.normals.size() / 3);
  for (uint32_t cur = start; cur < end; ++cur) {
    update_ = cur;
    if (!Update(cur)) return false;
  }
  // Every writer ends the block with a flush that covers the code windows
  // of its last values; a window past the data means bytes were lost, and
  // the last values read may be wrong without any other sign.
  if (r_.WindowPastEnd()) return Fail("the block's data ends early");
  if (!d_.NormalsExcluded()) SettleNormals(end == limit);
  return true;
}

bool BlockDecoder::Update(uint32_t cur) {
  uint32_t split;
  if (!ReadSplit(cur, &split)) return false;
  for (uint32_t k = 0; k < kAttributeKinds; ++k) {
    oldCount_[k] = layout_.Count(m_, static_cast<AttributeKind>(k));
    newCount_[k] = 0;
  }
  for (uint32_t k = 0; k < kAttributeKinds; ++k) {
    if (!ReadNewAttributes(static_cast<AttributeKind>(k), split)) return false;
  }
  const uint32_t firstNew = m_.FaceCount();
  uint32_t newFaces;
  if (!ReadNewFaces(cur, split, &newFaces)) return false;
  if (!ReadStayMove(split)) return false;
  changes_.clear();
  if (!ReadMovedAttributes(cur, split)) return false;
  if (!ReadNewFaceAttributes(firstNew, newFaces, split)) return false;
  Bookkeeping(cur, split, firstNew, newFaces);
  if (!ReadPosition(cur, split)) return false;
  for (const PendingChange& change : changes_) *change.corner = change.value;
  if (!d_.NormalsExcluded() && !ReadNormals(cur, split, firstNew)) return false;
  return true;
}

bool BlockDecoder::ReadSplit(uint32_t cur, uint32_t* split) {
  *split = r_.ReadCompressedU32(ResolutionContext(cur));
  if (!CheckReader()) return false;
  // Below two positions there is nothing to split; the index is still coded.
  if (cur <= 1) *split = 0;
  else if (*split >= cur) return Fail("split position out of range");
  around_ = U3DSetView();
  corners_.Clear();
  if (cur == 0) return true;
  // Read by the position's prediction at the end of the update.
  U3DPrefetch(&m_.positions[3 * static_cast<size_t>(*split)]);
  const U3DSetView faces = s_.adjacency[*split];
  if (!Spend(1 + faces.Size())) return false;
  around_ = faces;
  if (attributes_) {
    for (uint32_t g : faces) U3DPrefetch(&m_.faceShading[g]);
  }
  scratch_.resize(3 * faces.Size());
  uint32_t* corner = scratch_.data();
  for (uint32_t g : faces) {
    const uint32_t* p = &m_.facePositions[3 * static_cast<size_t>(g)];
    for (int c = 0; c < 3; ++c) {
      *corner = p[c];
      corner += p[c] != *split;
    }
  }
  scratch_.resize(static_cast<size_t>(corner - scratch_.data()));
  corners_.AssignUnordered(scratch_);
  // Most of these are among the positions whose normals the update re-codes.
  for (uint32_t p : corners_) s_.adjacency.Prefetch(p);
  return true;
}

bool BlockDecoder::ReadNewAttributes(AttributeKind kind, uint32_t split) {
  const AttributeCoding& coding = kAttributeCoding[kind];
  const uint16_t count = r_.ReadCompressedU16(coding.countContext);
  if (!CheckReader()) return false;
  if (count == 0) return true;
  const uint64_t total = static_cast<uint64_t>(oldCount_[kind]) + count;
  if (total > layout_.Maximum(kind)) return Fail("more colours or texture coordinates than declared");
  if (!Spend(count) || !Grow(count)) return false;
  // Prediction: the average of the values at the split position, in layer 0.
  AttributeSet(kind, 0, split, &scratchSet_);
  float prediction[4];
  U3DAverageOfValues(layout_.Values(m_, kind), scratchSet_, prediction);
  const float step = layout_.Step(kind);
  std::vector<float>& out = layout_.Values(m_, kind);
  for (uint16_t j = 0; j < count; ++j) {
    const uint8_t signs = r_.ReadCompressedU8(coding.signContext);
    uint32_t magnitude[4];
    for (int c = 0; c < 4; ++c) magnitude[c] = r_.ReadCompressedU32(coding.diffContext + c);
    if (!CheckReader()) return false;
    float value[4];
    for (int c = 0; c < 4; ++c) {
      // Colours travel blue, green, red, alpha in these blocks.
      const int component = coding.componentOrder[c];
      value[component] = U3DRebuildQuantised(prediction[component], step, (signs >> c) & 1,
                                             magnitude[c]);
    }
    out.insert(out.end(), value, value + 4);
  }
  newCount_[kind] = count;
  return true;
}

bool BlockDecoder::ReadNewFaces(uint32_t cur, uint32_t split, uint32_t* newFaces) {
  const uint32_t n = r_.ReadCompressedU32(kFaceCount);
  if (!CheckReader()) return false;
  left_.Clear();
  right_.Clear();
  *newFaces = 0;
  if (n == 0) return true;
  if (cur < 2) return Fail("new faces before the mesh has two positions");
  if (static_cast<uint64_t>(m_.FaceCount()) + n > d_.faceCount) return Fail("more faces than declared");
  if (!Spend(n) || !Grow(n)) return false;
  const uint32_t shadings = static_cast<uint32_t>(d_.shadings.size());
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t shading = r_.ReadCompressedU32(kShading);
    const uint8_t orientation = r_.ReadCompressedU8(kFaceOrientation);
    const uint8_t type = r_.ReadCompressedU8(kThirdPositionType);
    uint32_t third = 0;
    if (type == kLocal) {
      const uint32_t local = r_.ReadCompressedU32(kLocalThirdPosition);
      if (!CheckReader()) return false;
      if (local >= corners_.Size()) return Fail("local third position out of range");
      third = corners_[local];
    } else {
      third = r_.ReadCompressedU32(ResolutionContext(cur));
      if (!CheckReader()) return false;
      if (third >= cur) return Fail("third position out of range");
      corners_.Insert(third);
    }
    if (!CheckReader()) return false;
    if (shading >= shadings) return Fail("shading id out of range");
    if (type != kLocal && type != kGlobal) return Fail("unknown third position type");
    if (orientation != kLeft && orientation != kRight) return Fail("unknown face orientation");
    if (third == split) return Fail("new face with two equal corners");
    uint32_t corner[3];
    if (orientation == kLeft) {
      left_.Insert(third);
      corner[0] = split, corner[1] = cur, corner[2] = third;
    } else {
      right_.Insert(third);
      corner[0] = cur, corner[1] = split, corner[2] = third;
    }
    layout_.AppendFace(m_, shading, corner);
    if (layout_.HasNormals()) {
      // Set when the normals of its corners are read, later in this update.
      for (int c = 0; c < 3; ++c) m_.faceNormals[m_.faceNormals.size() - 3 + c] = kUnassignedNormal;
    }
  }
  *newFaces = n;
  return true;
}

bool BlockDecoder::ReadStayMove(uint32_t split) {
  bool unknownFlag = false;
  const bool walked = U3DWalkStayMove(m_.facePositions, split, around_, left_, right_, sides_, moved_,
                                      [this, &unknownFlag](uint32_t, uint32_t prediction) -> uint32_t {
                                        const uint8_t flag = r_.ReadCompressedU8(kStayMove0 + prediction);
                                        if (!CheckReader()) return 2;
                                        unknownFlag = flag > 1;
                                        return flag;
                                      });
  if (walked) return true;
  return unknownFlag ? Fail("unknown stay or move flag") : false;
}

bool BlockDecoder::ReadMovedAttributes(uint32_t cur, uint32_t split) {
  for (uint32_t g : moved_) {
    const uint32_t corner = CornerAt(g, split);
    changes_.push_back({&m_.facePositions[3 * static_cast<size_t>(g) + corner], cur});
    if (!attributes_) continue;
    const uint32_t shading = m_.faceShading[g];
    for (const AttributeSlot& slot : layout_.Slots(shading)) {
      const AttributeCoding& coding = kAttributeCoding[slot.kind];
      const uint8_t keep = r_.ReadCompressedU8(coding.keepChangeContext);
      if (!CheckReader()) return false;
      if (keep != kChange) continue;
      const uint8_t type = r_.ReadCompressedU8(coding.keepChangeContext + 1);
      if (!CheckReader()) return false;
      if (type < kChangeNew || type > kChangeGlobal) return Fail("unknown attribute change type");
      const uint32_t v = r_.ReadCompressedU32(coding.keepChangeContext + 1 + type);
      if (!CheckReader()) return false;
      uint32_t index = v;
      if (type == kChangeNew) {
        if (v >= newCount_[slot.kind]) return Fail("new attribute index out of range");
        index = oldCount_[slot.kind] + v;
      } else if (type == kChangeLocal) {
        AttributeSet(slot.kind, slot.layer, split, &scratchSet_);
        if (v >= scratchSet_.Size()) return Fail("local attribute index out of range");
        index = scratchSet_[v];
      } else if (v >= oldCount_[slot.kind] + newCount_[slot.kind]) {
        return Fail("attribute index out of range");
      }
      changes_.push_back({layout_.Corner(m_, slot.kind, slot.layer, g, corner), index});
    }
  }
  return Spend(1 + moved_.Size() + around_.Size());
}

bool BlockDecoder::ReadCornerValue(AttributeKind kind, uint32_t layer, uint32_t p,
                                   uint32_t* value) {
  const AttributeCoding& coding = kAttributeCoding[kind];
  const uint8_t type = r_.ReadCompressedU8(coding.cornerTypeContext);
  const bool local = type == kCornerLocal;
  const uint32_t v = r_.ReadCompressedU32(local ? coding.cornerLocalContext
                                                : coding.cornerGlobalContext);
  if (!CheckReader()) return false;
  if (local) {
    AttributeSet(kind, layer, p, &scratchSet_);
    if (v >= scratchSet_.Size()) return Fail("local attribute index out of range");
    *value = scratchSet_[v];
  } else {
    *value = v;
  }
  if (*value >= oldCount_[kind] + newCount_[kind]) return Fail("attribute index out of range");
  return true;
}

bool BlockDecoder::ReadNewFaceAttributes(uint32_t firstNew, uint32_t newFaces, uint32_t split) {
  for (uint32_t f = firstNew; f < firstNew + newFaces; ++f) {
    const uint32_t* p = &m_.facePositions[3 * static_cast<size_t>(f)];
    const bool leftFace = p[0] == split;
    const uint32_t splitCorner = leftFace ? 0 : 1;
    const uint32_t newCorner = leftFace ? 1 : 0;
    const uint32_t third = p[2];
    for (const AttributeSlot& slot : layout_.Slots(m_.faceShading[f])) {
      const AttributeCoding& coding = kAttributeCoding[slot.kind];
      const uint8_t dup = r_.ReadCompressedU8(coding.dupContext);
      if (!CheckReader()) return false;
      uint32_t* prev = previous_[slot.kind];
      uint32_t value[3] = {0, 0, 0};
      const uint32_t roles[3] = {split, split, third};
      for (int role = 0; role < 3; ++role) {
        if (dup & (1u << role)) {
          value[role] = prev[role];
          if (value[role] >= oldCount_[slot.kind] + newCount_[slot.kind])
            return Fail("attribute index out of range");
        } else if (!ReadCornerValue(slot.kind, slot.layer, roles[role], &value[role])) {
          return false;
        }
      }
      *layout_.Corner(m_, slot.kind, slot.layer, f, splitCorner) = value[0];
      *layout_.Corner(m_, slot.kind, slot.layer, f, newCorner) = value[1];
      *layout_.Corner(m_, slot.kind, slot.layer, f, 2) = value[2];
      for (int role = 0; role < 3; ++role) prev[role] = value[role];
    }
  }
  return true;
}

void BlockDecoder::Bookkeeping(uint32_t cur, uint32_t split, uint32_t firstNew,
                               uint32_t newFaces) {
  U3DApplySplitAdjacency(s_, m_.facePositions, cur, split, moved_, firstNew, newFaces, scratch_, recoded_);
}

bool BlockDecoder::ReadPosition(uint32_t cur, uint32_t split) {
  const uint8_t signs = r_.ReadCompressedU8(kPositionSign);
  uint32_t magnitude[3];
  for (int c = 0; c < 3; ++c) magnitude[c] = r_.ReadCompressedU32(kPositionX + c);
  if (!CheckReader()) return false;
  float prediction[3] = {0, 0, 0};
  if (cur > 0) {
    for (int c = 0; c < 3; ++c) prediction[c] = m_.positions[3 * static_cast<size_t>(split) + c];
  }
  const float step = d_.inverseQuant[0];
  for (int c = 0; c < 3; ++c) {
    m_.positions.push_back(U3DRebuildQuantised(prediction[c], step, (signs >> c) & 1, magnitude[c]));
  }
  return true;
}

void BlockDecoder::FindStaleGroups(uint32_t cur, uint32_t split, uint32_t firstNew) {
  U3DPendingNormals& pending = s_.pending;
  if (pending.openGroup.size() < m_.ResolutionNow())
    pending.openGroup.resize(m_.ResolutionNow(), U3DPendingNormals::kNoGroup);
  stale_.clear();
  // The faces listed at split, the third corners of new faces, and every
  // corner of a moved face: nothing else changes in an update.
  if (cur == 0 || (moved_.Empty() && firstNew == m_.FaceCount())) return;
  auto note = [&](uint32_t p) {
    const uint32_t group = p == cur ? U3DPendingNormals::kNoGroup : pending.openGroup[p];
    if (group == U3DPendingNormals::kNoGroup) return;
    for (const StaleGroup& seen : stale_) {
      if (seen.group == group) return;
    }
    stale_.push_back({p, group});
  };
  note(split);
  for (uint32_t g : moved_) {
    for (int c = 0; c < 3; ++c) note(m_.facePositions[3 * static_cast<size_t>(g) + c]);
  }
  for (uint32_t f = firstNew; f < m_.FaceCount(); ++f) {
    for (int c = 0; c < 3; ++c) note(m_.facePositions[3 * static_cast<size_t>(f) + c]);
  }
}

void BlockDecoder::CloseStaleGroups(uint32_t cur, uint32_t split, uint32_t firstNew) {
  U3DPendingNormals& pending = s_.pending;
  for (const StaleGroup& stale : stale_) {
    if (pending.openGroup[stale.position] == stale.group) pending.openGroup[stale.position] = U3DPendingNormals::kNoGroup;
    // Unused now, never used again: nothing to write down. As an update
    // re-codes every position a face around cur touches (moved faces still
    // naming split), this is every stale group of well-formed and damaged
    // blocks alike; writing down the others keeps their values right should
    // that ever not hold.
    if (pending.users[stale.group] == 0) continue;
    U3DPendingNormals::Group& g = pending.groups[stale.group];
    g.faceOffset = static_cast<uint32_t>(pending.faces.size());
    const U3DSetView now = s_.adjacency[stale.position];
    const U3DSetView moved = stale.position == split ? U3DSetView(moved_) : U3DSetView(nullptr, 0);
    const U3DSplitChange change{cur, split, firstNew};
    U3DAppendFacesBefore(change, now.begin(), now.Size(), moved.begin(), moved.Size(), m_.facePositions.data(),
                         &pending.faces);
    g.faceCount = static_cast<uint32_t>(pending.faces.size()) - g.faceOffset;
  }
}

bool BlockDecoder::ReadNormals(uint32_t cur, uint32_t split, uint32_t firstNew) {
  if (normalValues_) FindStaleGroups(cur, split, firstNew);
  // The faces around the positions of J lie anywhere in memory: ask for
  // all of them at once rather than one miss after another.
  for (uint32_t q : recoded_) {
    for (uint32_t f : s_.adjacency[q]) {
      U3DPrefetch(&m_.facePositions[3 * static_cast<size_t>(f)]);
      U3DPrefetch(&m_.faceNormals[3 * static_cast<size_t>(f)]);
    }
  }
  for (uint32_t q : recoded_) {
    const U3DSetView faces = s_.adjacency[q];
    const uint32_t k = r_.ReadCompressedU32(kNormalCount);
    if (!CheckReader()) return false;
    if (k > faces.Size()) return Fail("more normals at a position than faces around it");
    // The declared normal count is the source's; positions re-code their
    // normals as faces arrive, so the decoded count exceeds it (a cube of 6
    // normals comes back with 65). The work budget bounds it instead.
    if (!Spend(1 + faces.Size() * (1 + static_cast<uint64_t>(k))) || !Grow(k)) return false;
    // Most of these normals are re-coded by later updates before any face
    // keeps them, so their values are worked out at the end of the block,
    // and only for groups some face corner still uses. What the values
    // depend on (the faces around q now) stays in the mesh until an update
    // changes it.
    U3DPendingNormals& pending = s_.pending;
    const uint32_t base = static_cast<uint32_t>(m_.normals.size() / 3);
    const uint32_t group = static_cast<uint32_t>(pending.groups.size());
    U3DPendingNormals::Group g{base, k, static_cast<uint32_t>(pending.faces.size()), 0,
                               static_cast<uint32_t>(pending.rotations.size()), q};
    if (k > 0 && normalValues_) {
      g.faceOffset = U3DPendingNormals::kOpen;
      g.faceCount = static_cast<uint32_t>(faces.Size());
      pending.openGroup[q] = group;
    }
    // The groups of the normals these corners give up are looked up below;
    // fetched while the rotations are read.
    for (uint32_t f : faces) {
      const uint32_t corner = m_.faceNormals[3 * static_cast<size_t>(f) + CornerAt(f, q)];
      if (corner >= pending.firstNormal && corner - pending.firstNormal < pending.groupOf.size())
        U3DPrefetch(pending.groupOf.data() + (corner - pending.firstNormal));
    }
    for (uint32_t e = 0; e < k; ++e) {
      U3DPendingNormals::Rotation rotation;
      rotation.signs = r_.ReadCompressedU8(kNormalSign);
      for (int c = 0; c < 3; ++c) rotation.magnitude[c] = r_.ReadCompressedU32(kNormalX + c);
      if (!CheckReader()) return false;
      pending.rotations.push_back(rotation);
    }
    pending.groups.push_back(g);
    pending.users.push_back(0);
    m_.normals.resize(m_.normals.size() + 3 * static_cast<size_t>(k), 0.0f);
    pending.groupOf.resize(pending.groupOf.size() + k, group);
    // The indices first, then the corners: the corners' look-ups, each a
    // likely miss, then no longer wait for one another behind the decoding.
    indices_.resize(faces.Size());
    const size_t read = r_.ReadCompressedU32s(kNormalIndex, indices_.data(), faces.Size());
    for (size_t i = 0; i < faces.Size(); ++i) {
      if (i == read) return CheckReader();
      if (indices_[i] >= k) return Fail("normal index out of range");
    }
    const uint32_t* e = indices_.data();
    for (uint32_t f : faces) {
      uint32_t& corner = m_.faceNormals[3 * static_cast<size_t>(f) + CornerAt(f, q)];
      if (corner >= pending.firstNormal && corner != kUnassignedNormal) {
        const uint32_t previous = pending.groupOf[corner - pending.firstNormal];
        if (previous != U3DPendingNormals::kNoGroup) --pending.users[previous];
      }
      corner = base + *e++;
    }
    pending.users[group] += static_cast<uint32_t>(faces.Size());
  }
  if (normalValues_) CloseStaleGroups(cur, split, firstNew);
  return true;
}

void BlockDecoder::SettleNormals(bool complete) {
  U3DPendingNormals& pending = s_.pending;
  if (complete) {
    if (normalValues_) {
      const U3DMeshNow now{m_.positions.data(), m_.facePositions.data(), &s_.adjacency};
      U3DWorkOutPendingNormals(pending, now, d_.inverseQuant[1], m_.normals.data());
    }
    pending = U3DPendingNormals();
    return;
  }
  // Keep only the groups some face still uses, renumbered.
  constexpr size_t kFewestGroupsToCompact = 4096;
  if (pending.groups.size() < 2 * pending.groupsAfterCompaction + kFewestGroupsToCompact) return;
  // Compacted in place (every kept group moves down, never up), so the
  // arrays keep their memory for the groups still to come.
  std::vector<uint32_t> renumber(pending.groups.size(), U3DPendingNormals::kNoGroup);
  size_t groupsKept = 0, facesKept = 0, rotationsKept = 0;
  for (size_t i = 0; i < pending.groups.size(); ++i) {
    U3DPendingNormals::Group g = pending.groups[i];
    if (pending.users[i] == 0) continue;
    renumber[i] = static_cast<uint32_t>(groupsKept);
    const bool open = g.faceOffset == U3DPendingNormals::kOpen;
    if (!open && g.faceOffset != facesKept) {
      std::copy(pending.faces.begin() + g.faceOffset, pending.faces.begin() + g.faceOffset + g.faceCount,
                pending.faces.begin() + static_cast<std::ptrdiff_t>(facesKept));
    }
    if (g.rotationOffset != rotationsKept) {
      std::copy(pending.rotations.begin() + g.rotationOffset, pending.rotations.begin() + g.rotationOffset + g.count,
                pending.rotations.begin() + static_cast<std::ptrdiff_t>(rotationsKept));
    }
    if (!open) {
      g.faceOffset = static_cast<uint32_t>(facesKept);
      facesKept += g.faceCount;
    }
    g.rotationOffset = static_cast<uint32_t>(rotationsKept);
    rotationsKept += g.count;
    pending.users[groupsKept] = pending.users[i];
    pending.groups[groupsKept++] = g;
  }
  pending.groups.resize(groupsKept);
  pending.users.resize(groupsKept);
  pending.faces.resize(facesKept);
  pending.rotations.resize(rotationsKept);
  size_t unused = 0;  // leading normals no group holds any more
  for (uint32_t& group : pending.groupOf) {
    if (group != U3DPendingNormals::kNoGroup) group = renumber[group];
  }
  for (uint32_t& group : pending.openGroup) {
    if (group != U3DPendingNormals::kNoGroup) group = renumber[group];
  }
  while (unused < pending.groupOf.size() && pending.groupOf[unused] == U3DPendingNormals::kNoGroup) ++unused;
  pending.groupOf.erase(pending.groupOf.begin(), pending.groupOf.begin() + static_cast<std::ptrdiff_t>(unused));
  pending.firstNormal += static_cast<uint32_t>(unused);
  pending.groupsAfterCompaction = pending.groups.size();
}

}  // namespace

bool U3DDecodeProgressiveContinuation(const U3DMeshDeclaration& declaration,
                                      U3DMeshUnderConstruction& mesh, U3DBitReader& reader,
                                      std::string& error, bool normalValues) {
  if (!mesh.progressive) {
    auto state = std::make_shared<U3DProgressiveState>();
    if (!U3DBuildProgressiveState(mesh, state.get())) {
      error = "progressive mesh '" + declaration.name + "': base mesh corner out of range";
      return false;
    }
    mesh.progressive = std::move(state);
  }
  const U3DExtendedPrecisionScope precision;
  BlockDecoder decoder(declaration, mesh, *mesh.progressive, reader, error, normalValues);
  return decoder.Run();
}

}  // namespace u3d
