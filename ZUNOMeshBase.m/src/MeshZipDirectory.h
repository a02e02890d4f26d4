#ifndef ZUNO_MESH_ZIP_DIRECTORY_H
#define ZUNO_MESH_ZIP_DIRECTORY_H

#include <cstdint>
#include <cstdio>
#include <string>

// What a zip package (3MF) says of itself in its central directory, read
// before any entry is inflated: assimp's zip reader inflates an entry into a
// buffer of the size the directory states, so those sizes bound what reading
// the package can take.
struct MeshZipSummary {
  uint64_t entries = 0;
  uint64_t inflatedBytes = 0;   // the sum of the entries' stated sizes
};

// Reads the directory of the zip package `file` (of `size` bytes, zip64
// included). False with a one-line `error` when there is no directory or it
// does not fit the file.
bool MeshReadZipSummary(FILE* file, uint64_t size, MeshZipSummary& out, std::string& error);


#endif
