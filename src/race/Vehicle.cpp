// Vehicle motion, ground following, borders, lap counting, autopilot, wheels and smoke.
#include "race/Vehicle.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine3d/Engine3D.h"
#include "gui/Gui.h"
#include "image/Imaging.h"
#include "platform/System.h"
#include "race/RaceRandom.h"
#include "race/RaceTrack.h"
#include "shell/Shell.h"

float Vehicle::smokeLifetime = 0.8f;

namespace {

constexpr float kGravity = 15.0f;
constexpr float kGripFactor = 0.6f;
// The shadow lies on the track and the smoke puffs close to it; drawn this much nearer,
// the track's own faces never cover them.
constexpr float kShadowDepthBias = 1.5f;
constexpr float kSmokeDepthBias = 2.5f;
// The wheel turns through this many pictures, chosen by speed.
constexpr int kWheelPictures = 3;
constexpr float kSteerLimit = 1.15f;  // the common sled's steering limit

}  // namespace

void turnMatrix(Matrix4& m, const Quaternion& q) {
  const Vector3 t = getTranslation(m);
  setTranslation(m, Vector3{});
  multiply(m, quaternionToMatrix(q), m);
  setTranslation(m, t);
}

Vehicle::Vehicle(VehicleHost& host, const RaceTrack& track, int laps, bool autopilotOn)
    : host_(host), track_(track) {
  body.gravity = kGravity;
  body.gripSpeed = handling.grip;
  body.gripFactor = kGripFactor;
  body.rising = 0;
  autopilot = autopilotOn;
  lapsRemaining = laps;
  nextCheckpoint = 0;
  smokeInterval = 0.1f * smokeLifetime;
}

Vehicle::~Vehicle() = default;

void Vehicle::setHandling(const VehicleHandling& h) {
  handling = h;
  body.gripSpeed = h.grip;
}

void Vehicle::setDimensions(float w, float l, float h, float wheelRadius) {
  width = w;
  length = l;
  height = h;
  rideHeight = 0.6f * h;
  wheelFactor = wheelRadius > 0 ? 1.0f / wheelRadius : 1.0f;
}

