// libFuzzer target: arbitrary progressive mesh blocks through the
// progressive decoder. Any input must give a mesh whose every corner indexes
// its arrays, or a failure with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "U3DBitReader.h"
#include "U3DProgressiveDecoder.h"
#include "U3DProgressiveFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const u3d::U3DMeshDeclaration declaration = u3dfuzz::FuzzDeclaration(data[0]);
  u3d::U3DMeshUnderConstruction mesh;
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t length = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
    at += 2;
    if (length > size - at) break;
    u3d::U3DBitReader reader(data + at, length);
    at += length;
    reader.ReadString();
    std::string error;
    if (!u3d::U3DDecodeProgressiveContinuation(declaration, mesh, reader, error)) {
      if (error.empty()) std::abort();
      return 0;
    }
  }
  const uint32_t positions = mesh.ResolutionNow();
  for (uint32_t p : mesh.facePositions) {
    if (p >= positions) std::abort();
  }
  for (uint32_t n : mesh.faceNormals) {
    if (n >= mesh.normals.size() / 3) std::abort();
  }
  for (uint32_t c : mesh.faceDiffuse) {
    if (c > 0 && c >= mesh.diffuse.size() / 4) std::abort();
  }
  for (uint32_t t : mesh.faceTexCoords) {
    if (t > 0 && t >= mesh.texCoords.size() / 4) std::abort();
  }
  return 0;
}
