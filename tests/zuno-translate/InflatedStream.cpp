/*
 * Finds the first stream by its keyword and inflates it with zlib, one chunk at a time, into the
 * caller's string.
 */
#include "InflatedStream.h"

#include <zlib.h>

bool InflateFirstStream(const std::string& pdf, std::string& data) {
  const std::string keyword = "stream\r\n";
  const size_t start = pdf.find(keyword);
  if (start == std::string::npos) return false;
  z_stream stream = {};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + start + keyword.size()));
  stream.avail_in = static_cast<uInt>(pdf.size() - start - keyword.size());
  data.clear();
  char chunk[65536];
  int status = Z_OK;
  // Z_OK means there may be more. Data cut short ends the loop too, because inflate reports
  // Z_BUF_ERROR once it can make no progress.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof(chunk);
    status = inflate(&stream, Z_NO_FLUSH);
    data.append(chunk, sizeof(chunk) - stream.avail_out);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}
