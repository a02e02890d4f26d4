#ifndef ZUNO_U3D_PROGRESSIVE_STATE_H
#define ZUNO_U3D_PROGRESSIVE_STATE_H

// What the progressive decoder keeps of a mesh from one block to the next,
// and the small ordered sets its updates are made of.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <cstring>
#include <vector>

#include "U3DFaceRowTable.h"
#include "U3DMeshDeclaration.h"
#include "U3DPendingNormals.h"
#include "U3DProgressiveNormals.h"

namespace u3d {

// Capacity for `size` elements, at least doubling what `values` has.
template <typename T>
void U3DReserveGrowing(std::vector<T>& values, size_t size) {
  if (size <= values.capacity()) return;
  values.reserve(std::max(size, 2 * values.capacity()));
}

// A hint that `address` will be read soon; nothing where unsupported.
inline void U3DPrefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Which of a face's three `corners` is position p: the first that is, else
// the last. Worked out without branches: which corner it is varies from face
// to face, so a branch on it is mispredicted about every other time.
inline uint32_t U3DCornerOf(const uint32_t* corners, uint32_t p) {
  const uint32_t notFirst = 0u - static_cast<uint32_t>(corners[0] != p);
  return (2u - static_cast<uint32_t>(corners[1] == p)) & notFirst;
}

// The members of an ordered set, largest first, as stored somewhere else.
class U3DSetView {
 public:
  U3DSetView() : first_(nullptr), size_(0) {}
  U3DSetView(const uint32_t* first, uint32_t size) : first_(first), size_(size) {}
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  uint32_t operator[](size_t i) const { return first_[i]; }
  const uint32_t* begin() const { return first_; }
  const uint32_t* end() const { return first_ + size_; }

 private:
  const uint32_t* first_;
  uint32_t size_;
};

// A set of unsigned numbers kept largest first, as the block's "in order"
// walks them. Sets here hold the faces or positions around one or two
// positions, so a sorted vector is the right shape.
class U3DOrderedSet {
 public:
  void Clear() { items_.clear(); }
  // Copies a set (its order is already right).
  void Assign(U3DSetView other) { items_.assign(other.begin(), other.end()); }
  // Replaces the contents with `values`, given in any order and with
  // repeats.
  void AssignUnordered(const std::vector<uint32_t>& values) {
    // Each value goes in among the distinct ones so far. Around a position
    // most values come twice (a neighbour is a corner of two of its faces),
    // so this moves fewer than sorting them all and dropping repeats after.
    const size_t n = values.size();
    items_.resize(n);
    uint32_t* out = items_.data();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t x = values[i];
      size_t j = kept;
      while (j > 0 && out[j - 1] < x) --j;
      if (j > 0 && out[j - 1] == x) continue;
      for (size_t k = kept; k > j; --k) out[k] = out[k - 1];
      out[j] = x;
      ++kept;
    }
    items_.resize(kept);
  }
  size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  uint32_t operator[](size_t i) const { return items_[i]; }
  const uint32_t* begin() const { return items_.data(); }
  const uint32_t* end() const { return items_.data() + items_.size(); }
  operator U3DSetView() const { return U3DSetView(items_.data(), static_cast<uint32_t>(items_.size())); }

  bool Contains(uint32_t value) const {
    for (uint32_t item : items_) {
      if (item == value) return true;
      if (item < value) return false;
    }
    return false;
  }
  // Appends `value`, which must lie below every member.
  void PushSmallest(uint32_t value) { items_.push_back(value); }
  // Shifts by hand: the sets are a few items long, too short for memmove.
  void Insert(uint32_t value) {
    const size_t n = items_.size();
    size_t i = 0;
    while (i < n && items_[i] > value) ++i;
    if (i < n && items_[i] == value) return;
    items_.push_back(value);
    uint32_t* v = items_.data();
    for (size_t j = n; j > i; --j) v[j] = v[j - 1];
    v[i] = value;
  }

 private:
  std::vector<uint32_t> items_;
};

// The prediction of a new colour or texture coordinate: the average of the
// four-component values named by `indices` (zero when there are none). The
// encoder and decoder must sum in the same order to agree to the last bit.
inline void U3DAverageOfValues(const std::vector<float>& values, const U3DOrderedSet& indices,
                               float prediction[4]) {
  for (int c = 0; c < 4; ++c) prediction[c] = 0;
  if (indices.Empty()) return;
  for (uint32_t index : indices) {
    for (int c = 0; c < 4; ++c) prediction[c] += values[4 * static_cast<size_t>(index) + c];
  }
  const float size = static_cast<float>(indices.Size());
  for (int c = 0; c < 4; ++c) prediction[c] /= size;
}

