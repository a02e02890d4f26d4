#ifndef ZUNO_U3D_CODER_INTERVAL_H
#define ZUNO_U3D_CODER_INTERVAL_H

// The interval arithmetic of the bit coder, which U3DBitWriter and
// U3DBitReader must do alike to the last bit: low and high are 16-bit bounds.

#include <cstdint>

#include "U3DBitReverse.h"

namespace u3d {

// Divisions by a model's total become a multiplication and a shift: with
// m = ceil(2^44 / t), (x * m) >> 44 is x / t rounded down for every t below
// kReciprocalLimit and every x up to 0x10000 * t (each x the coder divides is
// a range of at most 0x10000 times a count sum of at most t), and x * m stays
// below 2^61.
constexpr int kReciprocalShift = 44;
constexpr uint32_t kReciprocalLimit = 0x4000;

inline uint64_t U3DReciprocal(uint32_t total) {
  return ((uint64_t(1) << kReciprocalShift) + total - 1) / total;
}

// The reciprocals of every total below kReciprocalLimit, built once and
// never changed.
const uint64_t* U3DReciprocalTable();

U3D_ALWAYS_INLINE uint32_t U3DDivide(uint32_t x, uint64_t reciprocal) {
  return static_cast<uint32_t>((x * reciprocal) >> kReciprocalShift);
}

// Narrows [low, high] to a symbol of `frequency` counts from `cumulative` of
// the total whose reciprocal is given.
U3D_ALWAYS_INLINE void U3DNarrowIntervalBy(uint32_t& low, uint32_t& high, uint32_t cumulative, uint32_t frequency,
                                           uint64_t reciprocal) {
  const uint32_t range = high - low + 1;
  high = low + U3DDivide(range * (cumulative + frequency), reciprocal) - 1;
  low = low + U3DDivide(range * cumulative, reciprocal);
}

// The same for a symbol of the byte context (total 256, frequency 1), by shifts.
U3D_ALWAYS_INLINE void U3DNarrowIntervalByte(uint32_t& low, uint32_t& high, uint32_t symbol) {
  const uint32_t range = high - low + 1;
  high = low + ((range * (symbol + 1)) >> 8) - 1;
  low = low + ((range * symbol) >> 8);
}

// The byte a decoder finds at `offset` above low in an interval of `range`
// values, (256 * offset + 255) / range, without a division. Every byte is
// decoded from a renormalised interval, wider than 0x4000 (at most 0x10000).
// The quotient by range rounded up to a multiple of 64 falls short of the
// true one by less than 1 (256 * 64 / 0x4040 < 1), so one step corrects it.
struct U3DByteTargetReciprocals {
  uint64_t of[0x401];  // 2^40 / (64 * (i + 1)), rounded down
};

constexpr U3DByteTargetReciprocals MakeByteTargetReciprocals() {
  U3DByteTargetReciprocals table{};
  for (uint32_t i = 0; i <= 0x400; ++i) table.of[i] = (uint64_t(1) << 40) / (64 * uint64_t(i + 1));
  return table;
}

inline constexpr U3DByteTargetReciprocals kByteTargetReciprocals = MakeByteTargetReciprocals();

// The byte and, in *below and *upTo, range * byte and range * (byte + 1).
U3D_ALWAYS_INLINE uint32_t U3DByteTarget(uint32_t offset, uint32_t range, uint32_t* below, uint32_t* upTo) {
  const uint32_t x = (offset << 8) | 0xFF;
  const uint32_t estimate = static_cast<uint32_t>((x * kByteTargetReciprocals.of[range >> 6]) >> 40);
  const uint32_t from = estimate * range;
  const bool short_ = from + range <= x;
  *below = short_ ? from + range : from;
  *upTo = *below + range;
  return estimate + (short_ ? 1 : 0);
}

// How many steps (settled bits and underflow steps together) renormalise an
// interval from `low` of `range` values, 2 to 0x4000 (a byte's interval).
// The steps stop once the interval is wider than 0x4000 and straddles 0x8000
// with no underflow step left; each doubles the width and moves low the same
// way modulo 0x8000. So they are the fewest that make it wider than 0x4000,
// or one more: one more exactly when low then lies, modulo 0x4000, no
// further above 0 than the width lies below 0x8000.
U3D_ALWAYS_INLINE int U3DRenormalisingSteps(uint32_t low, uint32_t range) {
#if defined(__GNUC__) || defined(__clang__)
  const int fewest = __builtin_clz(range - 1) - 17;
#else
  int fewest = 0;
  while ((range << fewest) <= 0x4000) ++fewest;
#endif
  const uint32_t spare = 0x8000 - (range << fewest);
  return fewest + (((low << fewest) & 0x3FFF) <= spare ? 1 : 0);
}

// Shifts out `settled` (1 to 16) leading bits that low and high share, ones
// coming into high.
U3D_ALWAYS_INLINE void U3DShiftSettled(uint32_t& low, uint32_t& high, int settled) {
  low = (low << settled) & 0xFFFF;
  high = ((high << settled) & 0xFFFF) | ((1u << settled) - 1);
}

// How many steps of the coder's underflow rule (low in 0x4000..0x7FFF, high
// in 0x8000..0xBFFF: drop bit 14 of both) apply in a row to low and high,
// whose top bits already differ: the run of bits, from bit 14 down, where low
// has a 1 and high a 0.
inline int UnderflowSteps(uint32_t low, uint32_t high) {
  const uint32_t run = (low & ~high & 0x7FFFu) << 17;  // bit 14 on top
  const uint32_t stop = ~run;                          // low 17 bits are ones
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_clz(stop);
#else
  int steps = 0;
  for (uint32_t bit = 0x80000000u; (stop & bit) == 0; bit >>= 1) ++steps;
  return steps;
#endif
}

// Takes `steps` underflow steps (see UnderflowSteps) at once: bit 14 leaves
// low and high each time, their top bits stay.
U3D_ALWAYS_INLINE void U3DTakeUnderflowSteps(uint32_t& low, uint32_t& high, int steps) {
  low = (low << steps) & 0x7FFF;
  high = 0x8000 | ((high << steps) & 0x7FFF) | ((1u << steps) - 1);
}

}  // namespace u3d

#endif
