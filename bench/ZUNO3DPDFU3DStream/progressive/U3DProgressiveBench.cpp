// Encodes and decodes progressive meshes and prints triangles per second
// and bytes per triangle next to the exact base mesh. Usage:
//   ZUNOU3DProgressiveBench [--once] [--no-normal-values] [--sphere TRIANGLES ...] [binary.stl | file.u3d ...]
// --once runs each encoding and decoding a single time (for profilers).
// --no-normal-values also times a decode that leaves the normals' values out
// (what measuring a model needs), printed on a line of its own.
// Each line ends with digests of the encoded bytes and of the decoded mesh: a
// speed change must leave both unchanged.
// Without --sphere it runs spheres of 10k, 100k, 200k and 1M triangles.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "U3DBenchMeshes.h"
#include "U3DBitReader.h"
#include "U3DProgressiveDecoder.h"
#include "U3DProgressiveEncoder.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t DeflatedSize(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
  return size;
}

// FNV-1a of the encoded bytes: a speed change to the coder must leave it unchanged.
uint64_t Digest(const std::vector<uint8_t>& data) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint8_t byte : data) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash;
}

template <typename T>
void DigestInto(uint64_t& hash, const std::vector<T>& values) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values.data());
  for (size_t i = 0; i < values.size() * sizeof(T); ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
}

// FNV-1a of what a decode produced, values bit for bit.
uint64_t MeshDigest(const u3d::U3DMeshUnderConstruction& mesh) {
  uint64_t hash = 0xCBF29CE484222325ull;
  DigestInto(hash, mesh.positions);
  DigestInto(hash, mesh.normals);
  DigestInto(hash, mesh.facePositions);
  DigestInto(hash, mesh.faceNormals);
  DigestInto(hash, mesh.faceShading);
  DigestInto(hash, mesh.diffuse);
  DigestInto(hash, mesh.specular);
  DigestInto(hash, mesh.texCoords);
  DigestInto(hash, mesh.faceDiffuse);
  DigestInto(hash, mesh.faceSpecular);
  DigestInto(hash, mesh.faceTexCoords);
  return hash;
}

bool Decode(const u3d::U3DProgressiveEncoding& encoding, bool normalValues, u3d::U3DMeshUnderConstruction* mesh,
            std::string* error) {
  *mesh = u3d::U3DMeshUnderConstruction();
  for (const u3d::U3DProgressiveBlockData& block : encoding.blocks) {
    u3d::U3DBitReader reader(block.data.data(), block.data.size());
    reader.ReadString();
    if (!u3d::U3DDecodeProgressiveContinuation(encoding.declaration, *mesh, reader, *error, normalValues))
      return false;
  }
  return mesh->ResolutionNow() == encoding.declaration.finalMaximumResolution;
}

// Runs `work` until at least half a second has passed (once with --once);
// seconds per run.
template <typename Work>
double TimePerRun(bool once, Work work) {
  int runs = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    if (!work()) return -1;
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (!once && elapsed < 0.5);
  return elapsed / runs;
}

void Report(const char* label, const u3dbench::BenchMesh& mesh, bool once, bool withoutNormalValues) {
  const double triangles = mesh.mesh.FaceCount();
  const std::vector<uint8_t> base = u3dbench::BaseMeshBlockData(mesh);
  std::printf("%s: %.0f triangles, %u positions\n", label, triangles, mesh.mesh.ResolutionNow());
  std::printf("  base mesh          %10zu bytes %6.2f B/tri, deflated %10zu bytes %6.2f B/tri\n", base.size(),
              base.size() / triangles, DeflatedSize(base), DeflatedSize(base) / triangles);
  for (uint32_t bits : {20u, 12u}) {
    u3d::U3DProgressiveEncodeOptions options;
    options.positionBits = bits;
    u3d::U3DProgressiveEncoding encoding;
    std::string error;
    const double encodeSeconds = TimePerRun(once, [&] {
      return u3d::U3DEncodeProgressiveMesh(mesh.declaration, mesh.mesh, options, &encoding, error);
    });
    if (encodeSeconds < 0) {
      std::printf("  %u bits: encoding failed: %s\n", bits, error.c_str());
      continue;
    }
    u3d::U3DMeshUnderConstruction decoded;
    const double decodeSeconds = TimePerRun(once, [&] { return Decode(encoding, true, &decoded, &error); });
    if (decodeSeconds < 0) {
      std::printf("  %u bits: decoding failed: %s\n", bits, error.c_str());
      continue;
    }
    std::vector<uint8_t> all;
    for (const u3d::U3DProgressiveBlockData& block : encoding.blocks) all.insert(all.end(), block.data.begin(), block.data.end());
    std::printf("  progressive %2u bit %10zu bytes %6.2f B/tri, deflated %10zu bytes %6.2f B/tri; "
                "encode %6.2f Mtri/s, decode %6.2f Mtri/s; largest position error %.3g; bytes %016llx; "
                "decoded %016llx\n",
                bits, all.size(), all.size() / triangles, DeflatedSize(all), DeflatedSize(all) / triangles,
                triangles / encodeSeconds / 1e6, triangles / decodeSeconds / 1e6, encoding.largestPositionError,
                static_cast<unsigned long long>(Digest(all)),
                static_cast<unsigned long long>(MeshDigest(decoded)));
    if (!withoutNormalValues) continue;
    const double bareSeconds = TimePerRun(once, [&] { return Decode(encoding, false, &decoded, &error); });
    if (bareSeconds < 0) {
      std::printf("  %u bits: decoding without normal values failed: %s\n", bits, error.c_str());
      continue;
    }
    std::printf("  progressive %2u bit decode without normal values %6.2f Mtri/s; decoded %016llx\n", bits,
                triangles / bareSeconds / 1e6, static_cast<unsigned long long>(MeshDigest(decoded)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> spheres;
  bool once = false, withoutNormalValues = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--once") once = true;
    else if (arg == "--no-normal-values") withoutNormalValues = true;
    else if (arg == "--sphere" && i + 1 < argc) spheres.push_back(static_cast<uint32_t>(std::stoul(argv[++i])));
    else files.push_back(arg);
  }
  if (spheres.empty() && files.empty()) spheres = {10000u, 100000u, 200000u, 1000000u};
  for (uint32_t triangles : spheres) {
    const std::string label = "sphere " + std::to_string(triangles);
    Report(label.c_str(), u3dbench::MakeSphere(triangles), once, withoutNormalValues);
  }
  for (const std::string& path : files) {
    u3dbench::BenchMesh mesh;
    const bool u3d = path.size() > 4 && path.compare(path.size() - 4, 4, ".u3d") == 0;
    if (u3d ? !u3dbench::LoadU3D(path, &mesh) : !u3dbench::LoadStl(path, &mesh)) {
      std::printf("%s: neither a binary STL nor a readable U3D file\n", path.c_str());
      continue;
    }
    Report(path.c_str(), mesh, once, withoutNormalValues);
  }
  return 0;
}
