// The scenery window's step, the decoration pool (spread once over the first window, then
// moved from the end the window leaves to the end it reaches, so the pattern repeats
// every window length) and the sky. Decorations stand on the ground found by a probe
// dropped from above their place; a miss keeps the last ground height.
#include "race/SceneryWindow.h"

#include <algorithm>

#include "image/Imaging.h"
#include "race/RaceRandom.h"
#include "race/RaceTrack.h"
#include "race/Vehicle.h"
#include "shell/Shell.h"

namespace {

int wrapSection(int v, int n) { return n > 0 ? wrap(v, 0, n) : 0; }

bool isBanner(const Decoration& d) { return d.object->name.find(u"banner") != os::WString::npos; }

}  // namespace

void SceneryWindow::reset() {
  lastSectionSeen_ = -1;
  lookingForward_ = true;
  decoPending_ = true;
  turn_ = 0;
}

void SceneryWindow::update(RaceTrack& track, const Vehicle& vehicle, const Vector3& forwardVector, bool roadside) {
  const int n = track.n;
  if (n <= 0) return;
  const int s = vehicle.section, T = vehicle.travelled;
  const int k = roadside ? 3 : 2;
  const bool forward = dot(forwardVector, track.back[size_t(s)]) < 0;
  window_ = sectionWindow(T, track.viewDepth, k, forward, n);
  if (T == lastSectionSeen_ && forward == lookingForward_) return;
  applyDrawRanges(track, window_);
  lookingForward_ = forward;
  lastSectionSeen_ = T;
  moveDecorations(track, forward);
  turn_ = ::turnValue(track, T);
  // Every gate shows while its section is drawn: the line's gate on every lap, so the
  // finish is always seen coming.
  for (int k = 0; k < 5; ++k)
    if (track.gates[k]) track.gates[k]->visible = window_.holds(track.checkpoint[k]) ? 1 : 0;
}

void SceneryWindow::moveDecorations(RaceTrack& track, bool forward) {
  const int n = track.n, D = track.viewDepth;
  // The decorations stand in the part of the window the camera looks into.
  const int newLow = forward ? window_.lo + 1 : window_.hi - (D - 2);
  const int newHigh = forward ? window_.lo + D - 2 : window_.hi - 1;
  if (decoPending_) {
    spreadDecorations(track, newLow, newHigh);
    decoPending_ = false;
  } else {
    int v[4] = {decoLow_, decoHigh_, newLow, newHigh};
    std::sort(v, v + 4);
    const int a = v[0], b = v[1], c = v[2], d = v[3];
    // Moving forward, sections a..b-1 are left behind and c.. reached; backward the other way.
    const bool ahead = newLow >= decoLow_;
    const int count = ahead ? b - a : d - c;
    for (int j = 0; j < count; ++j) {
      const int from = wrapSection(ahead ? a + j : c + j, n), to = wrapSection(ahead ? c + j : a + j, n);
      for (Decoration& decoration : track.decorations)
        if (decoration.placement.section == from) placeDecoration(track, decoration, to);
    }
  }
  decoLow_ = newLow;
  decoHigh_ = newHigh;
}

void SceneryWindow::spreadDecorations(RaceTrack& track, int newLow, int newHigh) {
  // Billboards and the other decorations are each spread evenly over the window.
  const int N = int(track.decorations.size()), B = track.billboardCount;
  const float W = float(newHigh - newLow);
  for (int j = 0; j < N; ++j) {
    Decoration& d = track.decorations[size_t(j)];
    const float p = j < B ? float(j) * W / float(B) : float(j - B) * W / float(N - B);
    const int whole = truncToInt(double(p));
    d.placement.fraction = isBanner(d) ? 1.0f : p - float(whole);
    placeDecoration(track, d, wrapSection(newLow + whole, track.n));
  }
}

void SceneryWindow::placeDecoration(RaceTrack& track, Decoration& d, int s) {
  if (track.n <= 0 || track.trackMesh == nullptr || d.object == nullptr) return;
  DecorationPlacement& pl = d.placement;
  pl.section = s;
  const int k = std::clamp(5 + pl.lateral, 0, 10);
  Vector3 P = vertexPosition(track.trackMesh->vertices[size_t(11 * s + k)]);
  const Vector3& c = track.centre[size_t(s)];
  P = P + (c - P) * randf(-pl.offsetRandom, pl.offsetRandom);
  P = P + (track.sectionCentre(s + 1) - c) * pl.fraction;
  Vector3 probe = P;
  probe.y += 10;
  Vector3 normal;
  track.grid.ground(probe, normal, true);
  P.y = probe.y + 0.49f * pl.heightValue;
  Matrix4 m;
  if (pl.aspectAngle > -100) {
    const float a = kPi * pl.aspectAngle / 180.0f;
    Vector3 dir{sinT(a), 0, cosT(a)};
    if (pl.lateral > 0) dir.x = -dir.x;
    Vector3 b = track.back[size_t(s)];
    b.y = 0;
    m = quaternionToMatrix(shortestArc(dir, normalized(b)));
  }
  setTranslation(m, P);
  d.object->placement = m;
}

void drawSky(Image& target, const Image& sky, uint32_t background, const Vector3& forward, float pitch, int vx,
             int vy, int vw, int vh) {
  if (!sky.valid()) return;
  const int w = sky.width(), h = sky.height();
  const int offset = skyOffset(forward.x, forward.z, w);
  const bool portrait = deviceFacts().layout == ScreenLayout::Portrait;
  const int v = truncToInt(double(float(h) * 2 * pitch * 0.7f + float(portrait ? scaleToScreen(20) : 0)));
  const int top = vy + std::min(v, 0);
  if (top + h < vy + vh) target.fill(background, vx, top + h, vw, vy + vh - (top + h));
  Image::copyTo(sky, target, vx - offset, top, 0, 0, w, h, true);
  if (vw + offset > w) Image::copyTo(sky, target, vx + w - offset, top, 0, 0, w, h, true);
}
