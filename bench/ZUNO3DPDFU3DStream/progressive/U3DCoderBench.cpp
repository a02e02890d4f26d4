// Speed of the arithmetic coder under its two real loads, with digests that
// show a speed change left every bit and value as it was. Usage:
//   ZUNOU3DCoderBench [--sphere TRIANGLES] [--symbols COUNT] [--runs N] [--only mix|base|progressive]
// (0 skips a part; N runs of each timing, the best counts, 3 by default).
// 1. A fixed mix of symbols (small and wide dynamic alphabets, a static
//    context, uncompressed words, plain bytes) written and read back: million
//    symbols a second each way and a digest of the written bytes.
// 2. The same sphere as an exact base mesh (faces index 500k positions, so
//    their indices go through the coder as plain words): million triangles a
//    second written and read, digests of the bytes and of the decoded mesh.
// 3. A progressive sphere (default 1M triangles, 20 and 12 bits) decoded with
//    and without the normals' values: million triangles a second and a digest
//    of the decoded positions, normals, face corners and shadings.
// Rates are the best of a few runs, by the clock and by the process's CPU
// time (steadier on a busy machine; it counts every thread's time).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "U3DBaseMeshBlock.h"
#include "U3DBenchMeshes.h"
#include "U3DBitReader.h"
#include "U3DBitWriter.h"
#include "U3DContexts.h"
#include "U3DProgressiveDecoder.h"
#include "U3DProgressiveEncoder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// FNV-1a over any number of byte ranges.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void Add(const std::vector<T>& values) {
    Add(values.data(), values.size() * sizeof(T));
  }
  unsigned long long Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// One value to code: which call, its context and the value.
struct Symbol {
  enum Kind : uint8_t { kU32, kU16, kU8, kPlainByte, kPlainWord } kind;
  uint32_t context;
  uint32_t value;
};

// A reproducible mix shaped like the progressive coder's load: many flags of
// two or three values, wide magnitude alphabets, split indices in a static
// context and in plain words, and now and then a plain byte.
std::vector<Symbol> SymbolMix(size_t count) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<Symbol> symbols;
  symbols.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t r = next();
    const uint32_t pick = static_cast<uint32_t>(r % 100);
    const uint32_t x = static_cast<uint32_t>(r >> 32);
    if (pick < 40) {
      symbols.push_back({Symbol::kU8, 2 + (x & 7), (x >> 3) % 7 == 0 ? 2u : 1u});
    } else if (pick < 70) {
      // Roughly geometric magnitudes, a few thousand distinct values.
      const uint32_t bits = (x >> 20) % 12;
      symbols.push_back({Symbol::kU32, 21 + x % 3, (x >> 2) & ((1u << bits) - 1)});
    } else if (pick < 80) {
      symbols.push_back({Symbol::kU16, 40, (x >> 8) % 5});
    } else if (pick < 90) {
      symbols.push_back({Symbol::kU32, u3d::IndexContext(9000), (x >> 4) % 9000});
    } else if (pick < 97) {
      symbols.push_back({Symbol::kU32, u3d::IndexContext(500000), x % 500000});
    } else {
      symbols.push_back({Symbol::kPlainByte, 0, x & 0xFF});
    }
  }
  return symbols;
}

std::vector<uint8_t> WriteMix(const std::vector<Symbol>& symbols) {
  u3d::U3DBitWriter w;
  for (const Symbol& s : symbols) {
    switch (s.kind) {
      case Symbol::kU32: w.WriteCompressedU32(s.context, s.value); break;
      case Symbol::kU16: w.WriteCompressedU16(s.context, static_cast<uint16_t>(s.value)); break;
      case Symbol::kU8: w.WriteCompressedU8(s.context, static_cast<uint8_t>(s.value)); break;
      case Symbol::kPlainByte: w.WriteU8(static_cast<uint8_t>(s.value)); break;
      case Symbol::kPlainWord: w.WriteU32(s.value); break;
    }
  }
  return w.Finish();
}

