// Measuring a U3D file without decoding its faces: the blocks are collected
// reading only the positions of base meshes, the node instances are built as
// for the scene, and the box is taken over every instance's positions. The
// progressive meshes, which a measure decodes whole, may be kept for the
// decoding that follows.
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "U3DCodec.h"
#include "U3DFileModel.h"

namespace {

// `keep` null: measuring only.
bool Measure(const uint8_t* data, size_t size, U3DFileMeasure& measure, std::vector<std::string>& warnings,
             std::string& error, U3DKeptMeshesHandle* keep) {
  measure = U3DFileMeasure();
  if (data == nullptr && size != 0) {
    error = "no U3D data";
    return false;
  }
  try {
    // The measured file is the input itself: what a conversion would leave out
    // is worth a word here too.
    u3d::U3DDiagnostics diagnostics(warnings, warnings);
    u3d::U3DFileModel file;
    ZUNOScene instances;
    auto kept = keep != nullptr ? std::make_shared<u3d::U3DKeptMeshes>() : nullptr;
    if (!u3d::U3DCollectBlocks(data, size, u3d::U3DCollectDepth::kPositionsOnly, file, diagnostics, kept.get()) ||
        !u3d::U3DAssembleInstances(file, instances, diagnostics)) {
      error = diagnostics.Error().empty() ? std::string("the U3D file cannot be read") : diagnostics.Error();
      return false;
    }
    ZUNOSceneBox box;
    for (size_t n = 0; n < instances.nodes.size(); ++n) {
      const ZUNOSceneNode& node = instances.nodes[n];
      if (node.meshes.empty()) continue;
      double world[16];
      ZUNOSceneNodeWorldTransform(instances.nodes, int32_t(n), world);
      for (uint32_t record : node.meshes) {
        const std::vector<float>& positions = file.meshes[record].mesh.positions;
        for (size_t i = 0; i + 2 < positions.size(); i += 3) {
          double w[3];
          ZUNOSceneTransformPoint(world, &positions[i], w);
          box.Add(w);
        }
      }
    }
    if (box.empty) {
      measure.geometryError = "the U3D file holds no triangle mesh that a node shows";
      return true;
    }
    measure.hasBox = true;
    for (int i = 0; i < 3; ++i) {
      measure.min[i] = box.min[i];
      measure.max[i] = box.max[i];
    }
    if (kept) {
      u3d::U3DKeepProgressiveMeshes(file, data, size, *kept);
      if (!kept->meshes.empty()) *keep = std::move(kept);
    }
    return true;
  } catch (const std::bad_alloc&) {
    error = "not enough memory to measure the U3D data";
    return false;
  }
}

}  // namespace

bool U3DMeasureFile(const uint8_t* data, size_t size, U3DFileMeasure& measure, std::vector<std::string>& warnings,
                    std::string& error) {
  return Measure(data, size, measure, warnings, error, nullptr);
}

bool U3DMeasureFile(const uint8_t* data, size_t size, U3DFileMeasure& measure, std::vector<std::string>& warnings,
                    std::string& error, U3DKeptMeshesHandle& keep) {
  keep.reset();
  return Measure(data, size, measure, warnings, error, &keep);
}
