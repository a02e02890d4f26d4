#ifndef ZUNO_MESH_RESOURCE_FILE_H
#define ZUNO_MESH_RESOURCE_FILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The files a model names besides itself (glTF buffers and images, OBJ
// material libraries and their textures) are read under one rule: only a
// regular file inside the model's own folder or below it, reached by no link
// that leads out of that folder. Anything else (a path climbing out, an
// absolute path elsewhere, a device, a FIFO, a folder, a link to /etc) is
// refused before it is opened for reading, so a hostile model can neither
// read other files nor hang the reader.

struct MeshResourceFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using MeshResourceFileHandle = std::unique_ptr<FILE, MeshResourceFileCloser>;

// Opens `path` for reading when the model at `modelPath` may use it. `path`
// is the file as the reader forms it: absolute, or relative to the current
// folder (typically the model's folder joined with the name the model
// gives). Returns null with a one-line `error` naming the resource by its
// path relative to the model's folder ("resource ../../etc/passwd lies
// outside the model's folder"); `notFound`, when given, tells whether the
// resource simply does not exist.
MeshResourceFileHandle MeshOpenResource(const std::string& modelPath, const std::string& path, std::string& error,
                                        bool* notFound = nullptr);

// The same, reading the whole file into `bytes`; a file longer than
// `maxBytes` is refused as well.
bool MeshReadResource(const std::string& modelPath, const std::string& path, uint64_t maxBytes, std::string& bytes,
                      std::string& error);

// Opens the model file itself for reading: it must be a regular file (not a
// FIFO or a device, which would block or never end). Null with `error`.
MeshResourceFileHandle MeshOpenModelFile(const std::string& modelPath, std::string& error);

#endif
