// Race camera and scenery window: the seven camera views, the chase camera kept above
// the ground and inside the borders, the drawn window of sections (draw ranges, which
// the collision grid follows), the decoration pool re-placed as the window moves, the
// navigator's turn value, the checkpoint arch and the scrolling sky.
#include <algorithm>
#include <cmath>

#include "engine3d/AngleTable.h"
#include "engine3d/Fixed.h"
#include "engine3d/Group3D.h"
#include "engine3d/Mesh.h"
#include "engine3d/Quaternion.h"
#include "gui/Page3D.h"
#include "image/Image.h"
#include "race/GameCanvas.h"
#include "race/RaceRandom.h"
#include "race/SectionWindow.h"
#include "shell/Display.h"
#include "shell/SystemServices.h"

namespace {

// Returns 0 for an empty ring so nothing wraps into an empty range; otherwise an unwrapped count,
// which may run past n or below 0, becomes a section index.
int wrapSection(int v, int n) { return n > 0 ? wrap(v, 0, n) : 0; }

// How far above the followed point a camera pulled back from the border stays: above
// the roof of every vehicle (the tallest is about 1.5 units over its centre).
constexpr float kChaseClearance = 2.0f;

}  // namespace

// View -1 starts the camera at (0, 10, 70) in the body's frame and then chases; views 0 to 5 chase
// from fixed directions; view 6 follows loosely and registers this canvas as the camera's
// callback. Any other v still sets view_ but leaves the camera as it was.
void GameCanvas::chooseView(int v) {
  if (scene3D_ == nullptr || !scene3D_->camera || !vehicle_) return;
  Camera& camera = *scene3D_->camera;
  view_ = v;
  // The camera follows the model's placement when there is a model, else the body's orientation.
  const Matrix4* followed = vehicle_->model ? &vehicle_->model->placement : &vehicle_->body.orientation;
  const bool portrait = deviceFacts().layout == ScreenLayout::Portrait;
  // In landscape the followed point is raised by one unit; in portrait it stays on the vehicle.
  viewOffset_ = portrait ? Vector3{0, 0, 0} : Vector3{0, 1, 0};
  switch (v) {
    case -1:
      camera.setPosition(transformPoint(vehicle_->body.orientation, Vector3{0, 10, 70}));
      viewDirection_ = Vector3{0, 0.2f, -1};
      camera.follow(Camera::kFollowChase, followed, 15, 90, viewDirection_, &viewOffset_);
      break;
    case 0:
      viewDirection_ = Vector3{0, 0.2f, -1};
      camera.follow(Camera::kFollowChase, followed, 5, 80, viewDirection_, &viewOffset_);
      break;
    case 1:
      // The side is picked at random: half the time negative x, half positive.
      viewDirection_ = Vector3{randi(0, 100) < 50 ? -0.2f : 0.2f, 0.1f, 0.9f};
      camera.follow(Camera::kFollowChase, followed, 10, 20, viewDirection_, &viewOffset_);
      break;
    case 2: case 3: case 4: case 5: {
      // Views 2 and 4 look from negative x, 3 and 5 from positive x; views 2 and 3 from negative
      // z, 4 and 5 from positive z.
      const float x = (v == 2 || v == 4) ? -0.5f : 0.5f;
      const float z = v <= 3 ? -0.7f : 0.7f;
      viewDirection_ = Vector3{x, 0.1f, z};
      camera.follow(Camera::kFollowChase, followed, 10, 20, viewDirection_, &viewOffset_);
      break;
    }
    case 6:
      camera.setCallback(this);
      viewDirection_ = Vector3{0, -0.05f, -0.95f};
      // The loose view gets no view offset, so it aims at the followed point itself.
      camera.follow(Camera::kFollowLoose, followed, 65, 95, viewDirection_, nullptr);
      break;
    default:
      break;
  }
}