// Per position, the ordered set (largest first) of the faces with a corner
// there, in rows of one cache line (U3DFaceRowTable).
class U3DFaceLists {
 public:
  void Reset(uint32_t positions) {
    table_.Clear();
    table_.Rows().resize(positions);
  }
  // Room for `positions` rows; growing at least twofold, so that a mesh of
  // many blocks, each asking for a little more, is copied a few times only.
  void Reserve(uint32_t positions) { U3DReserveGrowing(table_.Rows(), positions); }
  // Appends an empty list (the next position's).
  void Append() { table_.Rows().emplace_back(); }
  uint32_t Positions() const { return static_cast<uint32_t>(table_.Rows().size()); }
  void Prefetch(uint32_t p) const { U3DPrefetch(&table_.Rows()[p]); }

  U3DSetView operator[](uint32_t p) const {
    const U3DFaceRowTable::Row& row = table_.Rows()[p];
    if (!U3DFaceRowTable::Spilled(row)) return U3DSetView(row.items, row.size);
    const std::vector<uint32_t>& list = table_.List(row);
    return U3DSetView(list.data(), static_cast<uint32_t>(list.size()));
  }

  void Insert(uint32_t p, uint32_t face) {
    U3DFaceRowTable::Row& row = table_.Rows()[p];
    if (U3DFaceRowTable::Spilled(row)) return InsertInto(table_.List(row), face);
    uint32_t i = 0;
    while (i < row.size && row.items[i] > face) ++i;
    if (i < row.size && row.items[i] == face) return;
    if (row.size == U3DFaceRowTable::kInline) {
      std::vector<uint32_t> list(row.items, row.items + row.size);
      list.insert(list.begin() + i, face);
      table_.Spill(row, std::move(list));
      return;
    }
    for (uint32_t j = row.size; j > i; --j) row.items[j] = row.items[j - 1];
    row.items[i] = face;
    ++row.size;
  }

  // Lists `face`, which lies above every face listed at p or equals the
  // largest, at p: a face just added to the mesh.
  void InsertLargest(uint32_t p, uint32_t face) {
    U3DFaceRowTable::Row& row = table_.Rows()[p];
    if (U3DFaceRowTable::Spilled(row)) {
      std::vector<uint32_t>& list = table_.List(row);
      if (list.empty() || list[0] != face) list.insert(list.begin(), face);
      return;
    }
    if (row.size > 0 && row.items[0] == face) return;
    if (row.size == U3DFaceRowTable::kInline) {
      std::vector<uint32_t> list(row.items, row.items + row.size);
      list.insert(list.begin(), face);
      table_.Spill(row, std::move(list));
      return;
    }
    // The whole row shifts, a constant size: a few vector moves, no call.
    std::memmove(row.items + 1, row.items, sizeof row.items - sizeof row.items[0]);
    row.items[0] = face;
    ++row.size;
  }

  // Moves `faces`, all listed at `from`, to `to`, which lists nothing yet.
  void MoveAll(uint32_t from, uint32_t to, U3DSetView faces) {
    if (faces.Empty()) return;
    U3DFaceRowTable::Row& target = table_.Rows()[to];
    if (faces.Size() <= U3DFaceRowTable::kInline) {
      for (uint32_t i = 0; i < faces.Size(); ++i) target.items[i] = faces[i];
      target.size = static_cast<uint32_t>(faces.Size());
    } else {
      table_.Spill(target, std::vector<uint32_t>(faces.begin(), faces.end()));
    }
    U3DFaceRowTable::Row& source = table_.Rows()[from];
    if (U3DFaceRowTable::Spilled(source)) {
      std::vector<uint32_t>& list = table_.List(source);
      list.resize(KeepAllBut(list.data(), static_cast<uint32_t>(list.size()), faces));
    } else {
      source.size = KeepAllBut(source.items, source.size, faces);
    }
  }