bool Vehicle::buildModel(Canvas& page, Scene3DPage& scene, const os::WString& vehicleFolder,
                         const os::WString& name, uint32_t ambient, uint32_t smokeColour) {
  RaceTrack& track = const_cast<RaceTrack&>(track_);
  auto tint = [ambient](Texture* texture) {
    if (texture == nullptr || !texture->valid()) return;
    for (int f = 0; f < texture->frameCount; ++f)
      if (Image* image = texture->frameImage(f)) tintPicture(*image, ambient, true);
  };
  model = pageModelCache(page).getModel(vehicleFolder, name + u".3ds", 3.2f);
  if (model != nullptr) {
    model->removeMesh(u"dummy");
    model->setDetailLevel(1);
    Texture* bodyPicture =
        page.imageCache().get(vehicleFolder, (name + u".jpg").c_str(), TextureSizing::NearestPowerOfTwo);
    tint(bodyPicture);
    if (Material* m = model->findMaterial(u"body")) m->texture = track.adapt(bodyPicture);
    // The wheel texture: three pictures as frames of one texture, chosen by speed. They
    // come through the page's image cache, where the model has already put the first
    // one (its wheel map); the frames are copies, so tinting them leaves the cache's
    // pictures as decoded.
    std::vector<std::unique_ptr<Image>> frames;
    for (int i = 0; i < kWheelPictures; ++i) {
      const os::WString wheelName = os::format(u"common\\wheel%d.gif", i);
      Texture* loaded = page.imageCache().get(vehicleFolder, wheelName.c_str(), TextureSizing::NearestPowerOfTwo);
      if (loaded == nullptr || !loaded->valid()) continue;
      const Image* picture = loaded->frameImage(0);
      auto copy = std::make_unique<Image>(loaded->width(), loaded->height(), picture->deviceDepth());
      Image::copyTo(*picture, *copy, 0, 0, 0, 0, loaded->width(), loaded->height(), true);
      copy->setTransparentColour(picture->transparentColour());
      frames.push_back(std::move(copy));
    }
    if (!frames.empty()) {
      wheelTexture_ = std::make_unique<Texture>();
      wheelTexture_->setFrames(std::move(frames));
      wheelTexture_->setFrame(0);
      tint(wheelTexture_.get());
      if (Material* m = model->findMaterial(u"wheel")) m->texture = track.adapt(wheelTexture_.get());
    }
    for (auto& mesh : model->meshes) mesh->prepared = 0;
    model->prepare(true);
    const char16_t* wheelNames[4] = {u"flwheel", u"frwheel", u"rlwheel", u"rrwheel"};
    for (int i = 0; i < 4; ++i) {
      wheels_[i] = model->findMesh(wheelNames[i]);
      if (wheels_[i]) pivots_[i] = wheels_[i]->boundsCentre();
    }
    if (Mesh* b = model->findMesh(u"body")) {
      const Vector3 s = b->boundsSize();
      setDimensions(s.x, s.z, s.y, wheels_[0] ? 0.5f * wheels_[0]->boundsSize().y : 0.5f);
    }
    model->type = kObjectTypeGroup3D;
    scene.add3DObject(name, model, false);
    body.body = model;
  }

  // The shadow: a black flat quad whose opacity is the shadow picture's brightness.
  Texture* shadowPicture =
      page.imageCache().get(vehicleFolder, u"common\\shadow.jpg", TextureSizing::NearestPowerOfTwo);
  std::unique_ptr<Chip3D> chip = Chip3D::create(0.01f, truncToInt(double(60 * width)), truncToInt(double(55 * length)),
                                                Chip3D::kFlat, nullptr, track.adapt(shadowPicture), false);
  if (chip) {
    for (auto& m : chip->materials) {
      m->colour = 0;
      m->detailLevel = 1;
      m->twoSided = 1;
    }
    chip->setDepthBias(kShadowDepthBias);
    chip->type = kObjectTypeGroup3D;
    shadow = chip.release();
    scene.add3DObject(u"shadow", shadow, true);
  }

  // Smoke puffs: the smoke colour with a picture's brightness as opacity, one cell of a
  // 4 x 4 atlas at a time.
  smokeLifetime = 0.5f;
  Texture* smoke[3];
  for (size_t i = 0; i < std::size(smoke); ++i)
    smoke[i] = page.imageCache().get(vehicleFolder, os::format(u"common\\smoke%d.jpg", int(i) + 1).c_str(),
                                     TextureSizing::NearestPowerOfTwo);
  for (int i = 0; i < kPuffCount; ++i) {
    std::unique_ptr<Chip3D> puff = Chip3D::create(0.7f * 0.012f, 120, 100, Chip3D::kUpright, nullptr,
                                                  track.adapt(smoke[size_t(i) % std::size(smoke)]), false);
    if (!puff) continue;
    for (auto& m : puff->materials) {
      m->colour = smokeColour;
      m->texture = nullptr;
      m->detailLevel = 1;
    }
    Puff& p = puffs[i];
    if (!puff->meshes.empty()) {
      Mesh& mesh = *puff->meshes[0];
      for (size_t v = 0; v < mesh.vertices.size() && v < 4; ++v) {
        p.baseU[v] = mesh.vertices[v].u / 4;
        p.baseV[v] = mesh.vertices[v].v / 4;
        mesh.vertices[v].u = p.baseU[v];
        mesh.vertices[v].v = p.baseV[v];
      }
    }
    puff->setDepthBias(kSmokeDepthBias);
    puff->visible = 0;
    puff->billboard = Group3D::kBillboardScreen;
    puff->type = kObjectTypeGroup3D;
    p.chip = puff.release();
    scene.add3DObject(u"fume", p.chip, true);
  }
  return model != nullptr;
}

void Vehicle::idle() {
  body.rateY = 0;
  steering = 0;
}

void Vehicle::steer(int direction, float amount) {
  const float s = std::fabs(body.speed);
  // A quick vehicle turns its wheels faster and a little further; a slow one less, but
  // never so little that it cannot take the tightest bend.
  const float sensitivity = host_.steeringSensitivity() * handling.steering;
  const float limit = kSteerLimit * std::clamp(handling.steering, 0.85f, 1.2f);
  if (direction == 2) {
    if (s > 0.1f) {
      if (std::fabs(steering) >= 0.005f) steering *= std::max(1.0f - 7.0f * amount, 0.0f);
      else steering = 0;
      body.rateY = steering;
    } else {
      body.rateY = 0;
    }
    return;
  }
  const bool reversing = body.speed < 0;
  const bool decrease = (direction == 0) != reversing;
  if (decrease) steering = std::max(steering - sensitivity * amount, -limit);
  else steering = std::min(steering + sensitivity * amount, limit);
  if (s > 0.1f) body.rateY = steering;
}

