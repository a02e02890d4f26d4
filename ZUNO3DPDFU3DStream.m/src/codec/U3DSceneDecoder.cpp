// The scene decoder's entry point: collect the file's blocks, then assemble
// the scene from them.
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "U3DCodec.h"
#include "U3DFileModel.h"

// For callers that keep no meshes: passes null for `kept`.
bool U3DDecodeScene(const uint8_t* data, size_t size, ZUNOScene& out, std::vector<std::string>& warnings,
                    std::string& error) {
  return U3DDecodeScene(data, size, out, warnings, error, nullptr);
}

bool U3DDecodeScene(const uint8_t* data, size_t size, ZUNOScene& out, std::vector<std::string>& warnings,
                    std::string& error, u3d::U3DKeptMeshes* kept) {
  // Cleared first, so no early return leaves an older scene behind.
  out = ZUNOScene();
  if (data == nullptr && size != 0) {
    error = "no U3D data";
    return false;
  }
  // Only running out of memory is turned into an error text; other exceptions pass through.
  try {
    std::vector<std::string> leftOut;
    u3d::U3DDiagnostics diagnostics(warnings, leftOut);
    u3d::U3DFileModel file;
    // Assembly starts only when collecting succeeded. The left-out notes reach the scene on
    // success alone, while warnings go straight to the caller's list.
    if (u3d::U3DCollectBlocks(data, size, u3d::U3DCollectDepth::kWholeMeshes, file, diagnostics, kept) &&
        u3d::U3DAssembleScene(file, out, diagnostics)) {
      out.leftOut = std::move(leftOut);
      return true;
    }
    error = diagnostics.Error().empty() ? std::string("the U3D file cannot be read") : diagnostics.Error();
  } catch (const std::bad_alloc&) {
    error = "not enough memory to decode the U3D data";
  }
  // Assembly may have stopped halfway, so the partial scene is discarded.
  out = ZUNOScene();
  return false;
}
