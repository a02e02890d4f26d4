#include "MeshTestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;

MeshTempFolder::MeshTempFolder() {
  // mkdtemp makes a folder nobody has: a folder left by an earlier run whose
  // process id this one reuses is never taken over.
  std::string pattern = (fs::temp_directory_path() / "zuno-mesh-test-XXXXXX").string();
  if (::mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

MeshTempFolder::~MeshTempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string MeshTempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = File(name);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

std::vector<std::string> MeshTempFolder::List() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string MeshReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ZUNOScene MeshTwoPartScene() {
  ZUNOScene scene;
  ZUNOSceneMaterial red;
  red.name = "Red";
  red.diffuse[0] = 1.0f;
  red.diffuse[1] = 0.0f;
  red.diffuse[2] = 0.0f;
  ZUNOSceneMaterial blue;
  blue.name = "Blue";
  blue.diffuse[0] = 0.0f;
  blue.diffuse[1] = 0.25f;
  blue.diffuse[2] = 1.0f;
  blue.opacity = 0.5f;
  scene.materials = {red, blue};

  ZUNOSceneMesh quad;
  quad.name = "Quad";
  quad.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  quad.indices = {0, 1, 2, 0, 2, 3};
  quad.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  quad.material = 0;
  ZUNOSceneMesh triangle;
  triangle.name = "Triangle";
  triangle.positions = {0, 0, 1, 2, 0, 1, 0, 2, 1};
  triangle.indices = {0, 1, 2};
  triangle.material = 1;
  ZUNOSceneMesh unused;
  unused.name = "Unused";
  unused.positions = {5, 5, 5, 6, 5, 5, 5, 6, 5};
  unused.indices = {0, 1, 2};
  scene.meshes = {quad, triangle, unused};

  ZUNOSceneNode root;
  root.name = "Assembly";
  ZUNOSceneNode left;
  left.name = "Left";
  left.parent = 0;
  left.transform[12] = 10.0;
  left.meshes = {0};
  ZUNOSceneNode right;
  right.name = "Right";
  right.parent = 0;
  // A quarter turn about z (column-major).
  const double turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1};
  std::copy(turn, turn + 16, right.transform);
  right.meshes = {1};
  scene.nodes = {root, left, right};
  return scene;
}

std::vector<float> MeshWorldTriangles(const ZUNOScene& scene) {
  std::vector<float> corners;
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    double world[16];
    ZUNOSceneWorldTransform(scene, int32_t(n), world);
    for (uint32_t m : scene.nodes[n].meshes) {
      const ZUNOSceneMesh& mesh = scene.meshes[m];
      for (uint32_t index : mesh.indices) {
        const float* p = &mesh.positions[size_t(index) * 3];
        for (int row = 0; row < 3; ++row) {
          corners.push_back(float(world[row] * p[0] + world[4 + row] * p[1] + world[8 + row] * p[2] + world[12 + row]));
        }
      }
    }
  }
  return corners;
}