void Vehicle::accelerate(float dt) {
  body.speed = std::min(body.speed + handling.acceleration * dt, handling.topSpeed);
  cruise = body.speed > 10.0f;
}

void Vehicle::brake(float dt) {
  body.speed -= handling.brake * dt;
  if (body.speed > 44.555f) host_.startSound(kVehicleBrake, -1, -1);
  body.speed = std::max(body.speed, kMinSpeed);
  cruise = false;
}

void Vehicle::playerInput(uint32_t keys, float dt) {
  if (keys & 4) steer(0, dt);
  else if (keys & 8) steer(1, dt);
  else steer(2, dt);
  if (keys & 1) accelerate(dt);
  else if (keys & 2) brake(dt);
  else if (cruise) accelerate(dt);
  else if (std::fabs(body.speed) < 3.0f) {
    body.speed = 0;
    idle();
  }
}

void Vehicle::placeAtSection(int s) {
  const int n = std::max(track_.n, 1);
  section = ((s % n) + n) % n;
  travelled = s;
  host_.setStartSection(s);
  Vector3 backward = rotateDirection(body.orientation, Vector3{0, 0, -1});
  Vector3 target = track_.back.empty() ? Vector3{0, 0, -1} : track_.back[size_t(section)];
  backward.y = 0;
  target.y = 0;
  setIdentity(body.orientation);
  body.orientation = quaternionToMatrix(shortestArc(normalized(backward), normalized(target)));
  if (!track_.centre.empty()) {
    body.position = (track_.sectionCentre(section) + track_.sectionCentre(section + 1)) * 0.5f;
    body.position.y += 0.32f;
  }
  setTranslation(body.orientation, body.position);
  body.heading = rotateDirection(body.orientation, Vector3{0, 0, 1});
  lastValidPosition = body.position;
  update(0.1f);
}

void Vehicle::rescueAt(int s) {
  const int n = track_.n;
  if (n <= 0 || track_.back.empty() || track_.centre.empty()) return;
  section = wrap(s, 0, n);
  // Level and facing along the road: the unturned body's backward axis onto the road's.
  Vector3 target = track_.back[size_t(section)];
  target.y = 0;
  body.orientation = quaternionToMatrix(shortestArc(Vector3{0, 0, -1}, normalized(target)));
  body.position = track_.sectionCentre(section);
  body.position.y += 0.32f;
  setTranslation(body.orientation, body.position);
  body.heading = rotateDirection(body.orientation, Vector3{0, 0, 1});
  body.speed = body.fallSpeed = 0;
  body.setRates(0, 0, 0);
  body.airborne = body.wasAirborne = body.sliding = 0;
  body.slideAlignment = 1;
  steering = 0;
  airtime = 0;
  shakeZ = shakeX = 0;
  yawCarry_ = 0;
  cruise = wrongWay = atBorder = false;
  lastValidPosition = body.position;
  resetSmoke();
  // Settles onto the ground; at rest nothing is counted.
  update(0.1f);
}

void Vehicle::resetSmoke() {
  for (Puff& p : puffs)
    if (p.chip) p.chip->visible = 0;
}

float Vehicle::alignment() const {
  Vector3 h = normalized(body.heading);
  Vector3 b = normalized(track_.back[size_t(section)]);
  return -dot(h, b);
}

// Y of back[section] x v: which side of the centre line v points to.
float Vehicle::sideOf(const Vector3& v) const {
  const Vector3& b = track_.back[size_t(section)];
  return b.z * v.x - b.x * v.z;
}

void Vehicle::trackSections() {
  const int n = track_.n;
  auto flat = [this](int i) {
    const Vector3& c = track_.sectionCentre(i);
    const float dx = body.position.x - c.x, dz = body.position.z - c.z;
    return dx * dx + dz * dz;
  };
  const int next = wrap(section + 1, 0, n);
  const float here = flat(section);
  if (flat(next) < here) {
    section = next;
    ++travelled;
  } else if (!autopilot) {
    const int prev = wrap(section - 1, 0, n);
    if (flat(prev) < here) {
      section = prev;
      --travelled;
    }
  }
}

