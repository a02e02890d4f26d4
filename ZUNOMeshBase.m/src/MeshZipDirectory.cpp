#include "MeshZipDirectory.h"

#include <sys/types.h>

#include <algorithm>

namespace {

// A directory beyond this many bytes (some 600,000 entries) is refused
// rather than read.
constexpr uint64_t kMostDirectoryBytes = uint64_t(32) << 20;

// The end record (22 bytes) and its comment (at most 65535 bytes).
constexpr uint64_t kEndRecordBytes = 22;
constexpr uint64_t kTailBytes = kEndRecordBytes + 65535;
constexpr uint64_t kCentralHeaderBytes = 46;

uint64_t Little(const std::string& bytes, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

bool ReadAt(FILE* file, uint64_t offset, uint64_t length, std::string& out) {
  out.resize(size_t(length));
  if (::fseeko(file, off_t(offset), SEEK_SET) != 0) return false;
  return length == 0 || std::fread(&out[0], 1, out.size(), file) == out.size();
}

struct Directory {
  uint64_t entries = 0;
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

// Finds the end record (the last one in the tail) and, for zip64, the record
// its locator points to.
bool FindDirectory(FILE* file, uint64_t size, Directory& out) {
  const uint64_t tail = std::min(size, kTailBytes);
  std::string bytes;
  if (!ReadAt(file, size - tail, tail, bytes)) return false;
  const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || bytes.size() - end < kEndRecordBytes) return false;
  out.entries = Little(bytes, end + 10, 2);
  out.bytes = Little(bytes, end + 12, 4);
  out.offset = Little(bytes, end + 16, 4);
  const uint64_t endAt = size - tail + end;
  if (out.entries != 0xFFFF && out.bytes != 0xFFFFFFFF && out.offset != 0xFFFFFFFF) return true;
  // zip64: a 20-byte locator just before the end record.
  std::string locator;
  if (endAt < 20 || !ReadAt(file, endAt - 20, 20, locator) || locator.compare(0, 4, "PK\x06\x07", 4) != 0) {
    return false;
  }
  const uint64_t recordAt = Little(locator, 8, 8);
  std::string record;
  if (recordAt > size || size - recordAt < 56 || !ReadAt(file, recordAt, 56, record) ||
      record.compare(0, 4, "PK\x06\x06", 4) != 0) {
    return false;
  }
  out.entries = Little(record, 32, 8);
  out.bytes = Little(record, 40, 8);
  out.offset = Little(record, 48, 8);
  return true;
}

// The 64-bit sizes of an entry whose 32-bit fields are saturated, from its
// zip64 extra field (id 1: the saturated values, uncompressed size first).
bool Zip64Sizes(const std::string& extra, uint64_t& inflated, uint64_t& deflated) {
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    const uint64_t id = Little(extra, at, 2);
    const uint64_t length = Little(extra, at + 2, 2);
    if (at + 4 + length > extra.size()) return false;
    if (id == 1) {
      size_t field = at + 4;
      for (uint64_t* value : {&inflated, &deflated}) {
        if (*value != 0xFFFFFFFF) continue;
        if (field + 8 > at + 4 + length) return false;
        *value = Little(extra, field, 8);
        field += 8;
      }
      return true;
    }
    at += 4 + size_t(length);
  }
  return false;
}

}  // namespace

bool MeshReadZipSummary(FILE* file, uint64_t size, MeshZipSummary& out, std::string& error) {
  out = MeshZipSummary();
  Directory directory;
  if (!FindDirectory(file, size, directory)) {
    error = "not a 3MF package (no zip directory found)";
    return false;
  }
  if (directory.offset > size || directory.bytes > size - directory.offset ||
      directory.entries > directory.bytes / kCentralHeaderBytes) {
    error = "the zip directory does not fit the file";
    return false;
  }
  if (directory.bytes > kMostDirectoryBytes) {
    error = "the zip directory holds too many entries (" + std::to_string(directory.entries) + ")";
    return false;
  }
  std::string bytes;
  if (!ReadAt(file, directory.offset, directory.bytes, bytes)) {
    error = "the zip directory cannot be read";
    return false;
  }
  size_t at = 0;
  for (uint64_t e = 0; e < directory.entries; ++e) {
    if (bytes.size() - at < kCentralHeaderBytes || bytes.compare(at, 4, "PK\x01\x02", 4) != 0) {
      error = "the zip directory is damaged at entry " + std::to_string(e + 1);
      return false;
    }
    uint64_t deflated = Little(bytes, at + 20, 4);
    uint64_t inflated = Little(bytes, at + 24, 4);
    const size_t name = size_t(Little(bytes, at + 28, 2));
    const size_t extra = size_t(Little(bytes, at + 30, 2));
    const size_t comment = size_t(Little(bytes, at + 32, 2));
    if (bytes.size() - at - kCentralHeaderBytes < name + extra + comment) {
      error = "the zip directory is damaged at entry " + std::to_string(e + 1);
      return false;
    }
    if ((inflated == 0xFFFFFFFF || deflated == 0xFFFFFFFF) &&
        !Zip64Sizes(bytes.substr(at + kCentralHeaderBytes + name, extra), inflated, deflated)) {
      error = "the zip directory is damaged at entry " + std::to_string(e + 1);
      return false;
    }
    // A sum that would wrap saturates: it is far beyond any limit anyway.
    out.inflatedBytes = inflated > UINT64_MAX - out.inflatedBytes ? UINT64_MAX : out.inflatedBytes + inflated;
    at += kCentralHeaderBytes + name + extra + comment;
  }
  out.entries = directory.entries;
  return true;
}
