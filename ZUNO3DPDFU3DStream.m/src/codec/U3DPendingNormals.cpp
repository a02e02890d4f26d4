#include "U3DPendingNormals.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "U3DProgressiveArithmetic.h"
#include "U3DProgressiveNormals.h"
#include "U3DProgressiveState.h"
#include "ZUNOUsableProcessors.h"

namespace u3d {
namespace {

using Group = U3DPendingNormals::Group;

constexpr unsigned kMostThreads = 8;
// Below this much work (in units of Work()) a thread costs more to start
// than it saves: meshes of a few thousand updates stay on the caller's.
constexpr uint64_t kWorkPerThread = uint64_t{1} << 16;

// Roughly the group's cost: a normal per face, then the prediction's passes
// over the faces for each of its normals.
uint64_t Work(const Group& g) { return static_cast<uint64_t>(g.faceCount) * (g.count + 2) + g.count; }

class RangeWorker {
 public:
  RangeWorker(const U3DPendingNormals& pending, const U3DMeshNow& mesh, float step, float* normals)
      : pending_(pending), mesh_(mesh), step_(step), normals_(normals) {}

  // Works out the groups [begin, end), those of one normal (most of a
  // smooth mesh) two at a time; false when memory ran out (nothing else can
  // fail), with some of them written.
  bool Run(size_t begin, size_t end) {
    try {
      const U3DExtendedPrecisionScope precision;
      const Group* held = nullptr;
      for (size_t i = begin; i < end; ++i) {
        if (pending_.users[i] == 0) continue;
        const Group& g = pending_.groups[i];
        if (g.count != 1) {
          WorkOut(g);
        } else if (held == nullptr) {
          held = &g;
        } else {
          WorkOutPair(*held, g);
          held = nullptr;
        }
      }
      if (held != nullptr) WorkOut(*held);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  void AddFace(const uint32_t* p, std::vector<U3DVec3f>* out) {
    const float* positions = mesh_.positions;
    U3DVec3f normal;
    if (U3DFaceNormal(positions + 3 * static_cast<size_t>(p[0]), positions + 3 * static_cast<size_t>(p[1]),
                      positions + 3 * static_cast<size_t>(p[2]), &normal))
      out->push_back(normal);
  }

  void GatherFaceNormals(const Group& g, std::vector<U3DVec3f>* out) {
    out->clear();
    if (g.faceOffset == U3DPendingNormals::kOpen) {
      for (uint32_t f : (*mesh_.faces)[g.position]) AddFace(mesh_.facePositions + 3 * static_cast<size_t>(f), out);
    } else {
      for (uint32_t j = 0; j < g.faceCount; ++j) AddFace(pending_.faces[g.faceOffset + j].position, out);
    }
  }

  void Write(const Group& g, uint32_t e, const U3DVec3f& prediction) {
    const U3DPendingNormals::Rotation& r = pending_.rotations[g.rotationOffset + e];
    const U3DVec3f n = U3DRebuildNormal(prediction, r.signs, r.magnitude[0], r.magnitude[1], r.magnitude[2], step_);
    float* out = normals_ + 3 * (static_cast<size_t>(g.first) + e);
    out[0] = n.x, out[1] = n.y, out[2] = n.z;
  }

  void WorkOut(const Group& g) {
    GatherFaceNormals(g, &faceNormals_);
    U3DPredictNormals(faceNormals_.data(), faceNormals_.size(), g.count, &predictions_, &scratch_);
    for (uint32_t e = 0; e < g.count; ++e) Write(g, e, predictions_[e]);
  }

  void WorkOutPair(const Group& a, const Group& b) {
    GatherFaceNormals(a, &faceNormals_);
    GatherFaceNormals(b, &otherFaceNormals_);
    U3DVec3f pa, pb;
    U3DPredictOneNormalEach(faceNormals_.data(), faceNormals_.size(), otherFaceNormals_.data(),
                            otherFaceNormals_.size(), &pa, &pb);
    Write(a, 0, pa);
    Write(b, 0, pb);
  }

  const U3DPendingNormals& pending_;
  const U3DMeshNow mesh_;
  const float step_;
  float* normals_;
  std::vector<U3DVec3f> faceNormals_, otherFaceNormals_, predictions_;
  std::vector<long double> scratch_;
};

// Cuts the groups into `parts` runs of about equal work: run t is
// [cuts[t], cuts[t + 1]).
std::vector<size_t> Cuts(const U3DPendingNormals& pending, uint64_t total, unsigned parts) {
  std::vector<size_t> cuts(1, 0);
  uint64_t done = 0;
  for (size_t i = 0; i < pending.groups.size() && cuts.size() < parts; ++i) {
    if (pending.users[i] != 0) done += Work(pending.groups[i]);
    if (done * parts >= total * cuts.size()) cuts.push_back(i + 1);
  }
  while (cuts.size() < parts) cuts.push_back(pending.groups.size());
  cuts.push_back(pending.groups.size());
  return cuts;
}

// Joins every thread it was given when it goes.
class Joiner {
 public:
  ~Joiner() {
    for (std::thread& thread : threads_) thread.join();
  }
  std::vector<std::thread>& Threads() { return threads_; }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

void U3DAppendFacesBefore(const U3DSplitChange& change, const uint32_t* now, size_t nowCount,
                          const uint32_t* moved, size_t movedCount, const uint32_t* facePositions,
                          std::vector<U3DPendingNormals::FaceCorners>* out) {
  const uint32_t* a = now;
  const uint32_t* const aEnd = now + nowCount;
  const uint32_t* m = moved;
  const uint32_t* const mEnd = moved + movedCount;
  for (;;) {
    while (a != aEnd && *a >= change.firstNew) ++a;
    uint32_t f;
    if (m != mEnd && (a == aEnd || *m >= *a)) {
      f = *m++;
      if (a != aEnd && *a == f) ++a;
    } else if (a != aEnd) {
      f = *a++;
    } else {
      break;
    }
    const uint32_t* p = facePositions + 3 * static_cast<size_t>(f);
    U3DPendingNormals::FaceCorners corners{{p[0], p[1], p[2]}};
    // Only moved faces name cur among the faces before the split.
    for (uint32_t& corner : corners.position) corner = corner == change.cur ? change.split : corner;
    out->push_back(corners);
  }
}

void U3DWorkOutPendingNormals(const U3DPendingNormals& pending, const U3DMeshNow& mesh, float step,
                              float* normals, unsigned threads) {
  uint64_t total = 0;
  for (size_t i = 0; i < pending.groups.size(); ++i) {
    if (pending.users[i] != 0) total += Work(pending.groups[i]);
  }
  if (threads == 0) {
    threads = std::min<unsigned>(ZUNOUsableProcessors(), kMostThreads);
    threads = static_cast<unsigned>(std::min<uint64_t>(threads, total / kWorkPerThread));
  }
  threads = std::max(1u, threads);
  const std::vector<size_t> cuts = Cuts(pending, total, threads);
  // Each run writes only its own groups' normals, so the runs share nothing
  // but what they read. A run whose thread could not start or whose worker
  // ran out of memory is done again here.
  std::vector<RangeWorker> workers(threads, RangeWorker(pending, mesh, step, normals));
  std::vector<char> done(threads, 0);
  {
    Joiner joiner;
    joiner.Threads().reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
      try {
        joiner.Threads().emplace_back(
            [&workers, &done, &cuts, t] { done[t] = workers[t].Run(cuts[t], cuts[t + 1]); });
      } catch (const std::system_error&) {
        break;
      }
    }
    done[0] = workers[0].Run(cuts[0], cuts[1]);
  }
  for (unsigned t = 0; t < threads; ++t) {
    if (!done[t] && !workers[0].Run(cuts[t], cuts[t + 1])) throw std::bad_alloc();
  }
}

}  // namespace u3d