void Vehicle::passCheckpoints() {
  if (track_.checkpoint[nextCheckpoint] != section || body.speed <= 0 || finished) return;
  nextCheckpoint += wrongWay ? -1 : 1;
  bool lastLapDone = false;
  if (nextCheckpoint < 0) {
    nextCheckpoint = 4;
    ++lapsRemaining;
  } else if (nextCheckpoint >= 5) {
    nextCheckpoint = 0;
    lastLapDone = --lapsRemaining <= 0;
  }
  if (lastLapDone) {
    finishTime = host_.raceClock();
    autopilot = finished = true;
    host_.stageFinished();
  }
}

void Vehicle::probeGround(bool& hit, Vector3& groundPoint, Vector3& groundNormal) {
  Vector3 p = body.position;
  p.y += 10;
  CollisionGrid& grid = const_cast<CollisionGrid&>(track_.grid);
  hit = grid.ground(p, groundNormal, true) != nullptr;
  groundPoint = p;
  if (hit) {
    const int q = (grid.lastHit().triangle % 20) / 2;
    const int l = 5 - q;
    lateralQuad = l > 0 ? l - 1 : l;
  } else {
    lateralQuad = sideOf(body.position - track_.centre[size_t(section)]) < 0 ? 5 : -5;
  }
  offCentre = lateralQuad != 0;
}

void Vehicle::alignShadow(const Vector3& groundPoint, const Vector3& groundNormal) {
  if (shadow == nullptr) return;
  const Vector3 up = rotateDirection(body.orientation, Vector3{0, 1, 0});
  placeShadow(groundPoint, shortestArc(up, groundNormal));
}

void Vehicle::placeShadow(const Vector3& groundPoint, const Quaternion& turn) {
  if (shadow == nullptr) return;
  Matrix4 placement = body.orientation;
  turnMatrix(placement, turn);
  setTranslation(placement, groundPoint);
  shadow->placement = placement;
}

void Vehicle::runAutopilot(float dt) {
  const Vector3& target = track_.sectionCentre(section + 1);
  Vector3 heading = body.heading;
  heading.y = 0;
  Vector3 toTarget = target - body.position;
  toTarget.y = 0;
  Quaternion q = shortestArc(normalized(heading), normalized(toTarget));
  Quaternion p = identityQuaternion();
  slerp(p, q, std::min(3.0f * dt, 0.3f));
  turnMatrix(body.orientation, p);
  if (!finished) {
    if (std::fabs(p.y) > 0.015f) brake(dt);
    else accelerate(dt);
  } else {
    if (body.speed > 10.0f) brake(dt);
    else accelerate(dt);
  }
  if (p.y > 0.004f) steer(1, 0.12f * dt);
  else if (p.y < -0.004f) steer(0, 0.12f * dt);
  else steer(2, 0.12f * dt);
  body.rateY = 0;
}

void Vehicle::groundContact(float dt, const Vector3& groundPoint, const Vector3& groundNormal) {
  const float target = groundPoint.y + rideHeight;
  const bool wasAirborne = body.airborne != 0;
  body.airborne = (target - body.position.y) < -0.1f ? 1 : 0;
  const Vector3 up = rotateDirection(body.orientation, Vector3{0, 1, 0});
  const Quaternion r = shortestArc(up, groundNormal);
  // The shadow takes the same turn from the same orientation: reused, not made again.
  if (model == nullptr || model->visible) placeShadow(groundPoint, r);
  if (!body.airborne) {
    if (!wasAirborne) {
      Quaternion part = r, id = identityQuaternion();
      slerp(part, id, std::max(1.0f - 10.0f * dt, 0.0f));
      turnMatrix(body.orientation, part);
    } else {
      if (airtime > 0.25f) {
        host_.startSound(kVehicleBang, int(clamp(float(truncToInt(double(airtime * 128))), 32, 64)), randi(100, 150));
      }
      turnMatrix(body.orientation, r);
    }
    airtime = 0;
    const float roll = clamp(body.speed * (0.08f / kMaxSpeed) * steering * 0.5f, -0.25f, 0.25f);
    postMultiply(body.orientation, rotationZ(roll));
    body.rateZ = 0;
    if (std::fabs(roll) > 0.04f) host_.startSound(kVehicleScreech, -1, -1);
    body.position.y = target;
  } else {
    airtime += dt;
    const Quaternion u = shortestArc(up, Vector3{0, 1, 0});
    Quaternion part = u, id = identityQuaternion();
    slerp(part, id, std::max(1.0f - 2.0f * dt, 0.0f));
    turnMatrix(body.orientation, part);
  }
}

