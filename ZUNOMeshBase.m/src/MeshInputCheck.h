#ifndef ZUNO_MESH_INPUT_CHECK_H
#define ZUNO_MESH_INPUT_CHECK_H

#include <cstdint>
#include <string>

// Looks at a mesh file before assimp reads it and refuses what assimp would
// mishandle: a file that is not a regular file or is empty, content that is
// not the format its extension names (MeshGuessContent: a reader fed another
// format may loop), a binary STL or GLB shorter than its header says, OFF and
// PLY headers that declare more vertices or faces than the file could hold
// (assimp allocates for the declared counts up front), a PLY header without
// its end (assimp loops forever), and 3MF files that are not zip packages.
// `extension` as MeshFileExtension gives it. Returns false with a one-line
// `error` (without the file name) that says what the content is.
bool MeshCheckInput(const std::string& path, const std::string& extension, std::string& error);

// The bytes a read of `path` works through, on which its memory budget is
// based: the file's size, or for a zip package the sum its directory states
// for its entries when that is larger (assimp inflates each entry whole).
// 0 when the file cannot be looked at.
uint64_t MeshInputWorkBytes(const std::string& path, const std::string& extension);

#endif
