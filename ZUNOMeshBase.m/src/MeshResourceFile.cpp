#include "MeshResourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool RealPath(const std::string& path, std::string& out) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  out = resolved;
  std::free(resolved);
  return true;
}

bool IsInside(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// `path` as the model names it: relative to the model's folder when it lies
// under that folder's spelling, else as given.
std::string NameForMessages(const std::string& modelPath, const std::string& path) {
  const std::string folder = FolderOf(modelPath);
  if (folder != "." && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
      path[folder.size()] == '/') {
    return path.substr(folder.size() + 1);
  }
  if (folder == "." && path.compare(0, 2, "./") == 0) return path.substr(2);
  return path;
}

// Whether `name` (relative, '/'-separated) climbs out of its folder by its
// spelling alone, before any link is followed.
bool ClimbsOut(const std::string& name) {
  if (!name.empty() && name[0] == '/') return true;
  int depth = 0;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(at, end - at);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    at = end + 1;
  }
  return false;
}

// The path the open descriptor really refers to, from /proc; false where
// /proc is not mounted.
bool PathOfDescriptor(int fd, std::string& out) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (length <= 0) return false;
  out.assign(buffer.data(), size_t(length));
  return true;
}

// Opens `path` without blocking (a FIFO would wait for a writer) and without
// following a final link, and hands it over as a stream only when it is a
// regular file: the same file `expected` describes when given.
MeshResourceFileHandle OpenRegular(const std::string& path, const struct stat* expected, int flags, bool& regular) {
  regular = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  if (fd < 0) return nullptr;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      (expected != nullptr && (opened.st_dev != expected->st_dev || opened.st_ino != expected->st_ino))) {
    ::close(fd);
    return nullptr;
  }
  regular = true;
  // Reads of a regular file never block; clearing the flag keeps stdio plain.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return MeshResourceFileHandle(file);
}

}  // namespace

MeshResourceFileHandle MeshOpenResource(const std::string& modelPath, const std::string& path, std::string& error,
                                        bool* notFound) {
  if (notFound != nullptr) *notFound = false;
  const std::string name = NameForMessages(modelPath, path);
  const std::string subject = "resource " + name;
  std::string root;
  if (!RealPath(FolderOf(modelPath), root)) {
    error = subject + " cannot be looked up (the model's folder is not accessible)";
    return nullptr;
  }
  // The spelling decides only how a refusal is worded; where the file
  // really is decides whether it is read.
  const bool absolute = !path.empty() && path[0] == '/';
  const bool spelledInside = name != path || (!absolute && FolderOf(modelPath) == ".");
  const bool spelledOutside = !spelledInside || ClimbsOut(name);
  const std::string outside = subject + " lies outside the model's folder";
  std::string real;
  if (!RealPath(path, real)) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    if (notFound != nullptr) *notFound = missing && !spelledOutside;
    error = spelledOutside ? outside : subject + (missing ? " not found" : " cannot be opened");
    return nullptr;
  }
  if (!IsInside(root, real)) {
    error = spelledOutside ? outside : subject + " leads outside the model's folder through a link";
    return nullptr;
  }
  struct stat status;
  if (::stat(real.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    error = subject + " is not a regular file";
    return nullptr;
  }
  bool regular = false;
  MeshResourceFileHandle file = OpenRegular(real, &status, O_NOFOLLOW, regular);
  if (file == nullptr) {
    error = subject + (regular ? " cannot be opened" : " changed while it was opened");
    return nullptr;
  }
  // A folder on the way may have been swapped for a link since the look-up:
  // what was opened is what counts.
  std::string opened;
  if (PathOfDescriptor(::fileno(file.get()), opened) && !IsInside(root, opened)) {
    error = subject + " leads outside the model's folder through a link";
    return nullptr;
  }
  return file;
}

bool MeshReadResource(const std::string& modelPath, const std::string& path, uint64_t maxBytes, std::string& bytes,
                      std::string& error) {
  bytes.clear();
  MeshResourceFileHandle file = MeshOpenResource(modelPath, path, error);
  if (file == nullptr) return false;
  struct stat status;
  if (::fstat(::fileno(file.get()), &status) != 0) {
    error = "resource " + NameForMessages(modelPath, path) + " cannot be read";
    return false;
  }
  if (uint64_t(status.st_size) > maxBytes) {
    error = "resource " + NameForMessages(modelPath, path) + " is larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  bytes.resize(size_t(status.st_size));
  const size_t got = bytes.empty() ? 0 : std::fread(&bytes[0], 1, bytes.size(), file.get());
  if (got != bytes.size() || std::ferror(file.get())) {
    bytes.clear();
    error = "resource " + NameForMessages(modelPath, path) + " cannot be read";
    return false;
  }
  return true;
}

MeshResourceFileHandle MeshOpenModelFile(const std::string& modelPath, std::string& error) {
  bool regular = false;
  MeshResourceFileHandle file = OpenRegular(modelPath, nullptr, 0, regular);
  if (file != nullptr) return file;
  struct stat status;
  if (::stat(modelPath.c_str(), &status) != 0) {
    error = errno == ENOENT || errno == ENOTDIR ? "no such file" : "the file cannot be opened";
  } else {
    error = S_ISREG(status.st_mode) ? "the file cannot be opened" : "not a regular file";
  }
  return nullptr;
}
