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

// Every byte with bit 0 swapped with bit 7, 1 with 6, and so on: the coder
// codes bytes most significant bit first, the stream holds them lowest first.
struct U3DByteReversals {
  uint8_t of[256];
};

constexpr U3DByteReversals MakeByteReversals() {
  U3DByteReversals table{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t r = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) r |= ((v >> bit) & 1u) << (7 - bit);
    table.of[v] = static_cast<uint8_t>(r);
  }
  return table;
}

inline constexpr U3DByteReversals kByteReversals = MakeByteReversals();

inline uint8_t ReverseByte(uint8_t value) { return kByteReversals.of[value]; }

// The 8 bytes of value each reversed in place (their order kept).
inline uint64_t ReverseBitsInBytes(uint64_t v) {
  v = ((v & 0xF0F0F0F0F0F0F0F0ull) >> 4) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
  v = ((v & 0xCCCCCCCCCCCCCCCCull) >> 2) | ((v & 0x3333333333333333ull) << 2);
  v = ((v & 0xAAAAAAAAAAAAAAAAull) >> 1) | ((v & 0x5555555555555555ull) << 1);
  return v;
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
