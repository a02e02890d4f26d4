// Feeds arbitrary bytes to the mesh reader as a file of one of the readable
// formats. The reader must fail cleanly or give a scene whose indices stay
// inside its arrays.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MeshFileReader.h"
#include "FuzzSceneCheck.h"

namespace {

const char* const kExtensions[] = {"stl", "obj", "ply", "gltf", "glb", "3mf", "off"};

void CheckScene(const ZUNOScene& scene) {
  if (FuzzSceneFault(scene) != nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string path = "/tmp/zuno-mesh-fuzz-" + std::to_string(::getpid()) + "." +
                           kExtensions[data[0] % (sizeof(kExtensions) / sizeof(kExtensions[0]))];
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  MeshSceneFromAssimpOptions options;
  options.fileStem = "fuzz";
  ZUNOScene scene;
  std::vector<std::string> warnings;
  std::string error;
  if (MeshReadFileInProcess(path, options, scene, warnings, error)) CheckScene(scene);
  std::remove(path.c_str());
  return 0;
}
