#ifndef ZUNO_MESH_FILE_CONTENT_H
#define ZUNO_MESH_FILE_CONTENT_H

#include <cstdint>
#include <string>

// What a file holds, judged from its first bytes and its size rather than
// from its name, so that a file of one format under another's extension is
// refused before any reader sees it (a reader fed the wrong format may loop
// for its whole time limit).

enum class MeshContent { Stl, Obj, Ply, Gltf, Glb, ThreeMf, Off, Other };

struct MeshContentGuess {
  MeshContent kind = MeshContent::Other;
  // For messages: "PLY", "a PDF document", "text of no mesh format".
  std::string what;
};

// `head`: the file's first bytes (up to MeshContentHeadBytes); `size`: the
// whole file's size.
MeshContentGuess MeshGuessContent(const std::string& head, uint64_t size);

// The content a file of `extension` (lower case, no dot) must hold; Other
// for extensions that are not mesh formats.
MeshContent MeshContentOfExtension(const std::string& extension);

// Name of a mesh content for messages ("STL", "glTF").
const char* MeshContentName(MeshContent kind);

// Whether a binary STL's 80-byte header is to be taken as the start of an
// ASCII STL, as the reader decides it: "solid" (after blanks) and, in a file
// of 500 bytes or more, no byte above 127 among the first 500.
bool MeshStlLooksAscii(const std::string& head, uint64_t size);

constexpr size_t MeshContentHeadBytes = 64 * 1024;

#endif
