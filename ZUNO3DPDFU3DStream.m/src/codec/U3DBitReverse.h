#ifndef ZUNO_U3D_BIT_REVERSE_H
#define ZUNO_U3D_BIT_REVERSE_H

#include <cstdint>

// The coder's per-symbol steps are small and called from a few places each;
// inlining them is what keeps a symbol to a few dozen instructions.
#if defined(__GNUC__) || defined(__clang__)
#define U3D_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define U3D_ALWAYS_INLINE inline
#endif

namespace u3d {

// The byte with bit 0 swapped with bit 7, 1 with 6, and so on: the coder's
// byte context codes bytes most significant bit first.
inline uint8_t ReverseByte(uint8_t value) {
  uint32_t v = value;
  v = ((v & 0xF0u) >> 4) | ((v & 0x0Fu) << 4);
  v = ((v & 0xCCu) >> 2) | ((v & 0x33u) << 2);
  v = ((v & 0xAAu) >> 1) | ((v & 0x55u) << 1);
  return static_cast<uint8_t>(v);
}

// The low 16 bits of value in the opposite order.
inline uint32_t Reverse16(uint32_t value) {
  uint32_t v = value & 0xFFFFu;
  v = ((v & 0xFF00u) >> 8) | ((v & 0x00FFu) << 8);
  v = ((v & 0xF0F0u) >> 4) | ((v & 0x0F0Fu) << 4);
  v = ((v & 0xCCCCu) >> 2) | ((v & 0x3333u) << 2);
  v = ((v & 0xAAAAu) >> 1) | ((v & 0x5555u) << 1);
  return v;
}

// The 32 bits of value in the opposite order.
inline uint32_t Reverse32(uint32_t value) {
  uint32_t v = value;
  v = (v >> 16) | (v << 16);
  v = ((v & 0xFF00FF00u) >> 8) | ((v & 0x00FF00FFu) << 8);
  v = ((v & 0xF0F0F0F0u) >> 4) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v & 0xCCCCCCCCu) >> 2) | ((v & 0x33333333u) << 2);
  v = ((v & 0xAAAAAAAAu) >> 1) | ((v & 0x55555555u) << 1);
  return v;
}

// The low `count` bits of value (count <= 16) in the opposite order.
inline uint32_t ReverseLowBits(uint32_t value, int count) { return Reverse16(value) >> (16 - count); }

// How many of the 16 low bits of a and b agree from bit 15 down before the
// first that differs (16 when all agree).
inline int SharedLeadingBits16(uint32_t a, uint32_t b) {
  const uint32_t differ = (a ^ b) & 0xFFFFu;
  if (differ == 0) return 16;
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_clz(differ) - 16;
#else
  int shared = 0;
  for (uint32_t bit = 0x8000u; (differ & bit) == 0; bit >>= 1) ++shared;
  return shared;
#endif
}

}  // namespace u3d

#endif
