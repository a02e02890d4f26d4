#ifndef ZUNO_MESH_INPUT_CHECK_H
#define ZUNO_MESH_INPUT_CHECK_H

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

#endif
