#include "MeshConfinedIOSystem.h"

#include <assimp/IOStream.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "MeshResourceFile.h"

namespace {

// A read-only stream over an open file.
class FileStream : public Assimp::IOStream {
 public:
  explicit FileStream(MeshResourceFileHandle file) : file_(std::move(file)) {
    struct stat status;
    if (::fstat(::fileno(file_.get()), &status) == 0) size_ = size_t(status.st_size);
  }

  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || count == 0) return 0;
    return std::fread(buffer, size, count, file_.get());
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
    if (offset > size_t(INT64_MAX)) return aiReturn_FAILURE;
    return ::fseeko(file_.get(), off_t(offset), whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
  }
  size_t Tell() const override {
    const off_t at = ::ftello(file_.get());
    return at < 0 ? 0 : size_t(at);
  }
  size_t FileSize() const override { return size_; }
  void Flush() override {}

 private:
  MeshResourceFileHandle file_;
  size_t size_ = 0;
};

}  // namespace

bool MeshConfinedIOSystem::Exists(const char* path) const {
  if (path == nullptr) return false;
  std::string error;
  return path == modelPath_ ? MeshOpenModelFile(modelPath_, error) != nullptr
                       : MeshOpenResource(modelPath_, path, error) != nullptr;
}

Assimp::IOStream* MeshConfinedIOSystem::Open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || std::strpbrk(mode, "wa+") != nullptr) return nullptr;
  std::string error;
  MeshResourceFileHandle file =
      path == modelPath_ ? MeshOpenModelFile(modelPath_, error) : MeshOpenResource(modelPath_, path, error);
  if (file == nullptr) {
    if (std::find(refusals_.begin(), refusals_.end(), error) == refusals_.end()) refusals_.push_back(error);
    return nullptr;
  }
  return new FileStream(std::move(file));
}

void MeshConfinedIOSystem::Close(Assimp::IOStream* stream) { delete stream; }
