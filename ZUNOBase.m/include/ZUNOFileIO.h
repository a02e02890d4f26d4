#ifndef ZUNO_FILE_IO_H
#define ZUNO_FILE_IO_H

#include <cstdint>
#include <cstdio>

#include "ZUNOBaseExport.h"
#include "ZUNOResult.h"

// 64-bit positions and checked flushing for stdio streams, the same on every
// platform (`long` is 32 bits on Windows, so plain ftell/fseek cannot be used
// for large files).
class ZUNOBASE_API ZUNOFileIO {
 public:
  // -1 on failure or for a null stream.
  static int64_t Tell(FILE* stream);
  // `origin` is SEEK_SET, SEEK_CUR or SEEK_END.
  static ZUNOResult Seek(FILE* stream, int64_t offset, int origin);
  // The stream's size: seeks to the end, takes the position, goes back to the
  // start. `size` is untouched on failure.
  static ZUNOResult Measure(FILE* stream, uint64_t& size);
  // fflush, then cuts (or extends) the file to `size` bytes; the position
  // is left where it was.
  static ZUNOResult Truncate(FILE* stream, uint64_t size);
  // fflush, then hands the data to the disk (fsync; FlushFileBuffers on
  // Windows). Each step is checked.
  static ZUNOResult Sync(FILE* stream);
  // fflush then fclose, both checked; the stream is gone afterwards whatever
  // the result. A null stream gives ZUNO_NULL_ARGUMENT.
  static ZUNOResult Close(FILE* stream);
};

// Owns a stdio stream and closes it when the scope ends, unless Release()d.
class ZUNOScopedFile {
 public:
  ZUNOScopedFile() = default;
  explicit ZUNOScopedFile(FILE* stream) : stream_(stream) {}
  ~ZUNOScopedFile() {
    if (stream_) fclose(stream_);
  }
  ZUNOScopedFile(const ZUNOScopedFile&) = delete;
  ZUNOScopedFile& operator=(const ZUNOScopedFile&) = delete;

  FILE* Get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }
  // Closes now, reporting a failed flush or close (full disk).
  ZUNOResult Close() {
    FILE* s = stream_;
    stream_ = nullptr;
    return ZUNOFileIO::Close(s);
  }
  FILE* Release() {
    FILE* s = stream_;
    stream_ = nullptr;
    return s;
  }

 private:
  FILE* stream_ = nullptr;
};

#endif
