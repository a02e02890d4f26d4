#include "U3DProgressiveCollapse.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "U3DFaceRowTable.h"
#include "U3DSideTask.h"

namespace u3d {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Vertex -> faces, compressed rows.
struct VertexFaces {
  std::vector<uint32_t> start;
  std::vector<uint32_t> faces;
};

VertexFaces BuildVertexFaces(uint32_t positionCount, const std::vector<uint32_t>& corners) {
  VertexFaces vf;
  vf.start.assign(static_cast<size_t>(positionCount) + 1, 0);
  for (uint32_t p : corners) ++vf.start[p + 1];
  for (uint32_t v = 0; v < positionCount; ++v) vf.start[v + 1] += vf.start[v];
  vf.faces.resize(corners.size());
  std::vector<uint32_t> fill(vf.start.begin(), vf.start.end() - 1);
  for (size_t i = 0; i < corners.size(); ++i) vf.faces[fill[corners[i]]++] = static_cast<uint32_t>(i / 3);
  return vf;
}

float Distance2(const std::vector<float>& p, uint32_t a, uint32_t b) {
  const float dx = p[3 * static_cast<size_t>(a)] - p[3 * static_cast<size_t>(b)];
  const float dy = p[3 * static_cast<size_t>(a) + 1] - p[3 * static_cast<size_t>(b) + 1];
  const float dz = p[3 * static_cast<size_t>(a) + 2] - p[3 * static_cast<size_t>(b) + 2];
  return dx * dx + dy * dy + dz * dz;
}

// Per vertex, its faces in no particular order (a removed face's place is
// taken by the last one), in rows of one cache line (U3DFaceRowTable). The
// counts are kept apart as well: each round of the collapses sorts every
// vertex by its count, and a dense array of them is a small part of the
// rows' memory to read.
class FaceRows {
 public:
  explicit FaceRows(uint32_t vertices) : count_(vertices, 0) { table_.Rows().resize(vertices); }
  uint32_t Size(uint32_t v) const { return count_[v]; }
  bool Empty(uint32_t v) const { return count_[v] == 0; }
  const uint32_t* Begin(uint32_t v) const { return table_.Data(v); }
  const uint32_t* End(uint32_t v) const { return Begin(v) + count_[v]; }
  void Push(uint32_t v, uint32_t face) {
    ++count_[v];
    U3DFaceRowTable::Row& row = table_.Rows()[v];
    if (U3DFaceRowTable::Spilled(row)) return table_.List(row).push_back(face);
    if (row.size == U3DFaceRowTable::kInline) {
      std::vector<uint32_t> list(row.items, row.items + row.size);
      list.push_back(face);
      table_.Spill(row, std::move(list));
      return;
    }
    row.items[row.size++] = face;
  }
  void Erase(uint32_t v, uint32_t face) {
    U3DFaceRowTable::Row& row = table_.Rows()[v];
    if (U3DFaceRowTable::Spilled(row)) {
      std::vector<uint32_t>& list = table_.List(row);
      auto it = std::find(list.begin(), list.end(), face);
      if (it != list.end()) {
        *it = list.back();
        list.pop_back();
        --count_[v];
      }
      return;
    }
    for (uint32_t i = 0; i < row.size; ++i) {
      if (row.items[i] == face) {
        row.items[i] = row.items[--row.size];
        --count_[v];
        return;
      }
    }
  }
  void Clear(uint32_t v) {
    table_.Empty(v);
    count_[v] = 0;
  }

 private:
  U3DFaceRowTable table_;
  std::vector<uint32_t> count_;
};

// Rows of (update, item) pairs gathered in any order, grouped by update.
void GroupByUpdate(uint32_t updates, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                   std::vector<uint32_t>* start, std::vector<uint32_t>* items) {
  start->assign(static_cast<size_t>(updates) + 1, 0);
  for (const auto& p : pairs) ++(*start)[p.first + 1];
  for (uint32_t i = 0; i < updates; ++i) (*start)[i + 1] += (*start)[i];
  items->resize(pairs.size());
  std::vector<uint32_t> fill(start->begin(), start->end() - 1);
  // Pairs of one update were gathered in write order; keep it.
  for (const auto& p : pairs) (*items)[fill[p.first]++] = p.second;
}

// Runs the mesh down to one position by rounds of half-edge collapses. In a
// round no two collapses touch the same faces (each locks the ring around
// its target), and positions with fewer faces go first, so the number of
// faces around a position stays small and every round removes a good share
// of the positions: the whole run is linear in the mesh size.
class Collapser {
 public:
  Collapser(const std::vector<float>& positions, uint32_t positionCount,
            const std::vector<uint32_t>& faces)
      : positions_(positions), n_(positionCount), corners_(faces), adjacency_(positionCount) {
    const VertexFaces vf = BuildVertexFaces(positionCount, faces);
    anchor_.assign(n_, kNone);
    for (uint32_t v = 0; v < n_; ++v) {
      for (uint32_t i = vf.start[v]; i < vf.start[v + 1]; ++i) adjacency_.Push(v, vf.faces[i]);
      if (!adjacency_.Empty(v)) {
        const uint32_t* c = &corners_[3 * static_cast<size_t>(*adjacency_.Begin(v))];
        anchor_[v] = c[0] != v ? c[0] : c[1];
      }
    }
    representative_.resize(n_);
    for (uint32_t v = 0; v < n_; ++v) representative_[v] = v;
    lock_.assign(n_, 0);
    alive_.assign(n_, 1);
    firstRecode_.assign(n_, kNone);
    // Every face is created exactly once, by the collapse of one of its edges.
    created.reserve(faces.size() / 3);
  }

