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

namespace {

const char* const kExtensions[] = {"stl", "obj", "ply", "gltf", "glb", "3mf", "off"};

void CheckScene(const ZUNOScene& scene) {
  for (const ZUNOSceneMesh& mesh : scene.meshes) {
    for (uint32_t index : mesh.indices) {
      if (index >= mesh.PositionCount()) std::abort();
    }
    if (mesh.material >= 0 && size_t(mesh.material) >= scene.materials.size()) std::abort();
  }
  for (const ZUNOSceneMaterial& material : scene.materials) {
    const int32_t image = material.baseColorTexture.image;
    if (image >= 0 && size_t(image) >= scene.images.size()) std::abort();
  }
  for (const ZUNOSceneImage& image : scene.images) {
    if (image.encoded.empty()) std::abort();
    if (!image.pixels.empty() && image.pixels.size() != size_t(image.width) * image.height * image.channels) std::abort();
  }
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    if (scene.nodes[n].parent >= int32_t(n)) std::abort();
    for (uint32_t m : scene.nodes[n].meshes) {
      if (m >= scene.meshes.size()) std::abort();
    }
  }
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
