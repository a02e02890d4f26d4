#ifndef ZUNO_FILE_H
#define ZUNO_FILE_H

#include <cstdio>

#include "ZUNOBaseExport.h"
#include "ZUNOFilePath.h"
#include "ZUNOReferenceCount.h"
#include "ZUNOResult.h"

class ZUNOOutputFile;

// A file known by its path, shared through ZUNOFileHandle. It may hold one
// stdio stream opened with Open; the stream belongs to the file and is closed
// by Close, by the next Open or when the file goes.
class ZUNOBASE_API ZUNOFile : public ZUNOReferenceCount {
 public:
  explicit ZUNOFile(const ZUNOFilePath& path);
  ~ZUNOFile() override;
  ZUNOFile(const ZUNOFile&) = delete;
  ZUNOFile& operator=(const ZUNOFile&) = delete;

  // Copies the path into `path`. Fails (leaving `path` alone) when the file
  // was made from an invalid path.
  ZUNOResult GetFilePath(ZUNOFilePath& path) const;
  const ZUNOFilePath& GetPath() const { return path_; }

  // Opens the file (binary, see ZUNOFilePath::OpenFile); null on failure.
  FILE* Open(const char* mode);
  FILE* GetStream() const { return stream_; }
  // Closes the stream if one is open; a failed flush or close is reported.
  ZUNOResult Close();

  // A host that adds to a written file before it replaces the target (the
  // driver's poster of a 3D PDF) opens the staging file itself and sets it
  // here. A writer that honours it writes its whole file into that stream
  // (from the start) and leaves the commit or abort to the host; the file's
  // path still names the target. Not owned; null when the host stages nothing.
  void SetStagedOutput(ZUNOOutputFile* output) { stagedOutput_ = output; }
  ZUNOOutputFile* GetStagedOutput() const { return stagedOutput_; }

 private:
  ZUNOFilePath path_;
  FILE* stream_ = nullptr;
  ZUNOOutputFile* stagedOutput_ = nullptr;
};

#endif
