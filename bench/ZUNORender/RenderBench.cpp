// Draws spheres of 10 thousand, 100 thousand and 1 million triangles at
// 1600 x 1200 from the 3D PDF default view, and prints the time of each
// picture and the size of its JPEG poster. Then the poster as the driver
// draws it (ZUNOPosterOptions: 1584 x 1224, its supersampling) for small
// models: the drawing and the JPEG encoding apart, medians of 9.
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

int main() {
  std::printf("%12s %10s %12s %14s\n", "triangles", "ms", "poster bytes", "Mtriangles/s");
  for (size_t count : {size_t(10000), size_t(100000), size_t(1000000)}) {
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
  std::printf("%12s %10s %10s\n", "triangles", "draw ms", "jpeg ms");
  for (size_t count : {size_t(2000), size_t(20000)}) {
    const ZUNOScene scene = Sphere(count);
    ZUNORenderCamera camera;
    std::string error;
    if (!ZUNORenderNamedCamera(scene, "default", camera, error)) return 1;
    const ZUNOPosterOptions poster;
    ZUNORenderOptions options;
    options.width = poster.width;
    options.height = poster.height;
    options.supersample = poster.supersample;
    std::vector<double> draw, encode;
    for (int run = 0; run < 9; ++run) {
      ZUNOImage image;
      std::vector<uint8_t> jpeg;
      const auto start = std::chrono::steady_clock::now();
      if (!ZUNORenderScene(scene, camera, options, image, error)) return 1;
      const auto drawn = std::chrono::steady_clock::now();
      if (!ZUNOImageEncodeJPEG(image, poster.jpegQuality, jpeg, error)) return 1;
      const auto encoded = std::chrono::steady_clock::now();
      draw.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
      encode.push_back(std::chrono::duration<double, std::milli>(encoded - drawn).count());
    }
    std::sort(draw.begin(), draw.end());
    std::sort(encode.begin(), encode.end());
    std::printf("%12zu %10.1f %10.1f\n", scene.meshes[0].TriangleCount(), draw[4], encode[4]);
  }
  return 0;
}