bool Vehicle::keepInsideBorders() {
  atBorder = false;
  if (track_.borderLeft < lateralQuad && lateralQuad < track_.borderRight) return true;
  atBorder = true;
  cruise = body.speed > 10.0f;
  const float side = sideOf(body.position - track_.centre[size_t(section)]);
  Vector3 dir = body.heading;
  if (body.speed < 0) dir = -dir;
  if (side * sideOf(dir) <= 0) return true;  // already heading back in
  if (body.speed > 3.0f) host_.startSound(kVehicleBang, -1, randi(60, 90));
  const float a = alignment();
  if (!autopilot && a <= 0.26f) {
    body.speed = 0;
    body.position = lastValidPosition;
    setTranslation(body.orientation, body.position);
    if (body.body) body.body->placement = body.orientation;
    return false;
  }
  const Vector3 backward = rotateDirection(body.orientation, Vector3{0, 0, -1});
  AxisAngle aa = quaternionToAxisAngle(shortestArc(backward, track_.back[size_t(section)]));
  aa.angle += 0.002f * body.speed;
  turnMatrix(body.orientation, quaternionFromAxisAngle(aa));
  leaveTheWall(side);
  body.speed = (a - 0.25f) * body.speed * 0.5f;
  return true;
}

// The turn above works in three dimensions; on a slope or a banked bend (and for a slow
// car, which it turns by hardly more than the track's direction) its yaw can leave the car
// parallel to the wall or a hair outward. The next frame would then count a new hit and
// take the speed again, holding the car at the wall. So the car always leaves a hit
// pointing a little inward (only its yaw changes), and its heading goes with it.
void Vehicle::leaveTheWall(float side) {
  constexpr float kInward = 0.05f;  // radians: about 3 degrees back toward the road
  Vector3 travel = rotateDirection(body.orientation, Vector3{0, 0, 1});
  if (body.speed < 0) travel = -travel;
  Vector3 along = -track_.back[size_t(section)];
  travel.y = along.y = 0;
  if (lengthSquared(along) < 1e-12f || lengthSquared(travel) < 1e-12f || side == 0) return;
  normalize(along);
  normalize(travel);
  if (dot(travel, along) < 0) along = -along;
  // The horizontal normal of the centre line that points back toward it.
  Vector3 inward{along.z, 0, -along.x};
  if ((sideOf(inward) > 0) == (side > 0)) inward = -inward;
  if (dot(travel, inward) < std::sin(kInward)) {
    // Both directions are level, so the arc between them turns about the vertical only.
    const Vector3 wanted = along * std::cos(kInward) + inward * std::sin(kInward);
    turnMatrix(body.orientation, shortestArc(travel, wanted));
  }
  body.heading = rotateDirection(body.orientation, Vector3{0, 0, 1});
}

// A frame's yaw is turned through the angle table, in whole steps of 2 pi / 4096; what a
// frame falls short of a whole step is carried to the next one, so a gentle steer turns
// the car the same at 40 frames a second as at a thousand.
void Vehicle::turnBody(float dt) {
  constexpr float kStep = 2.0f * kPi / 4096.0f;
  const float rate = body.rateY;
  if (rate == 0.0f || dt <= 0.0f) {
    yawCarry_ = 0;
    body.turn(dt);
    return;
  }
  const float wanted = rate * dt + yawCarry_;
  const int steps = truncToInt(double(wanted / kStep));
  yawCarry_ = wanted - float(steps) * kStep;
  // Half a step past the whole steps, so the table's own truncation lands on them.
  body.rateY = steps == 0 ? 0.0f : (float(steps) + (steps > 0 ? 0.5f : -0.5f)) * kStep / dt;
  body.turn(dt);
  body.rateY = rate;
}

void Vehicle::shake() {
  const float m = body.speed * (0.08f / kMaxSpeed);
  shakeZ = (shakeZ + randf(-m, m)) / 2;
  shakeX = (shakeX + randf(-m, m)) / 2;
  if (model) {
    postMultiply(model->placement, rotationZ(shakeZ));
    postMultiply(model->placement, rotationX(shakeX));
  }
}

