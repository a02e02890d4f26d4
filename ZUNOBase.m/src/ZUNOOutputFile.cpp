#include "ZUNOOutputFile.h"

#include <cerrno>
#include <cstdlib>

#include "ZUNOCleanupRegistry.h"
#include "ZUNOExclusiveFile.h"
#include "ZUNOFileIO.h"
#include "ZUNONativePath.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <climits>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

constexpr int kAttempts = 8;
// What fopen(..., "wb") asks for; the umask is applied by the system.
constexpr int kNewFilePermissions = 0666;

#if !defined(_WIN32)
// The file a "wb" open would write: a symbolic link's final target.
ZUNOFilePath ResolveLink(const ZUNOFilePath& target) {
  struct stat info;
  if (::lstat(target.ToUTF8().c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
  char* resolved = ::realpath(target.ToUTF8().c_str(), nullptr);
  if (!resolved) return target;
  ZUNOFilePath result(ZUNOString::FromUTF8(resolved));
  std::free(resolved);
  return result;
}

// Why an output at `name` cannot be written, from the errno of its failed
// stat (anything but ENOENT).
std::string WhyNotWritable(const std::string& name, int error) {
  const std::string quoted = "\"" + name + "\"";
  if (error == ENAMETOOLONG) return quoted + " cannot be written: the name is too long for the file system";
  if (error == ENOTDIR) return quoted + " cannot be written: a part of its folder path is not a folder";
  if (error == EACCES) return quoted + " cannot be written: permission denied";
  return quoted + " cannot be written: " + zuno_exclusive::DescribeError(error);
}

// Makes the directory entry of a rename durable; best effort.
void SyncFolder(const ZUNOFilePath& folder) {
  const std::string name = folder.IsValid() ? folder.ToUTF8() : std::string(".");
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
#endif

#if defined(__linux__) && defined(O_TMPFILE)
#  define ZUNO_HAVE_UNNAMED_STAGING 1

// The name under which the process reaches an open descriptor's file; linkat
// gives an unnamed file a name through it.
std::string DescriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// A file without a name in `folder`, or -1 where the file system refuses one
// (or /proc, needed to name it at the end, is missing).
int OpenUnnamed(const ZUNOFilePath& folder, int permissions) {
  const std::string name = folder.IsValid() ? folder.ToUTF8() : std::string(".");
  const int descriptor = ::open(name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(permissions));
  if (descriptor < 0) return -1;
  if (::access(DescriptorPath(descriptor).c_str(), F_OK) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}
#endif

// A fresh name beside `target` for its staging file: hidden, after the
// target's name, with a random part. False without a random source.
bool StagingCandidate(const ZUNOFilePath& target, ZUNOFilePath& candidate) {
  ZUNOString name;
  if (!zuno_exclusive::MakeUniqueName(ZUNOString(L".") + target.GetName(), ZUNOString(L"part"), name)) return false;
  candidate = target.GetParent().Join(name);
  return true;
}

}  // namespace

ZUNOOutputFile::~ZUNOOutputFile() { Abort(); }

void ZUNOOutputFile::ForgetStaging() {
  // After the file is gone or renamed: an interruption in between only
  // removes a name that no longer exists.
  zuno_cleanup::Unregister(cleanupSlot_);
  cleanupSlot_ = -1;
  staging_ = ZUNOFilePath();
}

ZUNOResult ZUNOOutputFile::Fail(const std::string& message) {
  lastError_ = message;
  return ZUNO_FAILURE;
}

ZUNOResult ZUNOOutputFile::CanReplace(const ZUNOFilePath& target) {
  if (!target.IsValid()) return ZUNO_FAILURE;
#if defined(_WIN32)
  const DWORD attributes = GetFileAttributesW(zuno_native::ToNative(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? ZUNO_SUCCESS : ZUNO_FAILURE;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) return ZUNO_FAILURE;
  return ZUNO_SUCCESS;
#else
  struct stat info;
  const std::string name = target.ToUTF8();
  if (::stat(name.c_str(), &info) != 0) return errno == ENOENT ? ZUNO_SUCCESS : ZUNO_FAILURE;
  // Only regular files are replaced: renaming over a device, a pipe or a
  // socket (perhaps reached through a link) would destroy it.
  if (!S_ISREG(info.st_mode)) return ZUNO_FAILURE;
  // A file without any write permission counts as read-only even for a
  // user (root) whom the system would let write it.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ZUNO_FAILURE;
  if (::access(name.c_str(), W_OK) != 0) return ZUNO_FAILURE;
  return ZUNO_SUCCESS;
#endif
}

ZUNOResult ZUNOOutputFile::Open(const ZUNOFilePath& requestedTarget, Staging staging) {
  if (stream_) return Fail("an output file is already open for \"" + target_.ToUTF8() + "\"");
  lastError_.clear();
#if defined(_WIN32)
  const ZUNOFilePath target = requestedTarget;
  const int permissions = kNewFilePermissions;
#else
  const ZUNOFilePath target = ResolveLink(requestedTarget);
  int permissions = kNewFilePermissions;
  bool keepMode = false;
  struct stat existing;
  if (::stat(target.ToUTF8().c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    // Replacing a file keeps its mode, as writing into it would have.
    permissions = static_cast<int>(existing.st_mode & 07777);
    keepMode = true;
  }
#endif
  if (!target.IsValid()) return Fail("invalid output file name \"" + requestedTarget.ToUTF8() + "\"");
  if (CanReplace(target).IsFailure()) {
    if (target.IsDirectory()) return Fail("\"" + target.ToUTF8() + "\" is a folder");
    if (target.Exists() && !target.IsRegularFile()) return Fail("\"" + target.ToUTF8() + "\" is not a regular file");
#if !defined(_WIN32)
    struct stat info;
    if (::stat(target.ToUTF8().c_str(), &info) != 0 && errno != ENOENT) {
      return Fail(WhyNotWritable(target.ToUTF8(), errno));
    }
#endif
    return Fail("\"" + target.ToUTF8() + "\" cannot be written (read-only or not accessible)");
  }

#if defined(ZUNO_HAVE_UNNAMED_STAGING)
  if (staging == kUnnamedWherePossible) {
    const int descriptor = OpenUnnamed(target.GetParent(), permissions);
    if (descriptor >= 0) {
      if (keepMode) ::fchmod(descriptor, static_cast<mode_t>(permissions));
      FILE* stream = zuno_exclusive::OpenDuplicate(descriptor, "w+");
      zuno_exclusive::CloseDescriptor(descriptor);
      if (stream) {
        target_ = target;
        staging_ = ZUNOFilePath();
        stream_ = stream;
        unnamed_ = true;
        return ZUNO_SUCCESS;
      }
    }
  }
#else
  (void)staging;
#endif
#if defined(_WIN32)
  return OpenNamed(target, permissions, false);
#else
  return OpenNamed(target, permissions, keepMode);
#endif
}

ZUNOResult ZUNOOutputFile::OpenNamed(const ZUNOFilePath& target, int permissions, bool keepMode) {
  int lastError = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    ZUNOFilePath candidate;
    if (!StagingCandidate(target, candidate)) {
      return Fail("no random source for a file beside \"" + target.ToUTF8() + "\"");
    }
    // Known to the cleanup before it exists, so that no interruption finds
    // the file made but not yet known.
    const int slot = zuno_cleanup::Register(candidate);
    int descriptor = -1;
    const auto status = zuno_exclusive::CreateNew(candidate, permissions, descriptor, lastError);
    if (status != zuno_exclusive::CreateStatus::kCreated) zuno_cleanup::Unregister(slot);
    if (status == zuno_exclusive::CreateStatus::kExists) continue;
    if (status == zuno_exclusive::CreateStatus::kFailed) break;
#if !defined(_WIN32)
    if (keepMode) ::fchmod(descriptor, static_cast<mode_t>(permissions));
#else
    (void)keepMode;
#endif
    FILE* stream = zuno_exclusive::OpenDuplicate(descriptor, "w+");
    zuno_exclusive::CloseDescriptor(descriptor);
    if (!stream) {
      candidate.RemoveFile();
      zuno_cleanup::Unregister(slot);
      return Fail("cannot open the new file beside \"" + target.ToUTF8() + "\"");
    }
    target_ = target;
    staging_ = candidate;
    stream_ = stream;
    unnamed_ = false;
    cleanupSlot_ = slot;
    return ZUNO_SUCCESS;
  }
  return Fail("cannot create \"" + target.ToUTF8() + "\": " + zuno_exclusive::DescribeError(lastError));
}

ZUNOResult ZUNOOutputFile::NameUnnamed() {
#if defined(ZUNO_HAVE_UNNAMED_STAGING)
  const std::string from = DescriptorPath(fileno(stream_));
  int lastError = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    ZUNOFilePath candidate;
    if (!StagingCandidate(target_, candidate)) {
      return Fail("no random source for a file beside \"" + target_.ToUTF8() + "\"");
    }
    // As with a named staging file, the name is known to the cleanup first.
    const int slot = zuno_cleanup::Register(candidate);
    // linkat never replaces: a name someone else took is tried again.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, candidate.ToUTF8().c_str(), AT_SYMLINK_FOLLOW) == 0) {
      staging_ = candidate;
      cleanupSlot_ = slot;
      return ZUNO_SUCCESS;
    }
    lastError = errno;
    zuno_cleanup::Unregister(slot);
    if (lastError != EEXIST) break;
  }
  return Fail("cannot name the new file beside \"" + target_.ToUTF8() + "\": " +
              zuno_exclusive::DescribeError(lastError));
#else
  return Fail("cannot name the new file beside \"" + target_.ToUTF8() + "\"");
#endif
}

ZUNOResult ZUNOOutputFile::Commit() {
  if (!stream_) return Fail("nothing to commit for \"" + target_.ToUTF8() + "\"");
  const bool synced = ZUNOFileIO::Sync(stream_).IsSuccess();
  // An unnamed file is named while it is still open; naming it is the last
  // step that can fail before the rename.
  const bool named = synced && (!unnamed_ || NameUnnamed().IsSuccess());
  FILE* stream = stream_;
  stream_ = nullptr;
  unnamed_ = false;
  const bool closed = ZUNOFileIO::Close(stream).IsSuccess();
  if (!synced || !named || !closed) {
    if (staging_.IsValid()) staging_.RemoveFile();
    ForgetStaging();
    if (synced && !named) return ZUNO_FAILURE;  // NameUnnamed said why
    return Fail("cannot write \"" + target_.ToUTF8() + "\" (disk full or write error)");
  }
#if defined(_WIN32)
  const BOOL moved = MoveFileExW(zuno_native::ToNative(staging_).c_str(), zuno_native::ToNative(target_).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  const int renameError = moved ? 0 : static_cast<int>(::GetLastError());
#else
  const bool moved = ::rename(staging_.ToUTF8().c_str(), target_.ToUTF8().c_str()) == 0;
  const int renameError = moved ? 0 : errno;
#endif
  if (!moved) {
    staging_.RemoveFile();
    ForgetStaging();
    return Fail("cannot replace \"" + target_.ToUTF8() + "\": " + zuno_exclusive::DescribeError(renameError));
  }
#if !defined(_WIN32)
  SyncFolder(target_.GetParent());
#endif
  ForgetStaging();
  return ZUNO_SUCCESS;
}

void ZUNOOutputFile::Abort() {
  // An unnamed staging file goes with its last descriptor.
  if (stream_) {
    fclose(stream_);
    stream_ = nullptr;
  }
  unnamed_ = false;
  if (staging_.IsValid()) {
    staging_.RemoveFile();
    ForgetStaging();
  }
}
