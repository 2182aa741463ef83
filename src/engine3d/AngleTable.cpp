// Angle tables: sine and cosine of i * (1/K) for i = 0..4095, computed in double
// precision and stored as floats, filled by the first caller (a function-local static
// is the once-flag). Indexing truncates toward zero and masks, so any float is safe.
#include "engine3d/AngleTable.h"

#include <cmath>

#include "engine3d/Fixed.h"

namespace {

const float kIndexFactor = float(4096.0 / (double(kPi) * 2.0));

struct Tables {
  float sine[kAngleTableSize];
  float cosine[kAngleTableSize];
  Tables() {
    double step = 1.0 / double(kIndexFactor);
    for (int i = 0; i < kAngleTableSize; ++i) {
      sine[i] = float(std::sin(double(i) * step));
      cosine[i] = float(std::cos(double(i) * step));
    }
  }
};

const Tables& tables() {
  static const Tables filled;  // the once-flag: filled on first use only
  return filled;
}

}  // namespace

void initAngleTable() { (void)tables(); }

float angleIndexFactor() { return kIndexFactor; }

int angleIndex(float angle) { return truncToInt(double(angle * kIndexFactor)) & (kAngleTableSize - 1); }

float sinT(float angle) { return tables().sine[angleIndex(angle)]; }
float cosT(float angle) { return tables().cosine[angleIndex(angle)]; }
float sineAt(int index) { return tables().sine[index & (kAngleTableSize - 1)]; }
float cosineAt(int index) { return tables().cosine[index & (kAngleTableSize - 1)]; }
