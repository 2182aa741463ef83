// The race camera's views, its per-frame step and the roadside camera. The chase rules
// run only during the race: before GO and after the finish the camera keeps to its
// follow mode alone. Portrait screens chase without the raised offset of the others.
#include "race/RaceCamera.h"

#include <algorithm>

#include "race/RaceRandom.h"
#include "race/RaceTrack.h"
#include "race/Vehicle.h"
#include "shell/Shell.h"

namespace {

// How far above the followed point a camera pulled back from the border stays: above
// the roof of every vehicle (the tallest is about 1.5 units over its centre).
constexpr float kChaseClearance = 2.0f;
// Where the race's chase step brings the camera of a car at rest: the pull-back formula
// keeps the distance at 10 once the camera is as far as it was asked to be.
constexpr float kChaseRestDistance = 10.0f;

}  // namespace

void RaceCamera::attach(Camera* camera, RaceTrack* track, const Vehicle* vehicle) {
  camera_ = camera;
  track_ = track;
  vehicle_ = vehicle;
}

bool RaceCamera::attached() const {
  return camera_ != nullptr && track_ != nullptr && vehicle_ != nullptr && track_->n > 0;
}

bool RaceCamera::roadside() const { return camera_ != nullptr && camera_->followMode() == Camera::kFollowLoose; }

void RaceCamera::chooseView(int v) {
  if (camera_ == nullptr || vehicle_ == nullptr) return;
  Camera& camera = *camera_;
  view_ = v;
  const Matrix4* followed = vehicle_->model ? &vehicle_->model->placement : &vehicle_->body.orientation;
  const bool portrait = deviceFacts().layout == ScreenLayout::Portrait;
  offset_ = portrait ? Vector3{0, 0, 0} : Vector3{0, 1, 0};
  switch (v) {
    case -1:
      camera.setPosition(transformPoint(vehicle_->body.orientation, Vector3{0, 10, 70}));
      direction_ = Vector3{0, 0.2f, -1};
      camera.follow(Camera::kFollowChase, followed, 15, 90, direction_, &offset_);
      break;
    case 0:
      direction_ = Vector3{0, 0.2f, -1};
      camera.follow(Camera::kFollowChase, followed, 5, 80, direction_, &offset_);
      break;
    case 1:
      direction_ = Vector3{randi(0, 100) < 50 ? -0.2f : 0.2f, 0.1f, 0.9f};
      camera.follow(Camera::kFollowChase, followed, 10, 20, direction_, &offset_);
      break;
    case 2: case 3: case 4: case 5: {
      const float x = (v == 2 || v == 4) ? -0.5f : 0.5f;
      const float z = v <= 3 ? -0.7f : 0.7f;
      direction_ = Vector3{x, 0.1f, z};
      camera.follow(Camera::kFollowChase, followed, 10, 20, direction_, &offset_);
      break;
    }
    case 6:
      camera.setCallback(this);
      direction_ = Vector3{0, -0.05f, -0.95f};
      camera.follow(Camera::kFollowLoose, followed, 65, 95, direction_, nullptr);
      break;
    default:
      break;
  }
  viewStiffness_ = camera.stiffness();
}

bool RaceCamera::needsReposition() {
  if (camera_ == nullptr) return false;
  const float d2 = lengthSquared(camera_->target() - camera_->position());
  if (d2 <= camera_->distance() * camera_->distance()) {
    rememberedDistance_ = d2;
    return false;
  }
  const bool grows = d2 > rememberedDistance_;
  rememberedDistance_ = d2;
  return grows;
}

void RaceCamera::reposition() {
  if (!attached()) return;
  const int s = vehicle_->section;
  const bool lookingAlong = dot(forward_, track_->back[size_t(s)]) < 0;
  Vector3 p = track_->sectionCentre(lookingAlong ? s + 2 : s - 2);
  p.y += 4.8f;
  camera_->setPosition(p);
  camera_->setUp(0, 1, 0);
  rememberedDistance_ = 1e10f;
}

