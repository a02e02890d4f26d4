// Encode and decode throughput of the U3D codec on grids of 10 thousand, 100
// thousand and 1 million triangles: triangles per second each way and U3D
// bytes per triangle, and a digest of the encoded bytes (exact and compact at
// 12 bits) so that changes to the encoder can be shown to leave them as they
// were. A plain program printing its figures.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "U3DCodec.h"

namespace {

// The cell count per side is rounded up, so the grid holds at least the triangles asked for: 10000
// gives sqrt(5000) = 70.7, hence 71 cells a side, 72 * 72 = 5184 positions and 2 * 71 * 71 = 10082
// triangles.
ZUNOScene Grid(size_t triangles) {
  const size_t side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(triangles) / 2.0)));
  const size_t vertices = side + 1;
  ZUNOSceneMesh mesh;
  mesh.name = "Grid";
  for (size_t y = 0; y < vertices; ++y) {
    for (size_t x = 0; x < vertices; ++x) {
      const float fx = float(x) * 0.01f, fy = float(y) * 0.01f;
      mesh.positions.insert(mesh.positions.end(), {fx, fy, 0.1f * std::sin(fx * 7) * std::cos(fy * 5)});
      mesh.normals.insert(mesh.normals.end(), {0, 0, 1});
    }
  }
  for (size_t y = 0; y < side; ++y) {
    for (size_t x = 0; x < side; ++x) {
      // Positions are stored row by row, so the one above is `vertices` further on. With 72 per
      // row the first cell has a = 0, b = 1, c = 72, d = 73 and gives (0, 1, 73) and (0, 73, 72):
      // both wind counter-clockwise seen from +z, the side the normals point to.
      const uint32_t a = uint32_t(y * vertices + x), b = a + 1, c = a + uint32_t(vertices), d = c + 1;
      mesh.indices.insert(mesh.indices.end(), {a, b, d, a, d, c});
    }
  }
  ZUNOScene scene;
  scene.meshes.push_back(std::move(mesh));
  ZUNOSceneNode node;
  node.name = "Grid";
  // The node refers to the mesh by its index in scene.meshes, so this 0 must follow any change to
  // the order of meshes.
  node.meshes = {0};
  scene.nodes.push_back(node);
  return scene;
}

// FNV-1a, 64 bits.
uint64_t Digest(const std::vector<uint8_t>& data) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t byte : data) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  std::printf("%12s %16s %16s %14s %18s %18s\n", "triangles", "encode tri/s", "decode tri/s", "bytes/tri",
              "digest", "digest 12 bits");
  for (size_t wanted : {size_t(10000), size_t(100000), size_t(1000000)}) {
    const ZUNOScene scene = Grid(wanted);
    // The rates divide by the triangles really built, since Grid rounds up.
    const double triangles = double(scene.meshes[0].TriangleCount());
    // Larger grids get fewer rounds, which keeps the total work within one order of magnitude:
    // about 0.5, 1 and 3 million triangles each way.
    const int rounds = wanted >= 1000000 ? 3 : wanted >= 100000 ? 10 : 50;
    std::vector<uint8_t> bytes;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
      if (!U3DEncodeScene(scene, U3DEncodeOptions(), bytes, error)) {
        std::fprintf(stderr, "encoding failed: %s\n", error.c_str());
        return 1;
      }
    }
    const double encodeSeconds = Seconds(start) / rounds;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
      ZUNOScene decoded;
      std::vector<std::string> warnings;
      if (!U3DDecodeScene(bytes.data(), bytes.size(), decoded, warnings, error)) {
        std::fprintf(stderr, "decoding failed: %s\n", error.c_str());
        return 1;
      }
      // Positions are compared as exact floats, so the default options must encode without loss
      // and keep the order of positions and faces. The check falls inside the timed stretch and is
      // therefore done in the first round alone.
      if (i == 0 && (decoded.meshes.size() != 1 || decoded.meshes[0].positions != scene.meshes[0].positions ||
                     decoded.meshes[0].indices != scene.meshes[0].indices)) {
        std::fprintf(stderr, "the decoded triangles differ from the encoded ones\n");
        return 1;
      }
    }
    const double decodeSeconds = Seconds(start) / rounds;
    // The 12 bit encoding is neither timed nor decoded; it is made once for its digest.
    U3DEncodeOptions compact;
    compact.progressivePositionBits = 12;
    std::vector<uint8_t> compactBytes;
    if (!U3DEncodeScene(scene, compact, compactBytes, error)) {
      std::fprintf(stderr, "compact encoding failed: %s\n", error.c_str());
      return 1;
    }
    std::printf("%12.0f %16.0f %16.0f %14.2f   %016llx   %016llx\n", triangles, triangles / encodeSeconds,
                triangles / decodeSeconds, double(bytes.size()) / triangles,
                static_cast<unsigned long long>(Digest(bytes)), static_cast<unsigned long long>(Digest(compactBytes)));
  }
  return 0;
}
