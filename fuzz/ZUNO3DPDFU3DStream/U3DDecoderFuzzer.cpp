// libFuzzer target: arbitrary bytes through the U3D scene decoder. Any input
// must give a scene with valid indices or a failure with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "U3DCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  if (U3DDecodeScene(data, size, scene, warnings, error)) {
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
