// Draws spheres of 10 thousand, 100 thousand and 1 million triangles at
// 1600 x 1200 from the 3D PDF default view, and prints the time of each
// picture and the size of its JPEG poster. Then the poster as the driver
// draws it (ZUNOPosterOptions: 1584 x 1224, its supersampling) for small
// models, smooth and faceted (no normals, as STL facets are drawn): the
// whole picture drawn and then compressed on one thread, and the poster as
// ZUNOAppendPoster makes it (bands drawn and compressed together) on one
// thread and on the threads it picks; medians of 9. `--posters` runs only
// that part (for profiling).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "ZUNOImage.h"
#include "ZUNOPosterUpdate.h"
#include "ZUNORenderCamera.h"
#include "ZUNORenderer.h"
#include "ZUNOScene.h"

namespace {

// A UV sphere of radius 50 with about `triangles` triangles and per-position normals.
ZUNOScene Sphere(size_t triangles) {
  const int rings = static_cast<int>(std::sqrt(triangles / 2.0));
  const int segments = static_cast<int>(triangles / (2.0 * rings));
  ZUNOScene scene;
  ZUNOSceneMesh mesh;
  const double pi = 3.14159265358979323846;
  for (int r = 0; r <= rings; ++r) {
    const double theta = pi * r / rings;
    for (int s = 0; s <= segments; ++s) {
      const double phi = 2 * pi * s / segments;
      const float n[3] = {static_cast<float>(std::sin(theta) * std::cos(phi)),
                          static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(theta))};
      for (float c : n) {
        mesh.positions.push_back(50 * c);
        mesh.normals.push_back(c);
      }
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
      mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  ZUNOSceneMaterial material;
  material.diffuse[0] = 0.2f;
  material.diffuse[1] = 0.5f;
  material.diffuse[2] = 0.9f;
  scene.materials.push_back(material);
  mesh.material = 0;
  scene.meshes.push_back(std::move(mesh));
  ZUNOSceneNode node;
  node.meshes.push_back(0);
  scene.nodes.push_back(node);
  return scene;
}

}  // namespace

int main(int argc, char** argv) {
  const bool postersOnly = argc > 1 && std::string(argv[1]) == "--posters";
  if (!postersOnly) std::printf("%12s %10s %12s %14s\n", "triangles", "ms", "poster bytes", "Mtriangles/s");
  for (size_t count : {size_t(10000), size_t(100000), size_t(1000000)}) {
    if (postersOnly) break;
    const ZUNOScene scene = Sphere(count);
    ZUNORenderCamera camera;
    std::string error;
    if (!ZUNORenderNamedCamera(scene, "default", camera, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    ZUNORenderOptions options;
    options.width = 1600;
    options.height = 1200;
    ZUNOImage image;
    const auto start = std::chrono::steady_clock::now();
    if (!ZUNORenderScene(scene, camera, options, image, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<uint8_t> jpeg;
    ZUNOImageEncodeJPEG(image, 85, jpeg, error);
    std::printf("%12zu %10.1f %12zu %14.2f\n", scene.meshes[0].TriangleCount(), ms, jpeg.size(),
                scene.meshes[0].TriangleCount() / ms / 1000.0);
  }
  std::printf("\nposter %dx%d, %d sample(s) per pixel each way\n", ZUNOPosterOptions().width,
              ZUNOPosterOptions().height, ZUNOPosterOptions().supersample);
  const unsigned threads = std::min(ZUNORenderThreadsAvailable(), 8u);
  std::printf("%12s %10s %10s %10s %14s %14s\n", "triangles", "shading", "draw ms", "jpeg ms", "poster 1 ms",
              ("poster " + std::to_string(threads) + " ms").c_str());
  const struct {
    size_t triangles;
    bool faceted;
  } posters[] = {{2000, false}, {2000, true}, {20000, true}};
  for (const auto& poster : posters) {
    ZUNOScene scene = Sphere(poster.triangles);
    if (poster.faceted) scene.meshes[0].normals.clear();
    ZUNORenderCamera camera;
    std::string error;
    if (!ZUNORenderNamedCamera(scene, "default", camera, error)) return 1;
    const ZUNOPosterOptions defaults;
    ZUNORenderOptions options;
    options.width = defaults.width;
    options.height = defaults.height;
    options.supersample = defaults.supersample;
    std::vector<double> draw, encode, single, shared;
    auto since = [](std::chrono::steady_clock::time_point start) {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int run = 0; run < 9; ++run) {
      ZUNOImage image;
      std::vector<uint8_t> jpeg;
      auto start = std::chrono::steady_clock::now();
      if (!ZUNORenderScene(scene, camera, options, image, error)) return 1;
      draw.push_back(since(start));
      start = std::chrono::steady_clock::now();
      if (!ZUNOImageEncodeJPEG(image, defaults.jpegQuality, jpeg, error)) return 1;
      encode.push_back(since(start));
      start = std::chrono::steady_clock::now();
      if (!ZUNODrawPosterJPEG(scene, camera, options, defaults.jpegQuality, 1, jpeg, error)) return 1;
      single.push_back(since(start));
      start = std::chrono::steady_clock::now();
      if (!ZUNODrawPosterJPEG(scene, camera, options, defaults.jpegQuality, threads, jpeg, error)) return 1;
      shared.push_back(since(start));
    }
    for (auto* times : {&draw, &encode, &single, &shared}) std::sort(times->begin(), times->end());
    std::printf("%12zu %10s %10.2f %10.2f %14.2f %14.2f\n", scene.meshes[0].TriangleCount(),
                poster.faceted ? "faceted" : "smooth", draw[4], encode[4], single[4], shared[4]);
  }
  return 0;
}
