// 16.16 fixed point and the integer helpers of the 3D engine: float conversions that
// truncate toward zero, the fixed vector record, the bit-by-bit integer square root and
// the float square root built on it. Conversions of values outside the 32-bit range
// saturate (and NaN gives 0), as the handheld's converter did, instead of being undefined.
#pragma once

#include <cstdint>

using fixed16 = int32_t;  // value x 65536

constexpr fixed16 kFixedOne = 65536;
constexpr float kFixedToFloat = 1.52587890625e-05f;  // 1/65536, exact

// Truncates toward zero; saturates outside the int32 range; NaN gives 0. Inline: loading
// a track converts every vertex through it, where the call cost more than the work.
inline int32_t truncToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}
// Truncates toward zero into an unsigned 32-bit value; negatives and NaN give 0.
uint32_t truncToUnsigned(double value);

// The bits of a float, for tests that must not go through float comparisons (signed
// zeros, NaNs) or that a processor without floating point makes cheaply.
inline uint32_t floatBits(float value) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof value, "32-bit float");
  __builtin_memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Where floats are a library (ARM soft float, the handheld's class), the engine reads
// float-to-integer conversions from the float's bits; with a floating-point unit the
// conversion instructions are cheaper.
#if defined(__SOFTFP__)
constexpr bool kSoftwareFloat = true;
#else
constexpr bool kSoftwareFloat = false;
#endif

// trunc(value * 2^shift) for shift 0..30, saturating and NaN giving 0 exactly as
// truncToInt(double(value) * 2^shift) does, but read straight from the float's bits: a
// processor without floating point makes no call into its float and double routines.
inline int32_t truncScaledBits(float value, int shift) {
  const uint32_t bits = floatBits(value);
  const int exponent = int((bits >> 23) & 0xFF);
  const bool negative = (bits >> 31) != 0;
  if (exponent == 0xFF) {
    if ((bits & 0x7FFFFF) != 0) return 0;  // NaN
    return negative ? INT32_MIN : INT32_MAX;
  }
  if (exponent == 0) return 0;  // zero or subnormal: far below one after any shift here
  const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  const int e = exponent - 150 + shift;  // value * 2^shift = mantissa * 2^e
  uint32_t magnitude;
  if (e >= 8) return negative ? INT32_MIN : INT32_MAX;  // at least 2^31
  if (e >= 0)
    magnitude = mantissa << e;
  else if (e > -24)
    magnitude = mantissa >> -e;
  else
    return 0;
  return negative ? -int32_t(magnitude) : int32_t(magnitude);
}

// trunc(value * 2^shift) for shift 0..30, saturating, NaN giving 0.
inline int32_t truncScaled(float value, int shift) {
  if (kSoftwareFloat) return truncScaledBits(value, shift);
  return truncToInt(double(value) * double(int64_t(1) << shift));
}

// float -> 16.16: multiply by 65536 and truncate toward zero.
inline fixed16 toFixed(float value) { return truncScaled(value, 16); }

// True where division is a library routine (ARMv5 and other processors without a divide
// instruction, the handheld's class): there, the engine turns divisions by a shared or
// tabled divisor into multiplications; elsewhere one divide instruction is cheaper.
#if defined(__arm__) && !defined(__ARM_FEATURE_IDIV)
constexpr bool kSoftwareDivision = true;
#else
constexpr bool kSoftwareDivision = false;
#endif

// x / n truncated for x < 2^32 and 0 < n, from inverse = 0xFFFFFFFF / n: the estimate
// (x * inverse) >> 32 is at most one short, and the remainder tells. Lets one division
// (or a table of inverses) serve several quotients with the same divisor.
inline uint32_t divideByInverse(uint32_t x, uint32_t n, uint32_t inverse) {
  uint32_t q = uint32_t((uint64_t(x) * inverse) >> 32);
  if (x - q * n >= n) ++q;
  return q;
}
// True where 64-bit integers take two registers (32-bit processors, the handheld's
// class): there, differences that need 33 bits are kept out of 64-bit arithmetic where
// the result fits 32.
constexpr bool kNarrowRegisters = sizeof(void*) < 8;

// (b - a) >> 8 of two 32-bit values exactly as 64-bit arithmetic gives it (the difference
// may need 33 bits, the shifted one never more than 25), in 32-bit operations: the two
// values shifted, less the borrow of their low bytes.
inline int32_t differenceShifted8(int32_t b, int32_t a) {
  return (b >> 8) - (a >> 8) - int32_t((b & 255) < (a & 255));
}

namespace fixed_detail {
// 0xFFFFFFFF / i for i = 1..4096 (entry 0 unused), made by the compiler.
struct InverseTable {
  uint32_t value[4097];
};
constexpr InverseTable makeInverseTable() {
  InverseTable table{};
  table.value[0] = UINT32_MAX;
  for (uint32_t i = 1; i <= 4096; ++i) table.value[i] = UINT32_MAX / i;
  return table;
}
inline constexpr InverseTable kInverses = makeInverseTable();
}  // namespace fixed_detail

// A lower bound of 0xFFFFFFFF / n (n > 0) within about 1/2048 of it, without dividing:
// exact below 4096, else a table's quotient for n's 12 leading bits (rounded up) shifted.
// Inline: perspective-corrected rows take two a row.
inline uint32_t inverseEstimate(uint32_t n) {
  const uint32_t* const value = fixed_detail::kInverses.value;
  if (n < 4096) return value[n];
  // n = m * 2^s + rest with 2048 <= m < 4096: n < (m + 1) * 2^s, so the quotient by
  // (m + 1) * 2^s is below the wanted one, by at most a part in 2048.
  const int s = 20 - __builtin_clz(n);
  return value[(n >> s) + 1] >> s;
}

// x / n truncated for 0 < n, from any inverse <= 0xFFFFFFFF / n: the estimate is never
// over, and the remainder corrects it (a second estimate from the remainder, then single
// steps). With inverseEstimate, one multiplication and a table read replace a division
// routine's loop on a processor without a divide instruction.
inline uint32_t divideByEstimate(uint32_t x, uint32_t n, uint32_t inverse) {
  uint32_t q = uint32_t((uint64_t(x) * inverse) >> 32);
  uint32_t r = x - q * n;
  if (r >= n) {
    const uint32_t more = uint32_t((uint64_t(r) * inverse) >> 32);
    q += more;
    r -= more * n;
    for (; r >= n; r -= n) ++q;
  }
  return q;
}

// 16.16 -> float.
inline float fromFixed(fixed16 value) { return float(value) * kFixedToFloat; }

// Three 16.16 components.
struct FixedVector {
  fixed16 x = 0, y = 0, z = 0;
};

struct Vector3;
FixedVector toFixed(const Vector3& v);
Vector3 fromFixed(const FixedVector& v);

// Floor of the square root, exact, 16 result bits, no division.
uint32_t isqrt(uint32_t value);
// Square root of a non-negative float with shiftPair/2 fraction bits of precision.
float fixedSqrt(float value, int shiftPair);

// lo when x < lo, hi when x > hi, else x.
inline float clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
