// Vector operations that are not one-liners, and the template vector reader. Square
// roots and arc cosines go through double precision (the roots of squared lengths next to
// 1 come from a table made by the same expressions); the reader takes UTF-16 text and
// reads each part the way the C library's decimal conversion does.
#include "engine3d/Vector3.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/AngleTable.h"
#include "engine3d/Fixed.h"

namespace {

// Squared lengths within a few units in the last place of 1 (a vector normalised
// already, made again from unit vectors) are common each frame: their square roots and
// reciprocal roots, computed once by the very expressions below, stand in for the
// double-precision library calls (long routines where floats are software).
constexpr int32_t kNearOne = 32;
constexpr int32_t kOneBits = 0x3F800000;

struct NearOneRoots {
  float root[2 * kNearOne + 1];
  float inverse[2 * kNearOne + 1];
  NearOneRoots() {
    for (int32_t i = 0; i <= 2 * kNearOne; ++i) {
      const int32_t bits = kOneBits + i - kNearOne;
      float q;
      std::memcpy(&q, &bits, sizeof q);
      root[i] = float(std::sqrt(double(q)));
      inverse[i] = float(1.0 / std::sqrt(double(q)));
    }
  }
};

// The table index of q, or -1 when q is not near 1.
int32_t nearOneIndex(float q) {
  const int32_t k = int32_t(floatBits(q)) - kOneBits;
  return k >= -kNearOne && k <= kNearOne ? k + kNearOne : -1;
}

const NearOneRoots& nearOneRoots() {
  static const NearOneRoots table;
  return table;
}

// The reciprocal length, or 0 when the vector stays as it is.
float normalizeFactor(const Vector3& v) {
  float q = dot(v, v);
  if (q == 0.0f || std::fabs(q - 1.0f) < kEpsilon) return 0.0f;
  const int32_t i = nearOneIndex(q);
  if (i >= 0) return nearOneRoots().inverse[i];
  return float(1.0 / std::sqrt(double(q)));
}

}  // namespace

float length(const Vector3& a) {
  const float q = dot(a, a);
  const int32_t i = nearOneIndex(q);
  if (i >= 0) return nearOneRoots().root[i];
  return float(std::sqrt(double(q)));
}

void normalize(Vector3& v) {
  float r = normalizeFactor(v);
  if (r != 0.0f) v *= r;
}

void normalizeInto(const Vector3& v, Vector3& target) {
  float r = normalizeFactor(v);
  if (r != 0.0f) target = v * r;
}

Vector3 normalized(const Vector3& v) {
  Vector3 r = v;
  normalize(r);
  return r;
}

Vector3 triangleNormal(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
  return normalized(cross(p2 - p1, p3 - p2));
}

float angleBetween(const Vector3& a, const Vector3& b) {
  float c = dot(a, b) / (length(a) * length(b));
  return float(std::acos(double(clamp(c, -1.0f, 1.0f))));
}

float cosineBetween(Vector3& a, Vector3& b) {
  normalize(a);
  normalize(b);
  return dot(a, b);
}

void lerpPoint(Vector3& p, const Vector3& q, float t) { addScaled(p, q - p, t); }

void moveToward(Vector3& p, const Vector3& q, float d) {
  Vector3 r = q - p;
  if (length(r) <= kEpsilon) {
    p = q;
    return;
  }
  normalize(r);
  addScaled(p, r, d);
}

namespace {

bool isTrimmed(char16_t c) { return c == u' ' || c == u'\t' || c == u'(' || c == u')'; }

// A decimal number as the C library reads it; text beyond the number is ignored.
float readFloat(os::WStringView part) {
  std::string ascii;
  for (char16_t c : part) {
    if (c == 0 || c > 0x7F) break;
    ascii += char(c);
  }
  return float(std::strtod(ascii.c_str(), nullptr));
}

}  // namespace

Vector3 parseVector(os::WStringView text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isTrimmed(text[begin])) ++begin;
  while (end > begin && isTrimmed(text[end - 1])) --end;
  os::WStringView rest = text.substr(begin, end - begin);
  float values[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    size_t semicolon = rest.find(u';');
    values[i] = readFloat(rest.substr(0, semicolon));
    if (semicolon == os::WStringView::npos) break;
    rest = rest.substr(semicolon + 1);
  }
  return Vector3{values[0], values[1], values[2]};
}
