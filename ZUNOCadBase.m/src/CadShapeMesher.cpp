#include "CadShapeMesher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <IMeshTools_Parameters.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_TShape.hxx>

#include "CadFailureGuard.h"
#include "ZUNOUsableProcessors.h"

namespace {

// Groups of shape indices such that no two groups share a face or an edge:
// the mesher writes triangulations onto those, so groups may be meshed side
// by side while a shared face is only ever touched by one thread.
std::vector<std::vector<size_t>> IndependentGroups(const std::vector<TopoDS_Shape>& shapes) {
  std::vector<size_t> parent(shapes.size());
  std::iota(parent.begin(), parent.end(), size_t(0));
  const auto find = [&parent](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::unordered_map<const TopoDS_TShape*, size_t> owner;
  for (size_t i = 0; i < shapes.size(); ++i) {
    for (TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE}) {
      for (TopExp_Explorer explorer(shapes[i], kind); explorer.More(); explorer.Next()) {
        const auto inserted = owner.emplace(explorer.Current().TShape().get(), i);
        if (!inserted.second) parent[find(i)] = find(inserted.first->second);
      }
    }
  }
  std::unordered_map<size_t, size_t> groupOf;
  std::vector<std::vector<size_t>> groups;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const auto inserted = groupOf.emplace(find(i), groups.size());
    if (inserted.second) groups.emplace_back();
    groups[inserted.first->second].push_back(i);
  }
  return groups;
}

void MeshOne(const TopoDS_Shape& shape, const IMeshTools_Parameters& parameters) {
  std::string ignored;   // a failed shape keeps faces without triangles, which the caller reports
  CadGuarded(
      [&] {
        BRepMesh_IncrementalMesh mesher(shape, parameters);
        return true;
      },
      ignored);
}

}  // namespace

double CadAbsoluteDeflection(const Bnd_Box& box, double relative) {
  // Unbounded shapes (a plane without edges) have no size to go by: the
  // bounded rest sets the tolerance, and the mesher leaves them out.
  const Bnd_Box bounded = box.IsOpen() ? box.FinitePart() : box;
  if (bounded.IsVoid()) return 0.0;
  const double diagonal = std::sqrt(bounded.SquareExtent());
  if (!std::isfinite(diagonal) || diagonal <= 0.0) return 0.0;
  return diagonal * relative;
}

Bnd_Box CadExactBox(const TopoDS_Shape& shape) {
  Bnd_Box box;
  if (!shape.IsNull()) BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
  return box;
}

Bnd_Box CadQuickBox(const TopoDS_Shape& shape) {
  Bnd_Box box;
  if (!shape.IsNull()) BRepBndLib::Add(shape, box, Standard_False);
  return box;
}

bool CadMeshShapes(const std::vector<TopoDS_Shape>& shapes, double deflection, double angle,
                   CadTerminalProgress* progress, std::string& error) {
  if (!(deflection > 0.0) || !std::isfinite(deflection) || !(angle > 0.0)) {
    error = "invalid meshing tolerance";
    return false;
  }
  IMeshTools_Parameters parameters;
  parameters.Deflection = deflection;
  parameters.Angle = angle;
  parameters.Relative = Standard_False;
  std::vector<std::vector<size_t>> groups = IndependentGroups(shapes);
  const size_t threads = std::max<size_t>(1, std::min<size_t>(ZUNOUsableProcessors(), groups.size()));
  // Faces of one shape in parallel only when there are too few shapes to
  // keep every core busy (a model of one big part); otherwise the two
  // levels only fight over the cores.
  parameters.InParallel = groups.size() < 2 * threads;
  // Big groups first, so that the last thread does not start on one.
  std::sort(groups.begin(), groups.end(),
            [](const std::vector<size_t>& a, const std::vector<size_t>& b) { return a.size() > b.size(); });

  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  size_t done = 0;
  const auto work = [&] {
    for (size_t g = next++; g < groups.size(); g = next++) {
      for (size_t shape : groups[g]) MeshOne(shapes[shape], parameters);
      std::lock_guard<std::mutex> lock(mutex);
      done += groups[g].size();
      finished.notify_one();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;   // the threads started so far do the rest
    }
  }
  if (workers.empty()) work();   // no thread to be had: mesh here
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (done < shapes.size()) {
      finished.wait_for(lock, std::chrono::milliseconds(200));
      if (progress != nullptr) progress->Show(done, shapes.size());
    }
  }
  for (std::thread& worker : workers) worker.join();
  return true;
}
