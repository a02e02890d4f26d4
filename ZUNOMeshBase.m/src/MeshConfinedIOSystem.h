#ifndef ZUNO_MESH_CONFINED_IO_SYSTEM_H
#define ZUNO_MESH_CONFINED_IO_SYSTEM_H

#include <assimp/IOSystem.hpp>

#include <string>
#include <vector>

// The file system assimp reads through: the model file itself, and its
// resources only under the rule of MeshOpenResource. Nothing is written.
// Every refused resource is remembered with its reason, so that a failed
// read can say which resource was refused rather than that a file is
// missing.
class MeshConfinedIOSystem : public Assimp::IOSystem {
 public:
  // `modelPath`: the model exactly as it is given to the importer.
  explicit MeshConfinedIOSystem(std::string modelPath) : modelPath_(std::move(modelPath)) {}

  bool Exists(const char* path) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

  // One line per refused resource, in the order asked for, each once.
  const std::vector<std::string>& Refusals() const { return refusals_; }

 private:
  std::string modelPath_;
  std::vector<std::string> refusals_;
};

#endif
