// 16.16 conversions, the restoring integer square root and the fixed-point float root.
// Out-of-range conversions saturate instead of invoking undefined behaviour; in range
// they truncate toward zero exactly as a plain cast does.
#include "engine3d/Fixed.h"

#include "engine3d/Vector3.h"

int32_t truncToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

uint32_t truncToUnsigned(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return UINT32_MAX;
  return uint32_t(value);
}

namespace {
// 0xFFFFFFFF / i for i = 1..4096 (entry 0 unused).
struct InverseTable {
  uint32_t value[4097];
  InverseTable() {
    value[0] = UINT32_MAX;
    for (uint32_t i = 1; i <= 4096; ++i) value[i] = UINT32_MAX / i;
  }
};
const InverseTable inverseTable;
}  // namespace

uint32_t inverseEstimate(uint32_t n) {
  if (n < 4096) return inverseTable.value[n];
  // n = m * 2^s + rest with 2048 <= m < 4096: n < (m + 1) * 2^s, so the quotient by
  // (m + 1) * 2^s is below the wanted one, by at most a part in 2048.
  const int s = 20 - __builtin_clz(n);
  return inverseTable.value[(n >> s) + 1] >> s;
}

FixedVector toFixed(const Vector3& v) {
  FixedVector r;
  r.x = toFixed(v.x);
  r.y = toFixed(v.y);
  r.z = toFixed(v.z);
  return r;
}

Vector3 fromFixed(const FixedVector& v) { return Vector3{fromFixed(v.x), fromFixed(v.y), fromFixed(v.z)}; }

uint32_t isqrt(uint32_t value) {
  uint32_t result = 0;
  for (int bit = 15; bit >= 0; --bit) {
    uint32_t trial = result | (1u << bit);
    if (trial * trial <= value) result = trial;
  }
  return result;
}

float fixedSqrt(float value, int shiftPair) {
  int half = shiftPair / 2;
  double scaled = double(value) * double(uint64_t(1) << (2 * half));
  uint32_t root = isqrt(truncToUnsigned(scaled));
  return float(root) / float(uint32_t(1) << half);
}