// Answers true only when the camera is beyond its follow distance and farther away than at the
// previous call. With distance 65 (4225 squared), 4800 then 5000 gives true; any call within the
// distance just remembers d2.
bool GameCanvas::needsReposition() {
  if (scene3D_ == nullptr || !scene3D_->camera) return false;
  Camera& camera = *scene3D_->camera;
  const float d2 = lengthSquared(camera.target() - camera.position());
  if (d2 <= camera.distance() * camera.distance()) {
    rememberedDistance_ = d2;
    return false;
  }
  const bool grows = d2 > rememberedDistance_;
  rememberedDistance_ = d2;
  return grows;
}

// Puts the camera two sections ahead of the vehicle in the direction the camera looks, 4.8 units
// above that section's centre, upright.
void GameCanvas::reposition() {
  if (scene3D_ == nullptr || !scene3D_->camera || !vehicle_ || track_.n <= 0) return;
  Camera& camera = *scene3D_->camera;
  const int s = vehicle_->section;
  // back points against the driving direction, so a negative dot means the camera looks along it.
  const bool dir = dot(cameraForward_, track_.back[size_t(s)]) < 0;
  Vector3 p = track_.sectionCentre(dir ? s + 2 : s - 2);
  p.y += 4.8f;
  camera.setPosition(p);
  camera.setUp(0, 1, 0);
  // So large that the next needsReposition sees no growth, which gives the car one call to pull
  // away before another jump.
  rememberedDistance_ = 1e10f;
}

void GameCanvas::update(float dt) {
  if (!loaded_) return;
  cameraStep(dt);
}

void GameCanvas::cameraStep(float dt) {
  if (scene3D_ == nullptr || !scene3D_->camera || !vehicle_ || track_.n <= 0) return;
  Camera& camera = *scene3D_->camera;
  // Saved before the camera moves, so a camera that leaves the borders can be pulled back toward
  // it below.
  previousCameraPosition_ = camera.position();
  camera.update(dt);
  if (raceRunning_ && camera.followMode() == Camera::kFollowChase) {
    const float d = camera.distance();
    const float d2 = d * d;
    const float l2 = lengthSquared(camera.target() - camera.position());
    // The result is the camera's new distance: the chase pulls back as the car speeds
    // away and closes in when it slows, resting about 10 units behind.
    const float distance = d2 > 0 ? 10.0f * clamp(1.0f - ((l2 - d2) / d2) * dt, 0.15f, 1.2f) : 10.0f;
    // Example: d 10, actual distance 11 (l2 121), dt 0.1 gives 10 × (1 − 0.21 × 0.1) = 9.79. The
    // clamp keeps the result between 1.5 and 12.
    camera.setDistance(distance);
    Vector3 position = camera.position();
    // The closer the camera, the higher it rises: 0.425 up at distance 1.5, 0.1 down at 12.
    position.y += (10.0f - distance) * 0.05f;
    Vector3 probe = position;
    probe.y += 10;
    Vector3 normal;
    // The probe starts 10 units up so the ground is found even when the camera sits below it. A
    // hit leaves the ground height in probe.y, and the camera is kept at least one unit above
    // that.
    if (track_.grid.ground(probe, normal, true) != nullptr) {
      if (position.y < probe.y + 1) position.y = probe.y + 1;
      // Turns the hit triangle into a lateral index, at 20 triangles per section as the draw
      // ranges count. Triangle 47 gives 47 % 20 = 7, 7 >> 1 = 3, 5 − 3 = 2, then 1. Across the
      // road the index runs from 4 down to −4.
      int l = 5 - ((track_.grid.lastHit().triangle % 20) >> 1);
      if (l >= 1) l -= 1;
      // Outside the open band between the borders, the camera is set on the target and moved back
      // toward its previous position by the distance it would have had.
      if (!(track_.borderLeft < l && l < track_.borderRight)) {
        const float away = length(camera.target() - position);
        position = camera.target();
        if (away >= 1e-10f) moveToward(position, previousCameraPosition_, away);
        // Pulled back toward where it was, the camera may end low behind the car or in
        // its body: keep it looking down on the car from above its roof.
        position.y = std::max(position.y, camera.target().y + kChaseClearance);
      }
    }
    camera.setPosition(position);
  }
  // Pitch is the vertical part of the unit view direction. The heading with y removed drives the
  // window, reposition and the sky.
  Vector3 forward = camera.target() - camera.position();
  normalize(forward);
  cameraPitch_ = forward.y;
  forward.y = 0;
  normalize(forward);
  cameraForward_ = forward;
  windowUpdate();
}