 private:
  // Drops from items (largest first) the members of `drop`, all of them
  // among the items; returns the count left. Both orders are alike, so one
  // pass over the two does.
  static uint32_t KeepAllBut(uint32_t* items, uint32_t size, U3DSetView drop) {
    uint32_t kept = 0;
    size_t d = 0;
    for (uint32_t i = 0; i < size; ++i) {
      if (d < drop.Size() && items[i] == drop[d]) {
        ++d;
        continue;
      }
      items[kept++] = items[i];
    }
    return kept;
  }
  static void InsertInto(std::vector<uint32_t>& list, uint32_t face) {
    size_t i = 0;
    while (i < list.size() && list[i] > face) ++i;
    if (i < list.size() && list[i] == face) return;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), face);
  }

  U3DFaceRowTable table_;
};

struct U3DProgressiveState {
  // Per position, the faces with a corner there.
  U3DFaceLists adjacency;
  U3DPendingNormals pending;
};

// Builds the state for `mesh` as its base mesh left it. Returns false when a
// face's corner lies outside the positions.
bool U3DBuildProgressiveState(const U3DMeshUnderConstruction& mesh, U3DProgressiveState* state);

// The adjacency bookkeeping of one vertex split, which decoder and encoder
// must do alike: position `cur` (made from `split`) gets its list, the
// `moved` faces go from split to cur, the `newFaces` faces from `firstNew` on
// are listed at their corners, and `recoded` becomes every position that a
// face around cur touches (`scratch` is working space).
void U3DApplySplitAdjacency(U3DProgressiveState& state, const std::vector<uint32_t>& facePositions, uint32_t cur,
                            uint32_t split, const U3DOrderedSet& moved, uint32_t firstNew, uint32_t newFaces,
                            std::vector<uint32_t>& scratch, U3DOrderedSet& recoded);

// The positions of the faces around a split whose stay or move flag is
// already known, on either side, split itself left out: working space of
// U3DWalkStayMove. Only ever asked whether they hold a position, so they
// keep repeats and no order.
struct U3DStayMoveSides {
  std::vector<uint32_t> moved, stayed;
};

// Whether the `size` values from `first` hold `value`; for the few members
// of a set around one position, where a plain scan is quickest.
inline bool U3DHolds(const uint32_t* first, size_t size, uint32_t value) {
  for (size_t i = 0; i < size; ++i) {
    if (first[i] == value) return true;
  }
  return false;
}

// The stay or move flags of one vertex split, which decoder and encoder must
// predict alike. Goes through the faces `around` position `split` in order;
// for each it predicts the flag's context (0 to 4) from the positions of the
// new faces on the `left` and `right` of the split and from the faces already
// decided, then asks `code(face, prediction)` for the flag: 1 the face moves
// to the new position, 0 it stays, anything else stops the walk (a damaged
// stream). `moved` receives the faces that move. Returns false when stopped.
template <typename Code>
bool U3DWalkStayMove(const std::vector<uint32_t>& facePositions, uint32_t split, U3DSetView around,
                     const U3DOrderedSet& left, const U3DOrderedSet& right, U3DStayMoveSides& sides,
                     U3DOrderedSet& moved, Code code) {
  // Each face adds at most two positions to one side: room for all, once.
  sides.moved.resize(2 * around.Size());
  sides.stayed.resize(2 * around.Size());
  uint32_t* side[2] = {sides.stayed.data(), sides.moved.data()};
  size_t sideSize[2] = {0, 0};
  moved.Clear();
  for (uint32_t g : around) {
    const uint32_t* p = &facePositions[3 * static_cast<size_t>(g)];
    const uint32_t s = U3DCornerOf(p, split);
    const uint32_t next = p[s == 2 ? 0 : s + 1];
    const uint32_t prev = p[s == 0 ? 2 : s - 1];
    // Split is on no side, so only the face's other two corners can match.
    uint32_t prediction = 0;
    if (right.Contains(next)) prediction = 1;
    else if (right.Contains(prev)) prediction = 2;
    else if (left.Contains(next)) prediction = 2;
    else if (left.Contains(prev)) prediction = 1;
    else if (U3DHolds(side[1], sideSize[1], next) || U3DHolds(side[1], sideSize[1], prev)) prediction = 3;
    else if (U3DHolds(side[0], sideSize[0], next) || U3DHolds(side[0], sideSize[0], prev)) prediction = 4;
    const uint32_t flag = code(g, prediction);
    if (flag > 1) return false;
    if (flag == 1) moved.PushSmallest(g);  // `around` is largest first
    if (next != split) side[flag][sideSize[flag]++] = next;
    if (prev != split) side[flag][sideSize[flag]++] = prev;
  }
  return true;
}

}  // namespace u3d

#endif
