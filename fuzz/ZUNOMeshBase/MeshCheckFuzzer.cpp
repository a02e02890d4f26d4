// Feeds arbitrary bytes to the mesh plug-in's own code on the way from a
// file to the host: the checks every file gets before assimp sees it
// (content, headers, zip directory), our binary STL reader, and the bytes a
// reader process hands back. The first byte picks the extension (or, past
// the extensions, hands the rest to the decoder of those bytes as they
// came). Nothing here may crash, and whatever is read or decoded must keep
// its indices inside its arrays and travel through the bytes unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MeshBinaryStlReader.h"
#include "MeshInputCheck.h"
#include "MeshReadResultBytes.h"
#include "FuzzSceneCheck.h"

namespace {

const char* const kExtensions[] = {"stl", "obj", "ply", "gltf", "glb", "3mf", "off"};
constexpr size_t kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

void CheckScene(const ZUNOScene& scene) {
  if (FuzzSceneFault(scene) != nullptr) std::abort();
  for (const ZUNOSceneMesh& mesh : scene.meshes) {
    if (!mesh.normals.empty() && mesh.normalIndices.empty() && mesh.normals.size() != mesh.positions.size()) {
      std::abort();
    }
  }
}

// The scene goes through the reader process's bytes and comes back the same.
void HandOver(const ZUNOScene& scene) {
  MeshReadResult result;
  result.ok = true;
  result.scene = scene;
  const std::string bytes = MeshEncodeReadResult(result);
  MeshReadResult back;
  if (!MeshDecodeReadResult(bytes, back) || MeshEncodeReadResult(back) != bytes) std::abort();
  if (MeshDecodeReadResult(bytes.substr(0, bytes.size() - 1), back)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] >= kExtensionCount) {
    MeshReadResult decoded;
    if (MeshDecodeReadResult(rest, decoded)) CheckScene(decoded.scene);
    return 0;
  }
  const std::string extension = kExtensions[data[0]];
  const std::string path = "/tmp/zuno-mesh-check-fuzz-" + std::to_string(::getpid()) + "." + extension;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(rest.data(), 1, rest.size(), file);
  std::fclose(file);

  std::string error;
  const bool accepted = MeshCheckInput(path, extension, error);
  if (!accepted && (error.empty() || error.find('\n') != std::string::npos)) std::abort();
  (void)MeshInputWorkBytes(path, extension);
  if (accepted && extension == "stl") {
    MeshSceneFromAssimpOptions options;
    options.fileStem = "fuzz";
    ZUNOScene scene;
    if (MeshReadBinaryStl(path, options, scene, error) == MeshStlRead::Read) {
      CheckScene(scene);
      HandOver(scene);
    }
  }
  std::remove(path.c_str());
  return 0;
}