void GameCanvas::windowUpdate() {
  const int n = track_.n;
  if (n <= 0 || !vehicle_) return;
  const int s = vehicle_->section, T = vehicle_->travelled;
  // The loose camera keeps three sections behind the car in the window, the chase camera two.
  const int k = (scene3D_ && scene3D_->camera && scene3D_->camera->followMode() == Camera::kFollowLoose) ? 3 : 2;
  const bool forward = dot(cameraForward_, track_.back[size_t(s)]) < 0;
  const SectionWindow w = sectionWindow(T, track_.viewDepth, k, forward, n);
  lo_ = w.lo;
  hi_ = w.hi;
  first_ = w.first;
  last_ = w.last;
  wrapped_ = w.wrapped;
  // The window fields are refreshed every frame. Draw ranges, decorations, the turn value and the
  // arch change only when the unwrapped travelled count or the viewing direction does.
  if (T == lastSectionSeen_ && forward == directionFlag_) return;
  applyDrawRanges(track_, w);
  directionFlag_ = forward;
  lastSectionSeen_ = T;
  decorationWindow(forward, lo_, hi_);
  turn_ = ::turnValue(track_, T);
  if (track_.arch)
    track_.arch->visible =
        archVisible(w, track_.checkpoint[4], vehicle_->lapsRemaining, laps_, vehicle_->nextCheckpoint) ? 1 : 0;
}

// Decorations occupy sections from newLow up to but not including newHigh; forward with lo 8 and D
// 8 that is 9 to 13. The first call spreads the whole pool; later calls move only the decorations
// on sections the range leaves onto the sections it gains.
void GameCanvas::decorationWindow(bool forward, int lo, int hi) {
  const int n = track_.n, D = track_.viewDepth;
  const int base = forward ? lo : hi;
  int newLow, newHigh;
  if (forward) {
    newLow = base + 1;
    newHigh = base + D - 2;
  } else {
    newLow = base - (D - 2);
    newHigh = base - 1;
  }
  const int N = int(track_.decorations.size()), B = track_.billboardCount;
  if (decoPending_) {
    const float W = float(newHigh - newLow);
    for (int j = 0; j < N; ++j) {
      Decoration& d = track_.decorations[size_t(j)];
      float p;
      // Billboards and the rest are each spaced evenly: with W 6 and 3 billboards they land 0, 2
      // and 4 sections past newLow. The division by N − B is never reached when every decoration
      // is a billboard.
      if (j < B) p = float(j) * W / float(B);
      else p = float(j - B) * W / float(N - B);
      const int whole = truncToInt(double(p));
      // Banners take fraction 1, the far end of their section; the others keep the fractional part
      // of p.
      d.placement.fraction = d.object->name.find(u"banner") != os::WString::npos ? 1.0f : p - float(whole);
      placeDecoration(d, wrapSection(newLow + whole, n));
    }
    decoPending_ = false;
  } else {
    // Sorting the old and new bounds yields the stretch left and the stretch gained, even when the
    // two ranges do not overlap.
    int v[4] = {decoLow_, decoHigh_, newLow, newHigh};
    std::sort(v, v + 4);
    const int a = v[0], b = v[1], c = v[2], dd = v[3];
    // Forward, old 9..14 and new 10..15 sort to 9, 10, 14, 15, so decorations on section 9 move to
    // 14. Backward, the stretch c..d−1 moves to a.
    if (newLow >= decoLow_) {
      for (int j = 0; j < b - a; ++j) {
        const int from = wrapSection(a + j, n), to = wrapSection(c + j, n);
        for (Decoration& d : track_.decorations)
          if (d.placement.section == from) placeDecoration(d, to);
      }
    } else {
      for (int j = 0; j < dd - c; ++j) {
        const int from = wrapSection(c + j, n), to = wrapSection(a + j, n);
        for (Decoration& d : track_.decorations)
          if (d.placement.section == from) placeDecoration(d, to);
      }
    }
  }
  decoLow_ = newLow;
  decoHigh_ = newHigh;
}