// False when a value read differs from the one written.
bool ReadMix(const std::vector<uint8_t>& bytes, const std::vector<Symbol>& symbols) {
  u3d::U3DBitReader r(bytes.data(), bytes.size());
  uint32_t wrong = 0;
  for (const Symbol& s : symbols) {
    uint32_t v = 0;
    switch (s.kind) {
      case Symbol::kU32: v = r.ReadCompressedU32(s.context); break;
      case Symbol::kU16: v = r.ReadCompressedU16(s.context); break;
      case Symbol::kU8: v = r.ReadCompressedU8(s.context); break;
      case Symbol::kPlainByte: v = r.ReadU8(); break;
      case Symbol::kPlainWord: v = r.ReadU32(); break;
    }
    wrong |= v ^ s.value;
  }
  return wrong == 0 && r.Ok() && !r.WindowPastEnd();
}

double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

struct Timing {
  double wall = 1e30;  // seconds
  double cpu = 1e30;
  bool ok = true;
};

// Best of `runs` timings of `work`; not ok when it failed.
template <typename Work>
Timing Best(int runs, Work work) {
  Timing best;
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuSeconds();
    if (!work()) {
      best.ok = false;
      return best;
    }
    best.cpu = std::min(best.cpu, CpuSeconds() - cpuStart);
    best.wall = std::min(best.wall, Since(start));
  }
  return best;
}

bool CoderMix(size_t count, int runs) {
  const std::vector<Symbol> symbols = SymbolMix(count);
  std::vector<uint8_t> bytes;
  const Timing write = Best(runs, [&] {
    bytes = WriteMix(symbols);
    return true;
  });
  const Timing read = Best(runs, [&] { return ReadMix(bytes, symbols); });
  if (!read.ok) {
    std::printf("symbol mix: the values read back differ from those written\n");
    return false;
  }
  Digest digest;
  digest.Add(bytes);
  std::printf("symbol mix %zu: %zu bytes; M symbols/s (clock, cpu): write %5.1f %5.1f, read %5.1f %5.1f; "
              "bytes %016llx\n",
              count, bytes.size(), count / write.wall / 1e6, count / write.cpu / 1e6, count / read.wall / 1e6,
              count / read.cpu / 1e6, digest.Value());
  return true;
}

bool DecodeAll(const u3d::U3DProgressiveEncoding& encoding, bool normalValues, u3d::U3DMeshUnderConstruction* mesh,
               std::string* error) {
  *mesh = u3d::U3DMeshUnderConstruction();
  for (const u3d::U3DProgressiveBlockData& block : encoding.blocks) {
    u3d::U3DBitReader reader(block.data.data(), block.data.size());
    reader.ReadString();
    if (!u3d::U3DDecodeProgressiveContinuation(encoding.declaration, *mesh, reader, *error, normalValues)) {
      return false;
    }
  }
  return mesh->ResolutionNow() == encoding.declaration.finalMaximumResolution;
}

unsigned long long MeshDigest(const u3d::U3DMeshUnderConstruction& mesh) {
  Digest digest;
  digest.Add(mesh.positions);
  digest.Add(mesh.normals);
  digest.Add(mesh.faceShading);
  digest.Add(mesh.facePositions);
  digest.Add(mesh.faceNormals);
  return digest.Value();
}

