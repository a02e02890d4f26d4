#ifndef ZUNO_INFLATE_LIMIT_H
#define ZUNO_INFLATE_LIMIT_H

#include <cstdint>

// How far compressed model data may inflate, for every reader of compressed
// input. Real models deflate by a few times at most (U3D by 1.2 to 5, a mesh
// of repeated text a little more), so the data of `compressedSize` bytes may
// grow to 64 times that size, never less than 8 MiB (small streams, headers)
// and never more than 2 GiB - 1, the largest model stream the 3D PDF writer
// makes (its sizes are 32-bit). Anything beyond is a bomb, refused before
// it costs time or memory.
constexpr uint64_t kZUNOInflateRatio = 64;
constexpr uint64_t kZUNOInflateFloor = uint64_t(8) << 20;
constexpr uint64_t kZUNOInflateCap = (uint64_t(2) << 30) - 1;

inline uint64_t ZUNOInflateLimit(uint64_t compressedSize) {
  const uint64_t byRatio = compressedSize > kZUNOInflateCap / kZUNOInflateRatio ? kZUNOInflateCap
                                                                                  : compressedSize * kZUNOInflateRatio;
  const uint64_t limit = byRatio < kZUNOInflateFloor ? kZUNOInflateFloor : byRatio;
  return limit < kZUNOInflateCap ? limit : kZUNOInflateCap;
}

#endif
