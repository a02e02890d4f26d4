#ifndef ZUNO_OUTPUT_FILE_H
#define ZUNO_OUTPUT_FILE_H

#include <cstdio>
#include <string>

#include "ZUNOBaseExport.h"
#include "ZUNOFilePath.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOResult.h"

// Writes an output file so that a failure destroys nothing.
//
// Open() makes a new file in the target's folder with the permissions that
// fopen(target, "wb") would have given (0666 less the umask for a new file;
// an existing target's own mode). On Linux it has no name while it is written
// (O_TMPFILE), so a process killed meanwhile leaves nothing behind; where the
// file system refuses that, or with kNamedStaging, it is created exclusively
// under an unguessable hidden name beside the target. The caller writes (and
// may read back) through GetStream(). Commit() flushes, syncs and closes it,
// checking each step, gives an unnamed file a fresh unique name in the folder,
// and only then renames it over the target. Abort(), a failed Commit() or
// destruction without Commit() removes the new file and leaves whatever was at
// the target untouched.
//
// A target that is a symbolic link is written through: the file it leads to
// is replaced and the link stays. A file with several hard links is replaced
// under this name only (its other names keep the old content).
class ZUNOBASE_API ZUNOOutputFile {
  ZUNO_MEMORY_MANAGED
 public:
  ZUNOOutputFile() = default;
  ~ZUNOOutputFile();
  ZUNOOutputFile(const ZUNOOutputFile&) = delete;
  ZUNOOutputFile& operator=(const ZUNOOutputFile&) = delete;

  enum Staging { kUnnamedWherePossible, kNamedStaging };

  // Checks CanReplace(target) and creates the staging file. Fails when a file
  // is already open in this object.
  ZUNOResult Open(const ZUNOFilePath& target, Staging staging = kUnnamedWherePossible);
  // The stream to write to, open for reading too; null before Open or after
  // Commit/Abort.
  FILE* GetStream() const { return stream_; }
  // fflush + sync + fclose, then rename over the target. On any failure the
  // staging file is removed and the target is left as it was.
  ZUNOResult Commit();
  // Closes and removes the staging file, if any.
  void Abort();

  const ZUNOFilePath& GetTargetPath() const { return target_; }
  // The staging file's name; empty while it has none (unnamed staging).
  const ZUNOFilePath& GetStagingPath() const { return staging_; }
  bool IsStagingUnnamed() const { return stream_ != nullptr && unnamed_; }
  // A one-line description of the last failure, naming the file.
  const std::string& GetLastError() const { return lastError_; }

  // Whether a file may be written at `target`: fails for a folder, for
  // anything else that is not a regular file (device, pipe, socket), for an
  // existing file that is read-only, and for an invalid path. A missing file
  // is fine (whether its folder can be written shows when Open creates the
  // staging file).
  static ZUNOResult CanReplace(const ZUNOFilePath& target);

 private:
  ZUNOResult Fail(const std::string& message);
  void ForgetStaging();
  ZUNOResult OpenNamed(const ZUNOFilePath& target, int permissions, bool keepMode);
  // Gives the unnamed staging file a unique name beside the target.
  ZUNOResult NameUnnamed();

  ZUNOFilePath target_;
  ZUNOFilePath staging_;
  FILE* stream_ = nullptr;
  bool unnamed_ = false;
  // Registry entry that removes the staging file on an interruption
  // (ZUNOSignalCleanup); -1 when none.
  int cleanupSlot_ = -1;
  std::string lastError_;
};

#endif
