// Section window arithmetic shared by the race page's camera step and its tests.
#include "race/SectionWindow.h"

#include <algorithm>
#include <cmath>

#include "engine3d/Engine3D.h"
#include "race/RaceTrack.h"
#include "shell/Shell.h"

// Keeps k sections behind T and D sections ahead in the looking direction. T 10, D 8, k 2, forward
// and n 12 give lo 8, hi 18, first 8, last 6, and wrapped is true.
SectionWindow sectionWindow(int T, int D, int k, bool forward, int n) {
  SectionWindow w;
  if (forward) {
    w.lo = T - k;
    w.hi = T + D;
  } else {
    w.lo = T - D;
    w.hi = T + k;
  }
  if (n > 0) {
    w.first = wrap(w.lo, 0, n);
    w.last = wrap(w.hi, 0, n);
  }
  w.wrapped = w.first > w.last;
  return w;
}

void applyDrawRanges(RaceTrack& track, const SectionWindow& w) {
  // A window as long as the ring draws everything, marked by −1.
  const bool all = w.hi - w.lo + 1 >= track.n;
  if (track.trackMesh) {
    // Road ranges count 20 per section and strips count twice their sides per section, running
    // from first to just past last.
    track.trackMesh->drawFirst = all ? -1 : w.first * 20;
    track.trackMesh->drawLast = all ? -1 : (w.last + 1) * 20;
  }
  Mesh* strips[2] = {track.woodsMesh, track.railMesh};
  const int sides[2] = {track.woodsSides, track.railSides};
  for (int i = 0; i < 2; ++i) {
    if (!strips[i]) continue;
    strips[i]->drawFirst = all ? -1 : w.first * sides[i] * 2;
    strips[i]->drawLast = all ? -1 : (w.last + 1) * sides[i] * 2;
  }
}

int turnValue(const RaceTrack& track, int T) {
  const int n = track.n;
  if (n <= 0) return 0;
  const Vector3 c = cross(track.back[size_t(wrap(T, 0, n))], track.back[size_t(wrap(T + 1, 0, n))]);
  // The y of the cross product of consecutive back vectors measures the turn. c.y 0.2 gives 20 >>
  // 3 = 2 and −0.05 gives −5 >> 3 = −1; the result is clamped to −2..2.
  return std::clamp(truncToInt(double(c.y * 100)) >> 3, -2, 2);
}

int skyOffset(float fx, float fz, int w) {
  if (w <= 0) return 0;
  // asin only spans −π/2..π/2. The quadrant cases extend it to a heading from 0 to 2π, measured
  // from +z toward +x.
  float a = std::asin(std::max(-1.0f, std::min(1.0f, fx)));
  if (fx > 0 && fz <= 0) a = kPi - a;
  if (fx <= 0) {
    if (fz <= 0) a = -kPi - a;
    a += 2 * kPi;
  }
  // Doubling makes the picture repeat twice per turn, and the final modulo keeps the offset in
  // 0..w−1. Heading +x with w 400 gives π/2, then 100, then 200.
  return ((truncToInt(double(float(w) * a / (2 * kPi))) * 2) % w + w) % w;
}
