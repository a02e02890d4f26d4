#ifndef ZUNO_TESTS_SUPPORT_SCRATCH_FILE_H
#define ZUNO_TESTS_SUPPORT_SCRATCH_FILE_H

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "ZUNOFileHandle.h"
#include "ZUNOFilePath.h"

// A file with given bytes in the test's temporary folder, removed when the
// object goes. Names are unique within the process.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& bytes, const std::string& suffix = ".bin") {
    static std::atomic<int> counter{0};
    // The process id keeps test processes that run side by side apart (under
    // wine the stack addresses of two processes are often the same).
    path_ = ::testing::TempDir() + "zuno3dpdfread_" + std::to_string(ProcessId()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(static_cast<long long>(reinterpret_cast<uintptr_t>(this))) + suffix;
    FILE* stream = std::fopen(path_.c_str(), "wb");
    if (stream == nullptr) {
      ADD_FAILURE() << "cannot create " << path_;
      return;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
      ADD_FAILURE() << "cannot write " << path_;
    }
    std::fclose(stream);
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }
  ZUNOFileHandle Handle() const { return ZUNOFileHandle::Create(ZUNOFilePath(path_.c_str())); }

 private:
  static long long ProcessId() {
#if defined(_WIN32)
    return static_cast<long long>(_getpid());
#else
    return static_cast<long long>(getpid());
#endif
  }

  std::string path_;
};

// The whole content of a file, or an empty text when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return bytes;
  char piece[65536];
  size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, stream)) > 0) bytes.append(piece, got);
  std::fclose(stream);
  return bytes;
}

#endif
