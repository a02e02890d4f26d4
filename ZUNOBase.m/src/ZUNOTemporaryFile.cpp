#include "ZUNOTemporaryFile.h"

#include "ZUNOCleanupRegistry.h"
#include "ZUNOExclusiveFile.h"
#include "ZUNOFileIO.h"

namespace {

// New names tried in one folder before giving up on it.
constexpr int kAttemptsPerFolder = 8;
// Owner read and write only: the file is nobody else's business.
constexpr int kTemporaryPermissions = 0600;

}  // namespace

ZUNOTemporaryFile::ZUNOTemporaryFile() = default;

ZUNOTemporaryFile::ZUNOTemporaryFile(const ZUNOFilePath& requested, const char* sourceFile, int line)
    : sourceFile_(sourceFile ? sourceFile : ""), sourceLine_(line) {
  Create(requested);
}

ZUNOTemporaryFile::~ZUNOTemporaryFile() { Release(); }

ZUNOTemporaryFile::ZUNOTemporaryFile(ZUNOTemporaryFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(other.descriptor_),
      cleanupSlot_(other.cleanupSlot_),
      stream_(other.stream_),
      sourceFile_(other.sourceFile_),
      sourceLine_(other.sourceLine_),
      creationError_(std::move(other.creationError_)) {
  other.path_ = ZUNOFilePath();
  other.descriptor_ = -1;
  other.cleanupSlot_ = -1;
  other.stream_ = nullptr;
}

ZUNOTemporaryFile& ZUNOTemporaryFile::operator=(ZUNOTemporaryFile&& other) noexcept {
  if (this == &other) return *this;
  // The file held so far goes; the incoming one is taken over untouched.
  Release();
  path_ = std::move(other.path_);
  descriptor_ = other.descriptor_;
  cleanupSlot_ = other.cleanupSlot_;
  stream_ = other.stream_;
  sourceFile_ = other.sourceFile_;
  sourceLine_ = other.sourceLine_;
  creationError_ = std::move(other.creationError_);
  other.path_ = ZUNOFilePath();
  other.descriptor_ = -1;
  other.cleanupSlot_ = -1;
  other.stream_ = nullptr;
  return *this;
}

void ZUNOTemporaryFile::Create(const ZUNOFilePath& requested) {
  if (!requested.IsValid()) {
    creationError_ = "invalid temporary file name \"" + requested.ToUTF8() + "\"";
    return;
  }
  ZUNOString stem = requested.GetNameWithoutExtension();
  if (stem.IsEmpty()) stem = ZUNOString(L"zuno");
  const ZUNOString extension = requested.GetLastExtension();

  // The requested folder first; a bare name, or a folder where nothing can
  // be created, falls back to the system's temporary folder.
  ZUNOFilePath folders[2];
  int folderCount = 0;
  const ZUNOFilePath parent = requested.GetParent();
  if (parent.IsValid()) folders[folderCount++] = parent;
  folders[folderCount++] = ZUNOFilePath::GetTemporaryFolder();

  int lastError = 0;
  ZUNOFilePath lastTried;
  for (int f = 0; f < folderCount; ++f) {
    for (int attempt = 0; attempt < kAttemptsPerFolder; ++attempt) {
      ZUNOString name;
      if (!zuno_exclusive::MakeUniqueName(stem, extension, name)) {
        creationError_ = "no random source for the temporary file name \"" + requested.ToUTF8() + "\"";
        return;
      }
      const ZUNOFilePath candidate = folders[f].Join(name);
      // Known to the cleanup before it exists: an interruption right after
      // the file is made still removes it.
      const int slot = zuno_cleanup::Register(candidate);
      int descriptor = -1;
      const auto status =
          zuno_exclusive::CreateNew(candidate, kTemporaryPermissions, descriptor, lastError);
      lastTried = candidate;
      if (status == zuno_exclusive::CreateStatus::kCreated) {
        path_ = candidate;
        descriptor_ = descriptor;
        cleanupSlot_ = slot;
        creationError_.clear();
        return;
      }
      zuno_cleanup::Unregister(slot);
      if (status == zuno_exclusive::CreateStatus::kFailed) break;  // this folder will not do
    }
  }
  creationError_ = "cannot create a temporary file for \"" + requested.ToUTF8() + "\" (last tried \"" +
                   lastTried.ToUTF8() + "\": " + zuno_exclusive::DescribeError(lastError) + "; asked by " +
                   sourceFile_ + ":" + std::to_string(sourceLine_) + ")";
}

ZUNOResult ZUNOTemporaryFile::GetPath(ZUNOFilePath& path) const {
  path = path_;
  return path_.IsValid() ? ZUNO_SUCCESS : ZUNO_FAILURE;
}

FILE* ZUNOTemporaryFile::Open(const char* mode) {
  Close();
  if (descriptor_ < 0) return nullptr;
  stream_ = zuno_exclusive::OpenDuplicate(descriptor_, mode ? mode : "wb");
  return stream_;
}

ZUNOResult ZUNOTemporaryFile::Close() {
  if (!stream_) return ZUNO_SUCCESS;
  FILE* s = stream_;
  stream_ = nullptr;
  return ZUNOFileIO::Close(s);
}

ZUNOResult ZUNOTemporaryFile::Remove() {
  Close();
  if (!path_.IsValid()) return ZUNO_SUCCESS;
  // Only the file made here is removed, never something put in its place.
  const bool removed = zuno_exclusive::RemoveCreated(path_, descriptor_);
  // Only now: an interruption in between removes a name that is gone already.
  zuno_cleanup::Unregister(cleanupSlot_);
  cleanupSlot_ = -1;
  path_ = ZUNOFilePath();
  return removed ? ZUNO_SUCCESS : ZUNO_FAILURE;
}

void ZUNOTemporaryFile::Release() { Remove(); }