  void Run();

  // Collapse k removes collapsedV[k] into collapsedU[k] (original numbers).
  std::vector<uint32_t> collapsedV, collapsedU;
  std::vector<std::pair<uint32_t, uint32_t>> created, moved;  // (collapse, face)
  uint32_t survivor = 0;
  const std::vector<uint32_t>& Corners() const { return corners_; }
  // The first collapse (the last update) whose re-coded positions hold v.
  const std::vector<uint32_t>& FirstRecode() const { return firstRecode_; }

 private:
  uint32_t Find(uint32_t v) {
    while (representative_[v] != v) {
      representative_[v] = representative_[representative_[v]];
      v = representative_[v];
    }
    return v;
  }
  void Recode(uint32_t q) {
    if (firstRecode_[q] == kNone) firstRecode_[q] = static_cast<uint32_t>(collapsedV.size());
  }
  void Collapse(uint32_t v, uint32_t u);

  const std::vector<float>& positions_;
  const uint32_t n_;
  std::vector<uint32_t> corners_;
  FaceRows adjacency_;
  std::vector<uint32_t> anchor_;
  std::vector<uint32_t> representative_;
  std::vector<uint32_t> lock_;
  std::vector<uint8_t> alive_;
  std::vector<uint32_t> firstRecode_;
};

void Collapser::Collapse(uint32_t v, uint32_t u) {
  const size_t createdBefore = created.size();
  const size_t movedBefore = moved.size();
  const uint32_t k = static_cast<uint32_t>(collapsedV.size());
  // v's row stays put while the others change: u and the third corners are
  // never v.
  for (const uint32_t* it = adjacency_.Begin(v); it != adjacency_.End(v); ++it) {
    const uint32_t f = *it;
    uint32_t* c = &corners_[3 * static_cast<size_t>(f)];
    if (c[0] == u || c[1] == u || c[2] == u) {
      created.emplace_back(k, f);
      for (int j = 0; j < 3; ++j) {
        if (c[j] != v) adjacency_.Erase(c[j], f);
      }
    } else {
      for (int j = 0; j < 3; ++j) {
        if (c[j] == v) c[j] = u;
      }
      adjacency_.Push(u, f);
      moved.emplace_back(k, f);
    }
  }
  adjacency_.Clear(v);
  // The positions whose normals the matching split re-codes: the corners of
  // the faces at the new position, taken before the moved faces reach it.
  if (created.size() > createdBefore) {
    Recode(v);
    Recode(u);
    for (size_t e = createdBefore; e < created.size(); ++e) {
      const uint32_t* c = &corners_[3 * static_cast<size_t>(created[e].second)];
      for (int j = 0; j < 3; ++j) Recode(c[j]);
    }
    for (size_t e = movedBefore; e < moved.size(); ++e) {
      const uint32_t* c = &corners_[3 * static_cast<size_t>(moved[e].second)];
      for (int j = 0; j < 3; ++j) Recode(c[j]);
    }
  }
  collapsedV.push_back(v);
  collapsedU.push_back(u);
  representative_[v] = u;
  alive_[v] = 0;
}

void Collapser::Run() {
  if (n_ == 0) return;
  std::vector<uint32_t> present(n_);
  for (uint32_t v = 0; v < n_; ++v) present[v] = v;
  survivor = 0;  // never collapsed: the first position of the written mesh
  constexpr uint32_t kBuckets = 16;
  std::vector<uint32_t> bucketStart(kBuckets + 1);
  std::vector<uint32_t> sorted;
  uint32_t stamp = 0;
  while (present.size() > 1) {
    ++stamp;
    // Fewest faces first.
    std::fill(bucketStart.begin(), bucketStart.end(), 0);
    for (uint32_t v : present) ++bucketStart[std::min<size_t>(adjacency_.Size(v), kBuckets - 1) + 1];
    for (uint32_t b = 0; b < kBuckets; ++b) bucketStart[b + 1] += bucketStart[b];
    sorted.resize(present.size());
    for (uint32_t v : present) sorted[bucketStart[std::min<size_t>(adjacency_.Size(v), kBuckets - 1)]++] = v;
    for (uint32_t v : sorted) {
      if (v == survivor || lock_[v] == stamp) continue;
      if (adjacency_.Empty(v)) {
        // No faces: the split only places the position; predict it from a
        // position near where its faces were, if it had any.
        uint32_t u = anchor_[v] != kNone ? Find(anchor_[v]) : survivor;
        if (u == v || !alive_[u]) u = survivor;
        Collapse(v, u);
        continue;
      }
      uint32_t u = kNone;
      float best = 0;
      for (const uint32_t* it = adjacency_.Begin(v); it != adjacency_.End(v); ++it) {
        const uint32_t* c = &corners_[3 * static_cast<size_t>(*it)];
        for (int j = 0; j < 3; ++j) {
          if (c[j] == v || lock_[c[j]] == stamp) continue;
          const float d = Distance2(positions_, v, c[j]);
          if (u == kNone || d < best) best = d, u = c[j];
        }
      }
      if (u == kNone) continue;
      Collapse(v, u);
      lock_[u] = stamp;
      for (const uint32_t* it = adjacency_.Begin(u); it != adjacency_.End(u); ++it) {
        const uint32_t* c = &corners_[3 * static_cast<size_t>(*it)];
        for (int j = 0; j < 3; ++j) lock_[c[j]] = stamp;
      }
    }
    size_t kept = 0;
    for (uint32_t v : present) {
      if (alive_[v]) present[kept++] = v;
    }
    present.resize(kept);
  }
}

}  // namespace

