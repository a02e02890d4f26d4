#ifndef ZUNO_U3D_PROGRESSIVE_STATE_H
#define ZUNO_U3D_PROGRESSIVE_STATE_H

// What the progressive decoder keeps of a mesh from one block to the next,
// and the small ordered sets its updates are made of.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <cstdint>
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

// The members of an ordered set, largest first, as stored somewhere else.
class U3DSetView {
 public:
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
  void Assign(const U3DOrderedSet& other) { items_ = other.items_; }
  void Assign(U3DSetView other) { items_.assign(other.begin(), other.end()); }
  // Replaces the contents with `values`, given in any order and with
  // repeats; `values` is used up as scratch.
  void AssignUnordered(std::vector<uint32_t>& values) {
    // Small: an insertion sort beats the general one.
    uint32_t* v = values.data();
    const size_t n = values.size();
    for (size_t i = 1; i < n; ++i) {
      const uint32_t x = v[i];
      size_t j = i;
      for (; j > 0 && v[j - 1] < x; --j) v[j] = v[j - 1];
      v[j] = x;
    }
    items_.clear();
    for (size_t i = 0; i < n; ++i) {
      if (i == 0 || v[i] != v[i - 1]) items_.push_back(v[i]);
    }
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
  void Erase(uint32_t value) {
    const size_t n = items_.size();
    uint32_t* v = items_.data();
    for (size_t i = 0; i < n; ++i) {
      if (v[i] == value) {
        for (size_t j = i + 1; j < n; ++j) v[j - 1] = v[j];
        items_.pop_back();
        return;
      }
    }
  }

 private:
  std::vector<uint32_t> items_;
};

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

  void Erase(uint32_t p, uint32_t face) {
    U3DFaceRowTable::Row& row = table_.Rows()[p];
    if (U3DFaceRowTable::Spilled(row)) {
      std::vector<uint32_t>& list = table_.List(row);
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == face) {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
      }
      return;
    }
    for (uint32_t i = 0; i < row.size; ++i) {
      if (row.items[i] == face) {
        for (uint32_t j = i + 1; j < row.size; ++j) row.items[j - 1] = row.items[j];
        --row.size;
        return;
      }
    }
  }

 private:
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
  // Per face, its normal as last computed; a face's normal changes only
  // when one of its corners moves. kUnknown marks faces to recompute. Only
  // the encoder keeps it: the decoder works its normals out at the end.
  enum : uint32_t { kUnknown = 0, kKnown = 1, kDegenerate = 2 };
  struct FaceNormal {
    U3DVec3f normal;
    uint32_t state = kUnknown;
  };
  std::vector<FaceNormal> faceNormals;
  U3DPendingNormals pending;
};

// The normal of `face` from the state's cache, worked out from the mesh
// when its corners changed since; false when the face is degenerate.
bool U3DCachedFaceNormal(U3DProgressiveState& state, const U3DMeshUnderConstruction& mesh, uint32_t face,
                         U3DVec3f* normal);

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
// already known, on either side: working space of U3DWalkStayMove.
struct U3DStayMoveSides {
  U3DOrderedSet moved, stayed;
};

// The stay or move flags of one vertex split, which decoder and encoder must
// predict alike. Goes through the faces `around` position `split` in order;
// for each it predicts the flag's context (0 to 4) from the positions of the
// new faces on the `left` and `right` of the split and from the faces already
// decided, then asks `code(face, prediction)` for the flag: 1 the face moves
// to the new position, 0 it stays, anything else stops the walk (a damaged
// stream). `moved` receives the faces that move. Returns false when stopped.
template <typename Code>
bool U3DWalkStayMove(const std::vector<uint32_t>& facePositions, uint32_t split, const U3DOrderedSet& around,
                     const U3DOrderedSet& left, const U3DOrderedSet& right, U3DStayMoveSides& sides,
                     U3DOrderedSet& moved, Code code) {
  sides.moved.Clear();
  sides.stayed.Clear();
  moved.Clear();
  for (uint32_t g : around) {
    const uint32_t* p = &facePositions[3 * static_cast<size_t>(g)];
    const uint32_t s = p[0] == split ? 0 : p[1] == split ? 1 : 2;
    const uint32_t next = p[(s + 1) % 3];
    const uint32_t prev = p[(s + 2) % 3];
    uint32_t prediction = 0;
    if (right.Contains(next)) prediction = 1;
    else if (right.Contains(prev)) prediction = 2;
    else if (left.Contains(next)) prediction = 2;
    else if (left.Contains(prev)) prediction = 1;
    else if (sides.moved.Contains(p[0]) || sides.moved.Contains(p[1]) || sides.moved.Contains(p[2]))
      prediction = 3;
    else if (sides.stayed.Contains(p[0]) || sides.stayed.Contains(p[1]) || sides.stayed.Contains(p[2]))
      prediction = 4;
    const uint32_t flag = code(g, prediction);
    if (flag > 1) return false;
    U3DOrderedSet& side = flag == 1 ? sides.moved : sides.stayed;
    if (flag == 1) moved.Insert(g);
    for (int c = 0; c < 3; ++c) side.Insert(p[c]);
    side.Erase(split);
  }
  return true;
}

}  // namespace u3d

#endif
