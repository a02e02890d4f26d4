#ifndef ZUNO_MESH_FILE_READER_H
#define ZUNO_MESH_FILE_READER_H

#include <string>
#include <vector>

#include "MeshSceneFromAssimp.h"
#include "ZUNOScene.h"

// Reads the mesh file at `path` (UTF-8) with assimp into `out`: polygons are
// triangulated and normals computed where the file has none (vertices are
// welded later, by the scene document). Returns false with a one-line `error`
// (assimp's own message where it has one, without the file name) when the
// file cannot be read or holds nothing usable. Never throws.
//
// assimp runs in a child process (ZUNOChildProcess) with limits on time and
// memory in proportion to the file: a file that makes it abort, loop or
// swallow memory ends in an error here, not in the host. Binary STL files
// with facet normals are read by our own reader (MeshReadBinaryStl) in this
// process.
bool MeshReadFile(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                  std::vector<std::string>& warnings, std::string& error);

// The same, in this process. For fuzzing, where the reader's own failures
// are what is sought.
bool MeshReadFileInProcess(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                           std::vector<std::string>& warnings, std::string& error);

// The same through assimp alone, even for the files our own reader takes
// (MeshReadBinaryStl), so that tests can hold the two to the same scene.
bool MeshReadFileWithAssimp(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                            std::vector<std::string>& warnings, std::string& error);

// Text made fit for a one-line message: line breaks become spaces, trailing
// blanks go.
std::string MeshOneLine(const std::string& text);

#endif