bool RaceCamera::step(float dt, bool raceRunning) {
  if (!attached()) return false;
  Camera& camera = *camera_;
  previousPosition_ = camera.position();
  running_ = raceRunning;
  camera.update(dt);
  if (camera.followMode() == Camera::kFollowChase) {
    Vector3 clear = camera.position();
    keepClear(clear);
    if (!(clear == camera.position())) camera.setPosition(clear);
  }
  if (raceRunning && camera.followMode() == Camera::kFollowChase) {
    const float d = camera.distance();
    const float d2 = d * d;
    const float l2 = lengthSquared(camera.target() - camera.position());
    // The result is the camera's new distance: the chase pulls back as the car speeds
    // away and closes in when it slows, resting about 10 units behind.
    const float distance = d2 > 0 ? 10.0f * clamp(1.0f - ((l2 - d2) / d2) * dt, 0.15f, 1.2f) : 10.0f;
    camera.setDistance(distance);
    Vector3 position = camera.position();
    position.y += (10.0f - distance) * 0.05f;
    keepOnTrack(position);
    keepClear(position);
    camera.setPosition(position);
  }
  rememberHeading();
  return true;
}

void RaceCamera::rememberHeading() {
  Vector3 forward = camera_->target() - camera_->position();
  normalize(forward);
  pitch_ = forward.y;
  forward.y = 0;
  normalize(forward);
  forward_ = forward;
}

void RaceCamera::settleBehind() {
  if (!attached()) return;
  Camera& camera = *camera_;
  if (camera.followMode() != Camera::kFollowChase) {
    if (roadside()) reposition();
    return;
  }
  const Matrix4* followed = vehicle_->model ? &vehicle_->model->placement : &vehicle_->body.orientation;
  // Where the chase rests in the race, also before GO: a quick start's count then shows
  // the car and the road as the race will (view 0's own 5 units would fill the screen).
  const float distance = kChaseRestDistance;
  // Following again resets the distance and the stiffness the flight had worn down.
  camera.follow(Camera::kFollowChase, followed, distance, viewStiffness_, direction_, &offset_);
  Vector3 position = transformPoint(*followed, normalized(direction_) * distance);
  // The rest point stands behind and above the car; on a slope or a crest it may still
  // sink into the road or touch the car, so it keeps the ground and roof clearances.
  Vector3 probe = position;
  probe.y += 10;
  Vector3 normal;
  if (track_->grid.ground(probe, normal, true) != nullptr && position.y < probe.y + 1) position.y = probe.y + 1;
  position.y = std::max(position.y, getTranslation(*followed).y + 1.0f);
  camera.setPosition(position);
  camera.setTarget(getTranslation(*followed) + offset_);
  previousPosition_ = position;
  rememberHeading();
}

namespace {

bool within(const Vector3& p, const Vector3& lo, const Vector3& hi, float margin) {
  return p.x > lo.x - margin && p.x < hi.x + margin && p.y > lo.y - margin && p.y < hi.y + margin &&
         p.z > lo.z - margin && p.z < hi.z + margin;
}


// Whether p is nearer than reach to a face of the object (a shown model, not a picture).
bool touches(const Group3D& object, const Vector3& p, float reach) {
  if (!object.visible || object.billboard != 0) return false;
  const Matrix4& m = object.placement;
  if (length(getTranslation(m) - p) > object.radius + reach) return false;
  for (auto& mesh : object.meshes)
    for (const MeshFace& face : mesh->faces) {
      const Vector3 t[3] = {transformPoint(m, vertexPosition(mesh->vertices[size_t(face.a)])),
                            transformPoint(m, vertexPosition(mesh->vertices[size_t(face.b)])),
                            transformPoint(m, vertexPosition(mesh->vertices[size_t(face.c)]))};
      if (lengthSquared(p - closestOnTriangle(p, t)) < reach * reach) return true;
    }
  return false;
}

}  // namespace

