#ifndef ZUNO_MESH_TEST_ZIP_H
#define ZUNO_MESH_TEST_ZIP_H

#include <cstdint>
#include <string>
#include <vector>

// One entry of a zip package built in a test. `deflate`: compressed with
// zlib, else stored. `statedSize`, when set, replaces the uncompressed size
// the directory states (written in zip64 form when it passes 32 bits).
struct MeshTestZipEntry {
  std::string name;
  std::string bytes;
  bool deflate = false;
  uint64_t statedSize = 0;
};

// The bytes of a zip package holding `entries`.
std::string MeshTestZip(const std::vector<MeshTestZipEntry>& entries);

// A 3MF package of one triangle.
std::string MeshTestThreeMf();

#endif
