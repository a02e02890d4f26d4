/*
 * Turns a plan of vertex splits into the symbols of a progressive mesh, one update for each new
 * position. The walker keeps a mirror of the mesh as the decoder has it at that moment (dec_ for
 * faces and values, state_ for the faces around each position), so contexts and predictions rest
 * on what the decoder also knows. U3DRebuildPlacedPositions must have filled the decoded positions
 * before updates run. A walker is then brought to its first update by Resume, given a job by
 * BeginBlock, and called with Update for consecutive numbers. Symbols go to the job, and normals
 * that are final go there as face snapshots to be worked out later.
 */
#include "U3DProgressiveWalk.h"

#include <algorithm>
#include <cmath>

#include "U3DProgressiveArithmetic.h"
#include "U3DProgressiveContexts.h"

namespace u3d {
namespace {

using namespace progressive;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Rounds the size of the difference to the nearest whole number of steps; the sign is coded apart.
// A difference of -0.26 with step 0.1 gives floor(0.5 + 2.6) = 3.
uint32_t Magnitude(double difference, float step) {
  const double q = std::floor(0.5 + std::fabs(difference) / step);
  if (!(q >= 0)) return 0;  // not a number
  // The limit is tested before the cast, since converting a double beyond the range of uint32_t is
  // undefined. An infinite quotient ends here too.
  return q >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(q);
}

// Update 0 splits nothing and update 1 can only split position 0, so the plan's entries for these
// two are not consulted.
uint32_t SplitOf(const U3DSplitPlan& plan, uint32_t cur) { return cur <= 1 ? 0 : plan.split[cur]; }

// How update `cur` codes its position against the split's: the sign bits
// and magnitudes written, and the coordinates the decoder rebuilds.
uint8_t PositionDelta(const U3DWalkInputs& in, uint32_t cur, uint32_t split, uint32_t magnitude[3], float rebuilt[3]) {
  // The first position is predicted as the origin. Each later one starts from the split's decoded
  // coordinates, not its placed ones, so rounding errors do not add up along a chain of splits.
  float prediction[3] = {0, 0, 0};
  if (cur > 0) {
    for (int c = 0; c < 3; ++c) prediction[c] = in.decoded[3 * static_cast<size_t>(split) + c];
  }
  uint8_t signs = 0;
  for (int c = 0; c < 3; ++c) {
    const double difference = static_cast<double>(in.placed[3 * static_cast<size_t>(cur) + c]) - prediction[c];
    if (difference < 0) signs = static_cast<uint8_t>(signs | (1 << c));
    magnitude[c] = Magnitude(difference, in.steps[0]);
    rebuilt[c] = U3DRebuildQuantised(prediction[c], in.steps[0], difference < 0, magnitude[c]);
  }
  return signs;
}

}  // namespace

// Goes upwards because each position is predicted from the decoded coordinates of its split, which
// must lie below it and be filled in already.
void U3DRebuildPlacedPositions(U3DWalkInputs* in) {
  const size_t updates = in->placed.size() / 3;
  in->decoded.resize(in->placed.size());
  for (size_t cur = 0; cur < updates; ++cur) {
    uint32_t magnitude[3];
    PositionDelta(*in, static_cast<uint32_t>(cur), SplitOf(*in->plan, static_cast<uint32_t>(cur)), magnitude,
                  &in->decoded[3 * cur]);
  }
}

// Fetches the source mesh's value index for a corner of a kept face; `kept` maps that face to its
// number in the source. Texture coordinates have MaxLayers groups of three per face: with 2
// layers, face 5, layer 1, corner 2 is entry 30 + 3 + 2 = 35.
uint32_t U3DWalkInputs::SourceAttribute(AttributeKind kind, uint32_t layer, uint32_t keptFace,
                                        uint32_t corner) const {
  const size_t f = kept[keptFace];
  switch (kind) {
    case kDiffuse: return source->faceDiffuse[3 * f + corner];
    case kSpecular: return source->faceSpecular[3 * f + corner];
    default: return source->faceTexCoords[3 * layout->MaxLayers() * f + 3 * layer + corner];
  }
}

U3DUpdateWalker::U3DUpdateWalker(const U3DWalkInputs& in) : in_(in), layout_(*in.layout), plan_(*in.plan) {
  // One entry per source value of four floats. kNone means no update has written the value yet;
  // otherwise the entry is its index in the decoder's numbering.
  for (uint32_t k = 0; k < kAttributeKinds; ++k)
    finalIndex_[k].assign(layout_.Values(*in_.source, static_cast<AttributeKind>(k)).size() / 4, kNone);
}

// Reserves room for the mesh as it stands at `end`, then rebuilds shadings, corner positions and
// face lists as they stand before update `start`. No colour or texture coordinate values are
// restored here, and the corners' indices to them are left at zero.
void U3DUpdateWalker::Resume(uint32_t start, uint32_t end) {
  const size_t faces = plan_.newFaceStart[end];
  dec_.faceShading.reserve(faces);
  dec_.facePositions.reserve(3 * faces);
  if (layout_.HasCorners(kDiffuse)) dec_.faceDiffuse.reserve(3 * faces);
  if (layout_.HasCorners(kSpecular)) dec_.faceSpecular.reserve(3 * faces);
  if (layout_.MaxLayers() > 0) dec_.faceTexCoords.reserve(3 * static_cast<size_t>(layout_.MaxLayers()) * faces);
  state_.adjacency.Reserve(end);
  if (start == 0) return;
  // The faces made before `start`, as made, then moved update by update.
  const uint32_t made = plan_.newFaceStart[start];
  for (uint32_t e = 0; e < made; ++e) {
    const uint32_t* r = &plan_.newFaceCorners[3 * static_cast<size_t>(e)];
    const uint8_t* role = &in_.sourceCorner[3 * static_cast<size_t>(e)];
    // sourceCorner gives, for each corner of the face as made, which of the plan's corners it is.
    // This yields the same corner order that WriteNewFaces appends.
    const uint32_t corner[3] = {r[role[0]], r[role[1]], r[role[2]]};
    AppendFace(in_.newFaceShading[e], corner);
  }
  // The moves must be replayed in update order, because a face can move more than once. If it goes
  // from 0 to 3 and later from 3 to 7, the second move finds its corner only after the first has
  // written 3 there.
  for (uint32_t cur = 0; cur < start; ++cur) {
    const uint32_t split = SplitOf(plan_, cur);
    for (uint32_t i = plan_.movedStart[cur]; i < plan_.movedStart[cur + 1]; ++i) {
      const uint32_t g = in_.movedFaces[i];
      dec_.facePositions[3 * static_cast<size_t>(g) + CornerAt(g, split)] = cur;
    }
  }
  // Each position's faces, largest first: gathered from the last face down
  // into one array by position, then listed row after row (inserting face
  // by face would visit the rows all over).
  std::vector<uint32_t> first(static_cast<size_t>(start) + 1, 0);
  // Counts are kept one place up, so the running sum turns them into start offsets. Positions with
  // 2, 0 and 1 corners give 0, 2, 2, 3, and position p owns the range from first[p] to first[p +
  // 1].
  for (size_t i = 0; i < 3 * static_cast<size_t>(made); ++i) ++first[dec_.facePositions[i] + 1];
  for (uint32_t p = 0; p < start; ++p) first[p + 1] += first[p];
  std::vector<uint32_t> listed(first[start]);
  std::vector<uint32_t> fill(first.begin(), first.end() - 1);
  for (uint32_t e = made; e-- > 0;) {
    for (int c = 0; c < 3; ++c) listed[fill[dec_.facePositions[3 * static_cast<size_t>(e) + c]]++] = e;
  }
  for (uint32_t p = 0; p < start; ++p) {
    state_.adjacency.Append();
    // Numbers arrive in falling order, so each insertion lands at the end of the row. A face
    // listed twice, having two corners at p, is dropped by Insert.
    for (uint32_t i = first[p]; i < first[p + 1]; ++i) state_.adjacency.Insert(p, listed[i]);
  }
}

void U3DUpdateWalker::Release() {
  // The counts must be taken before dec_ is emptied below, as they are read from it. Swapping with
  // an empty vector gives the memory back, which clear would not do.
  for (uint32_t k = 0; k < kAttributeKinds; ++k) {
    attributeCounts_[k] = layout_.Count(dec_, static_cast<AttributeKind>(k));
    std::vector<uint32_t>().swap(finalIndex_[k]);
  }
  dec_ = U3DMeshUnderConstruction();
  state_ = U3DProgressiveState();
}

// Every array that is in use grows by one face, so that a face number indexes them all alike. The
// zeros are placeholders until WriteNewFaceAttributes fills in the real indices.
void U3DUpdateWalker::AppendFace(uint32_t shading, const uint32_t corner[3]) {
  dec_.faceShading.push_back(shading);
  dec_.facePositions.insert(dec_.facePositions.end(), corner, corner + 3);
  if (layout_.HasCorners(kDiffuse)) dec_.faceDiffuse.insert(dec_.faceDiffuse.end(), 3, 0u);
  if (layout_.HasCorners(kSpecular)) dec_.faceSpecular.insert(dec_.faceSpecular.end(), 3, 0u);
  if (layout_.MaxLayers() > 0) dec_.faceTexCoords.insert(dec_.faceTexCoords.end(), 3 * layout_.MaxLayers(), 0u);
}

// Points the walker at the job, which must stay alive while updates write to it.
void U3DUpdateWalker::BeginBlock(U3DBlockJob& job, uint32_t index) {
  job.index = index;
  job.symbols.Clear();
  job.finals.clear();
  job.faces.clear();
  job_ = &job;
  w_ = &job.symbols;
  // Duplicate flags compare with the last face's values, so each block starts from zeros instead
  // of from what the block before it left. A first value with index 0 therefore counts as a
  // duplicate.
  for (auto& triple : previous_) triple[0] = triple[1] = triple[2] = 0;
}

// Collects the distinct value indices that faces around p have at their corner there, largest
// first. A place in this order is what WriteCornerValue writes, so it must reflect only what the
// decoder has at the same point.
void U3DUpdateWalker::AttributeSet(AttributeKind kind, uint32_t layer, uint32_t p, U3DOrderedSet* out) {
  out->Clear();
  for (uint32_t g : state_.adjacency[p]) {
    if (!layout_.Carries(dec_.faceShading[g], kind, layer)) continue;
    out->Insert(*layout_.Corner(dec_, kind, layer, g, CornerAt(g, p)));
  }
}

// The order of the steps matters. Attributes are predicted and looked up in the face lists as they
// were before the split, so U3DApplySplitAdjacency comes after them. WriteNormals comes last
// because it looks for the new position in faces that WritePosition has only just changed.
bool U3DUpdateWalker::Update(uint32_t cur) {
  const uint32_t split = SplitOf(plan_, cur);
  // The splits to come are known: their rows, faces and positions are
  // fetched ahead, a row two updates early and what it names one early.
  const size_t updates = plan_.split.size();
  // Only positions below `cur` have a row at this point, so a split that names a position still to
  // be made is not fetched.
  if (cur + 2 < updates && plan_.split[cur + 2] < cur) state_.adjacency.Prefetch(plan_.split[cur + 2]);
  if (cur + 1 < updates && cur + 1 > 1 && plan_.split[cur + 1] < cur) {
    const uint32_t next = plan_.split[cur + 1];
    U3DPrefetch(in_.decoded.data() + 3 * static_cast<size_t>(next));
    for (uint32_t g : state_.adjacency[next]) U3DPrefetch(&dec_.facePositions[3 * static_cast<size_t>(g)]);
  }
  WriteSplit(cur, split);
  // Taken before any value is added: new values are numbered upwards from these counts.
  for (uint32_t k = 0; k < kAttributeKinds; ++k) oldCount_[k] = layout_.Count(dec_, static_cast<AttributeKind>(k));
  if (!WriteNewAttributes(cur, split)) return false;
  WriteNewFaces(cur, split);
  WriteStayMove(cur, split);
  WriteMovedAttributes();
  WriteNewFaceAttributes(split);
  U3DApplySplitAdjacency(state_, dec_.facePositions, cur, split, moved_, firstNew_, newFaces_, scratch_, recoded_);
  WritePosition(cur, split);
  if (layout_.HasNormals()) WriteNormals(cur);
  if (!w_->Ok()) return Fail("a value broke the coder's limits");
  return true;
}

void U3DUpdateWalker::WriteSplit(uint32_t cur, uint32_t split) {
  w_->WriteCompressedU32(ResolutionContext(cur), split);
  around_.Clear();
  corners_.Clear();
  if (cur == 0) return;
  // A copy, so the faces to be given stay or move flags remain the old ones after new faces and
  // moves change the lists.
  around_.Assign(state_.adjacency[split]);
  scratch_.clear();
  for (uint32_t g : state_.adjacency[split]) {
    const uint32_t* p = &dec_.facePositions[3 * static_cast<size_t>(g)];
    for (int c = 0; c < 3; ++c) {
      if (p[c] != split) scratch_.push_back(p[c]);
    }
  }
  corners_.AssignUnordered(scratch_);
  // Most of these are among the positions whose normals the update re-codes.
  for (uint32_t p : corners_) state_.adjacency.Prefetch(p);
}

// Writes the values first used by this update's faces, all predicted from the average of those
// already at the split. A kind without corner attributes still writes a count of zero.
bool U3DUpdateWalker::WriteNewAttributes(uint32_t cur, uint32_t split) {
  const uint32_t begin = plan_.newFaceStart[cur], end = plan_.newFaceStart[cur + 1];
  for (uint32_t k = 0; k < kAttributeKinds; ++k) {
    const AttributeKind kind = static_cast<AttributeKind>(k);
    const AttributeCoding& coding = kAttributeCoding[kind];
    if (!layout_.HasCorners(kind)) {
      w_->WriteCompressedU16(coding.countContext, 0);
      continue;
    }
    // The values this update's faces use first, numbered as they come.
    std::vector<uint32_t>& fresh = fresh_;
    fresh.clear();
    for (uint32_t e = begin; e < end; ++e) {
      const uint32_t keptFace = plan_.newFaces[e];
      for (const AttributeSlot& slot : layout_.Slots(in_.newFaceShading[e])) {
        if (slot.kind != kind) continue;
        for (uint32_t c = 0; c < 3; ++c) {
          const uint32_t source = in_.SourceAttribute(kind, slot.layer, keptFace, c);
          if (finalIndex_[k][source] == kNone) {
            // Numbering a value at once keeps it from being written twice, in this update or a
            // later one. With 10 values present, the second fresh one becomes 11, which holds only
            // because the loop below appends them in this same order.
            finalIndex_[k][source] = oldCount_[k] + static_cast<uint32_t>(fresh.size());
            fresh.push_back(source);
          }
        }
      }
    }
    if (fresh.size() > 0xFFFF) return Fail("too many new colours or texture coordinates at one position");
    w_->WriteCompressedU16(coding.countContext, static_cast<uint16_t>(fresh.size()));
    if (fresh.empty()) continue;
    AttributeSet(kind, 0, split, &scratchSet_);
    std::vector<float>& values = layout_.Values(dec_, kind);
    float prediction[4];
    // Worked out once, before any fresh value is appended, so all of them share the same
    // prediction.
    U3DAverageOfValues(values, scratchSet_, prediction);
    const float step = in_.steps[coding.stepIndex];
    const std::vector<float>& sourceValues = layout_.Values((*in_.source), kind);
    for (uint32_t source : fresh) {
      uint8_t signs = 0;
      uint32_t magnitude[4];
      float value[4];
      for (int c = 0; c < 4; ++c) {
        // Sign bits and magnitudes follow the coding order c, while predictions and values are
        // stored by component.
        const int component = coding.componentOrder[c];
        const double difference =
            static_cast<double>(sourceValues[4 * static_cast<size_t>(source) + component]) - prediction[component];
        if (difference < 0) signs = static_cast<uint8_t>(signs | (1 << c));
        magnitude[c] = Magnitude(difference, step);
        value[component] = U3DRebuildQuantised(prediction[component], step, difference < 0, magnitude[c]);
      }
      w_->WriteCompressedU8(coding.signContext, signs);
      for (int c = 0; c < 4; ++c) w_->WriteCompressedU32(coding.diffContext + c, magnitude[c]);
      // The rebuilt value is kept, not the source's, because later predictions must average what
      // the decoder has.
      values.insert(values.end(), value, value + 4);
    }
  }
  return true;
}

// Writes each new face as its shading, its side of the split edge and its third position, then
// appends it. Faces must be appended in plan order, since later steps use a mirror face's number
// to index the plan's arrays too.
void U3DUpdateWalker::WriteNewFaces(uint32_t cur, uint32_t split) {
  const uint32_t begin = plan_.newFaceStart[cur], end = plan_.newFaceStart[cur + 1];
  firstNew_ = dec_.FaceCount();
  newFaces_ = end - begin;
  left_.Clear();
  right_.Clear();
  w_->WriteCompressedU32(kFaceCount, newFaces_);
  for (uint32_t e = begin; e < end; ++e) {
    const uint32_t* r = &plan_.newFaceCorners[3 * static_cast<size_t>(e)];
    const bool leftFace = in_.sourceCorner[3 * static_cast<size_t>(e)] == U3DSplitCorner(r, split);
    const uint32_t third = r[in_.sourceCorner[3 * static_cast<size_t>(e) + 2]];
    const uint32_t shading = in_.newFaceShading[e];
    w_->WriteCompressedU32(kShading, shading);
    w_->WriteCompressedU8(kFaceOrientation, leftFace ? kLeft : kRight);
    size_t local = 0;
    while (local < corners_.Size() && corners_[local] != third) ++local;
    // A neighbour of the split is written as its place in corners_. With 9, 5, 2 there, third
    // position 5 is written as local 1, while 7 is written in full and then inserted, giving 9, 7,
    // 5, 2. A later face of this update can then name 7 as local 1.
    if (local < corners_.Size()) {
      w_->WriteCompressedU8(kThirdPositionType, kLocal);
      w_->WriteCompressedU32(kLocalThirdPosition, static_cast<uint32_t>(local));
    } else {
      w_->WriteCompressedU8(kThirdPositionType, kGlobal);
      w_->WriteCompressedU32(ResolutionContext(cur), third);
      corners_.Insert(third);
    }
    uint32_t corner[3];
    // The side fixes the winding: split, cur, third on the left and cur, split, third on the
    // right. The two sets of third positions then drive the stay or move predictions.
    if (leftFace) {
      left_.Insert(third);
      corner[0] = split, corner[1] = cur, corner[2] = third;
    } else {
      right_.Insert(third);
      corner[0] = cur, corner[1] = split, corner[2] = third;
    }
    AppendFace(shading, corner);
  }
}

void U3DUpdateWalker::WriteStayMove(uint32_t cur, uint32_t split) {
  // The callback returns only 0 or 1, so the walk cannot stop early and its result needs no test.
  // The walk's prediction, 0 to 4, picks the context the flag is written with.
  U3DWalkStayMove(dec_.facePositions, split, around_, left_, right_, sides_, moved_,
                  [this, cur](uint32_t g, uint32_t prediction) -> uint32_t {
                    const uint32_t* first = in_.movedFaces.data() + plan_.movedStart[cur];
                    const uint32_t* last = in_.movedFaces.data() + plan_.movedStart[cur + 1];
                    const uint32_t moves = std::find(first, last, g) != last ? 1 : 0;
                    w_->WriteCompressedU8(kStayMove0 + prediction, static_cast<uint8_t>(moves));
                    return moves;
                  });
}

void U3DUpdateWalker::WriteMovedAttributes() {
  // A moved face takes its corner's colours and texture coordinates along.
  // Without corner attributes nothing is written, and the moved faces'
  // shadings need not be looked up.
  if (!layout_.HasCorners(kDiffuse) && !layout_.HasCorners(kSpecular) && !layout_.HasCorners(kTexture)) return;
  // Nothing in dec_ has to change: indices are held per face corner, and a move changes only the
  // position at that corner.
  for (uint32_t g : moved_) {
    for (const AttributeSlot& slot : layout_.Slots(dec_.faceShading[g]))
      w_->WriteCompressedU8(kAttributeCoding[slot.kind].keepChangeContext, kKeep);
  }
}

// Writes an index as its place among the values already at p when it is there, else in full. With
// 8 and 3 at p, value 3 is written as local 1.
void U3DUpdateWalker::WriteCornerValue(AttributeKind kind, uint32_t layer, uint32_t p, uint32_t value) {
  const AttributeCoding& coding = kAttributeCoding[kind];
  AttributeSet(kind, layer, p, &scratchSet_);
  size_t local = 0;
  while (local < scratchSet_.Size() && scratchSet_[local] != value) ++local;
  if (local < scratchSet_.Size()) {
    w_->WriteCompressedU8(coding.cornerTypeContext, kCornerLocal);
    w_->WriteCompressedU32(coding.cornerLocalContext, static_cast<uint32_t>(local));
  } else {
    w_->WriteCompressedU8(coding.cornerTypeContext, kCornerGlobal);
    w_->WriteCompressedU32(coding.cornerGlobalContext, value);
  }
}

void U3DUpdateWalker::WriteNewFaceAttributes(uint32_t split) {
  for (uint32_t f = firstNew_; f < firstNew_ + newFaces_; ++f) {
    const uint32_t* p = &dec_.facePositions[3 * static_cast<size_t>(f)];
    const bool leftFace = p[0] == split;
    // Roles are split, new position and third position, in that order whatever the side. On the
    // right the first two corners are swapped, so role 0 is corner 1.
    const uint32_t roleCorner[3] = {leftFace ? 0u : 1u, leftFace ? 1u : 0u, 2u};
    // The new position has no face list yet, so its value is looked up among those at the split.
    const uint32_t rolePosition[3] = {split, split, p[2]};
    for (const AttributeSlot& slot : layout_.Slots(dec_.faceShading[f])) {
      const AttributeCoding& coding = kAttributeCoding[slot.kind];
      uint32_t value[3];
      uint8_t dup = 0;
      // Kept per kind, not per layer, so the layers of one face are compared with each other in
      // turn.
      uint32_t* prev = previous_[slot.kind];
      for (int role = 0; role < 3; ++role) {
        const uint32_t source = in_.SourceAttribute(slot.kind, slot.layer, plan_.newFaces[f],
                                                in_.sourceCorner[3 * static_cast<size_t>(f) + roleCorner[role]]);
        value[role] = finalIndex_[slot.kind][source];
        // One bit per role that repeats the previous value. After 4, 5, 6, the values 4, 7, 6 give
        // 1 + 4 = 5, and only role 1 is written out.
        if (value[role] == prev[role]) dup = static_cast<uint8_t>(dup | (1 << role));
      }
      w_->WriteCompressedU8(coding.dupContext, dup);
      for (int role = 0; role < 3; ++role) {
        if (!(dup & (1 << role))) WriteCornerValue(slot.kind, slot.layer, rolePosition[role], value[role]);
      }
      for (int role = 0; role < 3; ++role) {
        *layout_.Corner(dec_, slot.kind, slot.layer, f, roleCorner[role]) = value[role];
        prev[role] = value[role];
      }
    }
  }
}

void U3DUpdateWalker::WritePosition(uint32_t cur, uint32_t split) {
  uint32_t magnitude[3];
  float rebuilt[3];
  // Only the signs and magnitudes are used here. The rebuilt coordinates are already in
  // in_.decoded, where later updates read them.
  const uint8_t signs = PositionDelta(in_, cur, split, magnitude, rebuilt);
  w_->WriteCompressedU8(kPositionSign, signs);
  for (int c = 0; c < 3; ++c) w_->WriteCompressedU32(kPositionX + c, magnitude[c]);
  // The moved faces reach the new position.
  for (uint32_t g : moved_) dec_.facePositions[3 * static_cast<size_t>(g) + CornerAt(g, split)] = cur;
}

// Goes through the positions whose normals this update re-codes, leaving a mark in the symbols for
// each. The finals range of `cur` lists those that no later update touches.
void U3DUpdateWalker::WriteNormals(uint32_t cur) {
  const uint32_t* finalFirst = in_.finals.data() + in_.finalStart[cur];
  const uint32_t* finalLast = in_.finals.data() + in_.finalStart[cur + 1];
  for (uint32_t q : recoded_) {
    const U3DSetView faces = state_.adjacency[q];
    if (std::find(finalFirst, finalLast, q) == finalLast) {
      // Later updates re-code q: the cheapest placeholder, one normal equal
      // to its prediction.
      w_->Mark(U3DBlockJob::kPlaceholderNormals, static_cast<uint32_t>(faces.Size()));
      placeholderNormals_ += faces.Empty() ? 0 : 1;
      continue;
    }
    // Final: the block's coder works the normals out from the faces as they
    // are now.
    const U3DBlockJob::FinalNormals entry = {q, static_cast<uint32_t>(job_->faces.size()), static_cast<uint32_t>(faces.Size())};
    for (uint32_t g : faces) {
      const uint32_t* p = &dec_.facePositions[3 * static_cast<size_t>(g)];
      const uint32_t c = CornerAt(g, q);
      U3DFinalNormalFace face;
      // The corners are copied because later updates can move this face, while the normals must
      // come from its shape at this update.
      face.corners[0] = p[0], face.corners[1] = p[1], face.corners[2] = p[2];
      face.sourceNormal = in_.cornerNormal[3 * static_cast<size_t>(g) + c];
      // Two numberings meet here: cornerNormal goes by the face and corner as made, facetCorners
      // by the kept face with one bit per source corner. Bits 101 and source corner 2 give (5 >>
      // 2) & 1 = 1.
      face.facet = in_.facetCorners.empty() ? 0 : (in_.facetCorners[plan_.newFaces[g]] >> in_.sourceCorner[3 * static_cast<size_t>(g) + c]) & 1;
      job_->faces.push_back(face);
    }
    // The mark carries the index the entry is about to get, so it must be taken before the push.
    w_->Mark(U3DBlockJob::kFinalNormals, static_cast<uint32_t>(job_->finals.size()));
    job_->finals.push_back(entry);
  }
}

}  // namespace u3d
