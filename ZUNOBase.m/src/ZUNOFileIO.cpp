#include "ZUNOFileIO.h"

#if defined(_WIN32)
#  include <windows.h>
#  include <io.h>
#else
#  include <sys/types.h>
#  include <unistd.h>
#endif

int64_t ZUNOFileIO::Tell(FILE* stream) {
  if (!stream) return -1;
#if defined(_WIN32)
  return static_cast<int64_t>(_ftelli64(stream));
#else
  return static_cast<int64_t>(ftello(stream));
#endif
}

ZUNOResult ZUNOFileIO::Seek(FILE* stream, int64_t offset, int origin) {
  if (!stream) return ZUNO_NULL_ARGUMENT;
#if defined(_WIN32)
  const int rc = _fseeki64(stream, offset, origin);
#else
  static_assert(sizeof(off_t) >= 8, "64-bit file offsets are needed");
  const int rc = fseeko(stream, static_cast<off_t>(offset), origin);
#endif
  return rc == 0 ? ZUNO_SUCCESS : ZUNO_FAILURE;
}

ZUNOResult ZUNOFileIO::Measure(FILE* stream, uint64_t& size) {
  if (!stream) return ZUNO_NULL_ARGUMENT;
  if (Seek(stream, 0, SEEK_END).IsFailure()) return ZUNO_FAILURE;
  const int64_t end = Tell(stream);
  if (Seek(stream, 0, SEEK_SET).IsFailure() || end < 0) return ZUNO_FAILURE;
  size = static_cast<uint64_t>(end);
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOFileIO::Truncate(FILE* stream, uint64_t size) {
  if (!stream) return ZUNO_NULL_ARGUMENT;
  if (fflush(stream) != 0) return ZUNO_FAILURE;
#if defined(_WIN32)
  const bool cut = _chsize_s(_fileno(stream), static_cast<__int64>(size)) == 0;
#else
  const bool cut = ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
#endif
  return cut ? ZUNO_SUCCESS : ZUNO_FAILURE;
}

ZUNOResult ZUNOFileIO::Sync(FILE* stream) {
  if (!stream) return ZUNO_NULL_ARGUMENT;
  if (fflush(stream) != 0) return ZUNO_FAILURE;
#if defined(_WIN32)
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  if (handle == -1 || !FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) return ZUNO_FAILURE;
#else
  if (fsync(fileno(stream)) != 0) return ZUNO_FAILURE;
#endif
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOFileIO::Close(FILE* stream) {
  if (!stream) return ZUNO_NULL_ARGUMENT;
  const bool flushed = fflush(stream) == 0;
  const bool closed = fclose(stream) == 0;
  return flushed && closed ? ZUNO_SUCCESS : ZUNO_FAILURE;
}