void Vehicle::turnWheels(float dt) {
  const int frame = std::min(truncToInt(double(std::fabs(body.speed) / kMaxSpeed * 3)), 2);
  if (wheelTexture_ && frame != wheelFrame_) {
    wheelTexture_->setFrame(frame);
    wheelFrame_ = frame;
  }
  float steerAngle = 0.3f * steering;
  if (body.speed < 0) steerAngle = -steerAngle;
  spinAngle += body.speed * dt * wheelFactor;
  const Matrix4 spin = rotationX(spinAngle);
  for (int i = 0; i < 3; ++i) {
    if (wheels_[i] == nullptr) continue;
    const Vector3& p = pivots_[i];
    Matrix4 m;
    setTranslation(m, p);
    if (i < 2 && steerAngle != 0) postMultiply(m, rotationY(steerAngle));
    postMultiply(m, spin);
    Matrix4 back;
    setTranslation(back, -p);
    postMultiply(m, back);
    if (body.airborne) {
      Matrix4 lower;
      setTranslation(lower, Vector3{0, -0.03f * height, 0});
      multiply(m, lower, m);
    }
    wheels_[i]->local = m;
  }
  if (wheels_[3] && wheels_[2]) wheels_[3]->local = wheels_[2]->local;
}

void Vehicle::animateSmoke(float dt) {
  for (Puff& p : puffs) {
    if (p.chip == nullptr || !p.chip->visible) continue;
    p.age += dt;
    if (p.age >= smokeLifetime) {
      p.chip->visible = 0;
      continue;
    }
    Vector3 pos = getTranslation(p.chip->placement);
    addScaled(pos, p.direction, p.speed * dt);
    p.fallSpeed += 9.8f * dt;
    pos.y -= p.fallSpeed * dt;
    setTranslation(p.chip->placement, pos);
    const int f = std::min(truncToInt(double(p.age / smokeLifetime * 16)), 15);
    const int32_t du = (f % 4) * 16384, dv = (f / 4) * 16384;
    if (!p.chip->meshes.empty()) {
      Mesh& mesh = *p.chip->meshes[0];
      for (size_t v = 0; v < mesh.vertices.size() && v < 4; ++v) {
        mesh.vertices[v].u = p.baseU[v] + du;
        mesh.vertices[v].v = p.baseV[v] + dv;
      }
    }
  }
  const bool visible = model != nullptr && model->visible;
  if (!visible || body.airborne) return;
  if (randf(0.2f, 0.8f) * kMaxSpeed < body.speed) {
    smokeTimer += dt;
    if (smokeTimer > smokeInterval) {
      smokeTimer = 0;
      for (Puff& p : puffs) {
        if (p.chip == nullptr || p.chip->visible) continue;
        Matrix4 placement = model->placement;
        setTranslation(placement, transformPoint(model->placement, Vector3{0, -0.2f * height, -0.5f * length}));
        p.chip->placement = placement;
        p.direction = rotateDirection(model->placement, Vector3{0, 0, 1});
        p.speed = 0.5f * body.speed;
        p.age = 0;
        p.fallSpeed = 0;
        p.chip->visible = 1;
        break;
      }
    }
  }
}

void Vehicle::update(float dt) {
  if (track_.n <= 0) return;
  replayPlayback = host_.replayPlaying();
  trackSections();
  if (!replayPlayback) {
    passCheckpoints();
    body.step(dt);
  }
  bool hit = false;
  Vector3 groundPoint, groundNormal;
  probeGround(hit, groundPoint, groundNormal);

  if (replayPlayback) {
    if ((model == nullptr || model->visible) && hit) alignShadow(groundPoint, groundNormal);
    if (model) model->placement = body.orientation;
  } else {
    if (autopilot && host_.raceRunning() && !body.airborne) runAutopilot(dt);
    if (hit) groundContact(dt, groundPoint, groundNormal);
    if (!keepInsideBorders()) {
      // Stopped head-on at the wall: the player's steering still turns the standing car,
      // so it can be steered away instead of bumping into the same spot for good.
      if (!autopilot) {
        body.rateY = steering;
        turnBody(dt);
      }
      return;
    }
    if (!autopilot) wrongWay = alignment() < 0;
    lastValidPosition = body.position;
    const float k = (offCentre ? 0.4f : 0.0f) + ((body.sliding && body.slideAlignment < 0.985f) ? 0.5f : 0.2f);
    body.speed *= 1.0f - k * dt;
    if (body.airborne) body.rateY = 0;
    turnBody(dt);
  }
  if (offCentre) shake();
  if (model == nullptr || model->visible) turnWheels(dt);
  animateSmoke(dt);
}