bool BaseMeshSphere(const u3dbench::BenchMesh& sphere, int runs) {
  u3d::U3DMeshDeclaration declaration = sphere.declaration;
  declaration.faceCount = sphere.mesh.FaceCount();
  declaration.positionCount = sphere.mesh.ResolutionNow();
  declaration.normalCount = static_cast<uint32_t>(sphere.mesh.normals.size() / 3);
  const u3d::U3DMeshArrays arrays = u3d::U3DArraysOf(sphere.mesh);
  std::vector<uint8_t> bytes;
  std::string error;
  const Timing write = Best(runs, [&] { return u3d::U3DWriteBaseMesh(declaration, arrays, true, bytes, error); });
  if (!write.ok) {
    std::printf("base mesh: writing failed: %s\n", error.c_str());
    return false;
  }
  u3d::U3DMeshUnderConstruction mesh;
  const Timing read = Best(runs, [&] {
    u3d::U3DBitReader reader(bytes.data(), bytes.size());
    reader.ReadString();
    return u3d::U3DReadBaseMesh(reader, declaration, mesh, error);
  });
  if (!read.ok) {
    std::printf("base mesh: reading failed: %s\n", error.c_str());
    return false;
  }
  Digest digest;
  digest.Add(bytes);
  const double faces = declaration.faceCount;
  std::printf("base mesh sphere %u: M tri/s (clock, cpu): write %6.3f %6.3f, read %6.3f %6.3f; bytes %016llx, "
              "mesh %016llx\n",
              declaration.faceCount, faces / write.wall / 1e6, faces / write.cpu / 1e6, faces / read.wall / 1e6,
              faces / read.cpu / 1e6, digest.Value(), MeshDigest(mesh));
  return true;
}

bool ProgressiveSphere(const u3dbench::BenchMesh& sphere, int runs) {
  const uint32_t triangles = sphere.mesh.FaceCount();
  const double faces = sphere.mesh.FaceCount();
  for (uint32_t bits : {20u, 12u}) {
    u3d::U3DProgressiveEncodeOptions options;
    options.positionBits = bits;
    u3d::U3DProgressiveEncoding encoding;
    std::string error;
    if (!u3d::U3DEncodeProgressiveMesh(sphere.declaration, sphere.mesh, options, &encoding, error)) {
      std::printf("sphere %u, %u bits: encoding failed: %s\n", triangles, bits, error.c_str());
      return false;
    }
    Digest bytes;
    for (const u3d::U3DProgressiveBlockData& block : encoding.blocks) bytes.Add(block.data);
    std::printf("sphere %u, %u bits: bytes %016llx\n", triangles, bits, bytes.Value());
    for (bool normalValues : {false, true}) {
      u3d::U3DMeshUnderConstruction mesh;
      const Timing decode = Best(runs, [&] { return DecodeAll(encoding, normalValues, &mesh, &error); });
      if (!decode.ok) {
        std::printf("  decoding failed: %s\n", error.c_str());
        return false;
      }
      std::printf("  decode %-15s M tri/s (clock, cpu): %6.3f %6.3f; mesh %016llx\n",
                  normalValues ? "with normals" : "without normals", faces / decode.wall / 1e6,
                  faces / decode.cpu / 1e6, MeshDigest(mesh));
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t triangles = 1000000;
  size_t symbols = 4000000;
  int runs = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sphere" && i + 1 < argc) triangles = static_cast<uint32_t>(std::stoul(argv[++i]));
    else if (arg == "--symbols" && i + 1 < argc) symbols = std::stoul(argv[++i]);
    else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::stoi(argv[++i]));
    else if (arg == "--only" && i + 1 < argc) only = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: ZUNOU3DCoderBench [--sphere TRIANGLES] [--symbols COUNT] [--runs N] "
                   "[--only mix|base|progressive]\n");
      return 2;
    }
  }
  auto wanted = [&only](const char* part) { return only.empty() || only == part; };
  if (symbols > 0 && wanted("mix") && !CoderMix(symbols, runs)) return 1;
  if (triangles == 0 || !(wanted("base") || wanted("progressive"))) return 0;
  const u3dbench::BenchMesh sphere = u3dbench::MakeSphere(triangles);
  if (wanted("base") && !BaseMeshSphere(sphere, runs)) return 1;
  if (wanted("progressive") && !ProgressiveSphere(sphere, runs)) return 1;
  return 0;
}
