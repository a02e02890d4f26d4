// libFuzzer target: arbitrary bytes through the U3D scene decoder. Any input
// must give a scene with valid indices or a failure with a message. A measure
// that keeps its progressive meshes, and the decoding that takes them, must
// report exactly what the plain measure and decoding report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "U3DCodec.h"

namespace {

bool OutOfMemory(const std::string& error) { return error.find("not enough memory") != std::string::npos; }

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool SameScene(const ZUNOScene& a, const ZUNOScene& b) {
  if (a.leftOut != b.leftOut || a.meshes.size() != b.meshes.size() || a.nodes.size() != b.nodes.size()) return false;
  for (size_t m = 0; m < a.meshes.size(); ++m) {
    const ZUNOSceneMesh& x = a.meshes[m];
    const ZUNOSceneMesh& y = b.meshes[m];
    if (!SameBits(x.positions, y.positions) || !SameBits(x.normals, y.normals) || x.indices != y.indices ||
        x.normalIndices != y.normalIndices || !SameBits(x.colors, y.colors) || x.colorIndices != y.colorIndices ||
        !SameBits(x.texCoords, y.texCoords) || x.texCoordIndices != y.texCoordIndices || x.material != y.material) {
      return false;
    }
  }
  return true;
}

void CheckKeptMeshes(const uint8_t* data, size_t size, bool decoded, const ZUNOScene& scene,
                     const std::vector<std::string>& decodeWarnings, const std::string& decodeError) {
  U3DFileMeasure plain, keeping;
  std::vector<std::string> plainWarnings, keepingWarnings;
  std::string plainError, keepingError;
  U3DKeptMeshesHandle kept;
  const bool measured = U3DMeasureFile(data, size, plain, plainWarnings, plainError);
  const bool measuredKeeping = U3DMeasureFile(data, size, keeping, keepingWarnings, keepingError, kept);
  if (OutOfMemory(plainError) || OutOfMemory(keepingError)) return;
  if (measured != measuredKeeping || plainError != keepingError || plainWarnings != keepingWarnings ||
      plain.hasBox != keeping.hasBox || plain.geometryError != keeping.geometryError ||
      std::memcmp(plain.min, keeping.min, sizeof plain.min) != 0 ||
      std::memcmp(plain.max, keeping.max, sizeof plain.max) != 0) {
    std::abort();
  }
  if (!kept) return;
  ZUNOScene again;
  std::vector<std::string> warnings;
  std::string error;
  const bool ok = U3DDecodeScene(data, size, again, warnings, error, kept.get());
  if (OutOfMemory(error) || OutOfMemory(decodeError)) return;
  if (ok != decoded || error != decodeError || warnings != decodeWarnings || (ok && !SameScene(again, scene))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  const bool decoded = U3DDecodeScene(data, size, scene, warnings, error);
  CheckKeptMeshes(data, size, decoded, scene, warnings, error);
  if (decoded) {
    for (const ZUNOSceneNode& node : scene.nodes) {
      if (node.parent >= 0 && size_t(node.parent) >= scene.nodes.size()) std::abort();
      for (uint32_t m : node.meshes) {
        if (m >= scene.meshes.size()) std::abort();
      }
    }
    for (const ZUNOSceneMesh& mesh : scene.meshes) {
      for (uint32_t i : mesh.indices) {
        if (i >= mesh.PositionCount()) std::abort();
      }
    }
    // What was decoded can be encoded again.
    std::vector<uint8_t> again;
    std::string encodeError;
    U3DEncodeScene(scene, U3DEncodeOptions(), again, encodeError);
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