void RaceCamera::keepClear(Vector3& position) const {
  constexpr float kCarMargin = 2.0f, kSceneryMargin = 1.0f, kSceneryReach = 40.0f;
  if (view_ != -1) keepOffFaces(position);
  if (const Group3D* car = vehicle_->model) {
    Vector3 lo, hi;
    if (car->meshBounds(lo, hi)) {
      // In the car's frame (its placement is a rotation and a translation).
      const Matrix4& m = car->placement;
      const Vector3 at = getTranslation(m), ax = rotateDirection(m, Vector3{1, 0, 0}),
                    ay = rotateDirection(m, Vector3{0, 1, 0}), az = rotateDirection(m, Vector3{0, 0, 1});
      const Vector3 d = position - at;
      const Vector3 local{dot(d, ax), dot(d, ay), dot(d, az)};
      if (within(local, lo, hi, kCarMargin)) position = position + ay * (hi.y + kCarMargin - local.y);
    }
  }
  if (view_ != -1) return;
  const Vector3 carAt = vehicle_->model ? getTranslation(vehicle_->model->placement) : vehicle_->body.position;
  auto clearOf = [&](const Group3D* object) {
    if (object == nullptr || !object->visible || object->billboard != 0) return;
    const Matrix4& m = object->placement;
    if (length(getTranslation(m) - carAt) > kSceneryReach + object->radius) return;
    for (auto& mesh : object->meshes)
      for (const MeshFace& face : mesh->faces) {
        Vector3 lo = transformPoint(m, vertexPosition(mesh->vertices[size_t(face.a)])), hi = lo;
        for (int16_t i : {face.b, face.c}) {
          const Vector3 p = transformPoint(m, vertexPosition(mesh->vertices[size_t(i)]));
          lo = Vector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
          hi = Vector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        if (!within(position, lo, hi, kSceneryMargin)) continue;
        Vector3 probe = position;
        probe.y += 10;
        Vector3 normal;
        const float ground = track_->grid.ground(probe, normal, true) != nullptr ? probe.y : carAt.y;
        if (lo.y - kSceneryMargin >= ground + 1) {
          position.y = lo.y - kSceneryMargin - 0.01f;  // under a banner or a beam
        } else {
          Vector3 olo, ohi;
          if (object->meshBounds(olo, ohi)) position.y = transformPoint(m, ohi).y + kSceneryMargin;
        }
      }
  };
  for (const Group3D* gate : track_->gates) clearOf(gate);
  for (const Decoration& d : track_->decorations) clearOf(d.object);
}

void RaceCamera::keepOffFaces(Vector3& position) const {
  // The near plane is a unit off the eye; a little more keeps a face from being cut.
  constexpr float kReach = 1.1f, kStep = 0.25f;
  constexpr int kSteps = 40;  // the whole chase distance
  auto touching = [&](const Vector3& p) {
    for (const Group3D* gate : track_->gates)
      if (gate != nullptr && touches(*gate, p, kReach)) return true;
    for (const Decoration& d : track_->decorations)
      if (d.object != nullptr && touches(*d.object, p, kReach)) return true;
    return false;
  };
  if (!touching(position)) return;
  // Toward the car: what stands between, the camera passes through to the car's side.
  const Vector3 target = camera_->target();
  for (int i = 0; i < kSteps && touching(position); ++i) {
    const float away = length(target - position);
    if (away <= kStep) break;
    moveToward(position, target, kStep);
  }
}

void RaceCamera::keepOnTrack(Vector3& position) {
  Vector3 probe = position;
  probe.y += 10;
  Vector3 normal;
  if (track_->grid.ground(probe, normal, true) == nullptr) return;
  if (position.y < probe.y + 1) position.y = probe.y + 1;
  int l = 5 - ((track_->grid.lastHit().triangle % 20) >> 1);
  if (l >= 1) l -= 1;
  if (track_->borderLeft < l && l < track_->borderRight) return;
  const Vector3 target = camera_->target();
  const float away = length(target - position);
  position = target;
  if (away >= 1e-10f) moveToward(position, previousPosition_, away);
  // Pulled back toward where it was, the camera may end low behind the car or in its
  // body: keep it looking down on the car from above its roof.
  position.y = std::max(position.y, target.y + kChaseClearance);
}