void GameCanvas::placeDecoration(Decoration& d, int s) {
  const int n = track_.n;
  if (n <= 0 || track_.trackMesh == nullptr || d.object == nullptr) return;
  DecorationPlacement& pl = d.placement;
  pl.section = s;
  // Each section has 11 vertices in the mesh, with vertex 5 on the centre line. The clamp keeps
  // the index inside the section.
  const int k = std::clamp(5 + pl.lateral, 0, 10);
  const MeshVertex& mv = track_.trackMesh->vertices[size_t(11 * s + k)];
  Vector3 P{fromFixed(mv.x), fromFixed(mv.y), fromFixed(mv.z)};
  const Vector3& c = track_.centre[size_t(s)];
  // The random factor can be negative, which moves the decoration away from the centre line as
  // well as toward it.
  P = P + (c - P) * randf(-pl.offsetRandom, pl.offsetRandom);
  // fraction slides it along the line toward the next section's centre.
  P = P + (track_.sectionCentre(s + 1) - c) * pl.fraction;
  Vector3 probe = P;
  probe.y += 10;
  Vector3 normal;
  track_.grid.ground(probe, normal, true);
  // The object's y is the probe's ground height plus 0.49 of heightValue.
  P.y = probe.y + 0.49f * pl.heightValue;
  Matrix4 m;
  // Angle 90 gives direction (1, 0, 0), mirrored to (−1, 0, 0) for a positive lateral. The
  // shortest arc then turns that direction onto the flattened back vector.
  if (pl.aspectAngle > -100) {
    const float a = kPi * pl.aspectAngle / 180.0f;
    Vector3 dir{sinT(a), 0, cosT(a)};
    if (pl.lateral > 0) dir.x = -dir.x;
    Vector3 b = track_.back[size_t(s)];
    b.y = 0;
    m = quaternionToMatrix(shortestArc(dir, normalized(b)));
  }
  setTranslation(m, P);
  d.object->placement = m;
}

void GameCanvas::drawSky() {
  Image* target = backBuffer_;
  Image* sky = track_.sky.get();
  if (target == nullptr || sky == nullptr || !sky->valid() || scene3D_ == nullptr) return;
  const int w = sky->width(), h = sky->height();
  const int offset = skyOffset(cameraForward_.x, cameraForward_.z, w);
  const bool portrait = deviceFacts().layout == ScreenLayout::Portrait;
  const int v = truncToInt(double(float(h) * 2 * cameraPitch_ * 0.7f + float(portrait ? scaleToScreen(20) : 0)));
  const int vx = scene3D_->x, vy = scene3D_->y, vw = scene3D_->width, vh = scene3D_->height;
  const int top = vy + std::min(v, 0);
  // Rows below the picture's bottom edge are filled with the background colour.
  if (top + h < vy + vh) target->fill(track_.bkgColour, vx, top + h, vw, vy + vh - (top + h));
  Image::copyTo(*sky, *target, vx - offset, top, 0, 0, w, h, true);
  // When the viewport reaches past the picture's right edge, a second copy fills the gap: w 400,
  // vw 240 and offset 300 draw it again at vx + 100.
  if (vw + offset > w) Image::copyTo(*sky, *target, vx + w - offset, top, 0, 0, w, h, true);
}