void U3DPlanSplits(const std::vector<float>& positions, uint32_t positionCount,
                   const std::vector<uint32_t>& faces, U3DSplitPlan* plan, bool threaded) {
  Collapser collapser(positions, positionCount, faces);
  collapser.Run();
  const uint32_t n = positionCount;
  const uint32_t collapses = static_cast<uint32_t>(collapser.collapsedV.size());
  // Update i undoes collapse n - 1 - i; update 0 places the survivor.
  plan->order.assign(n, 0);
  plan->rank.assign(n, 0);
  plan->split.assign(n, 0);
  plan->lastRecode.assign(n, U3DSplitPlan::kNever);
  if (n == 0) {
    plan->newFaceStart.assign(1, 0);
    plan->movedStart.assign(1, 0);
    plan->newFaces.clear();
    plan->moved.clear();
    plan->newFaceCorners.clear();
    return;
  }
  plan->order[0] = collapser.survivor;
  for (uint32_t k = 0; k < collapses; ++k) plan->order[n - 1 - k] = collapser.collapsedV[k];
  for (uint32_t i = 0; i < n; ++i) plan->rank[plan->order[i]] = i;
  for (uint32_t k = 0; k < collapses; ++k) plan->split[n - 1 - k] = plan->rank[collapser.collapsedU[k]];
  for (uint32_t v = 0; v < n; ++v) {
    const uint32_t k = collapser.FirstRecode()[v];
    if (k != kNone) plan->lastRecode[plan->rank[v]] = n - 1 - k;
  }
  // Gather per update; pairs of one collapse keep their order.
  auto toUpdates = [n](std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    for (auto& p : pairs) p.first = n - 1 - p.first;
  };
  toUpdates(collapser.created);
  toUpdates(collapser.moved);
  // The moved faces are grouped on a thread of their own, when allowed,
  // while this one goes on with the created ones.
  std::exception_ptr failure;
  auto groupMoved = [&] {
    try {
      GroupByUpdate(n, collapser.moved, &plan->movedStart, &plan->moved);
    } catch (...) {
      failure = std::current_exception();
    }
  };
  U3DSideTask moved(threaded, groupMoved);
  GroupByUpdate(n, collapser.created, &plan->newFaceStart, &plan->newFaces);
  // Corners of a created face as they stood at its collapse, in update numbers.
  const std::vector<uint32_t>& corners = collapser.Corners();
  plan->newFaceCorners.resize(3 * plan->newFaces.size());
  for (size_t k = 0; k < plan->newFaces.size(); ++k) {
    const uint32_t* c = &corners[3 * static_cast<size_t>(plan->newFaces[k])];
    for (int j = 0; j < 3; ++j) plan->newFaceCorners[3 * k + j] = plan->rank[c[j]];
  }
  moved.Finish();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace u3d
