// Replay ring: record at a fixed interval of race time, rotate once when playback
// starts on a wrapped ring, interpolate between frames while playing, loop at the end.
#include "race/ReplayRecorder.h"

#include <algorithm>
#include <cmath>

#include "engine3d/Engine3D.h"
#include "race/Vehicle.h"

ReplayRecorder::ReplayRecorder(ReplayHost& host, float intervalSeconds, float capacitySeconds)
    : interval(intervalSeconds), capacityTime(capacitySeconds), host_(host) {
  // 600 s at 0.77 s gives 779 frames. At least two are kept so playback can interpolate.
  capacity = std::max(2, truncToInt(double(capacitySeconds / intervalSeconds)));
  frames.resize(size_t(capacity));
}

void ReplayRecorder::recordTick(float c) {
  // lastRecordTime starts at 0, so the first frame is taken once the clock reaches one interval.
  if (c - lastRecordTime < interval) return;
  store(c, false);
}

void ReplayRecorder::recordNow(float c, bool cut) { store(c, cut); }

void ReplayRecorder::store(float c, bool cut) {
  // The index wraps just before a write, so after the last slot writeIndex equals capacity until
  // the next frame. wrapped marks that the oldest frames are being overwritten.
  if (writeIndex >= capacity) {
    wrapped = true;
    writeIndex = 0;
  }
  record(c);
  frames[size_t(writeIndex)].cut = cut;
  lastRecordTime = c;
  ++writeIndex;
}

void ReplayRecorder::record(float c) {
  Vehicle* v = host_.replayVehicle();
  if (v == nullptr) return;
  Frame& f = frames[size_t(writeIndex)];
  f.time = c;
  f.position = v->body.position;
  f.orientation = axisAngleFromMatrix(v->body.orientation, false);
  f.speed = v->body.speed;
  f.steer = v->steering;
  f.section = v->section;
  f.travelled = v->travelled;
  f.cut = false;
}

float ReplayRecorder::duration() const {
  // Before the ring wraps, the length is estimated from the frame count: writeIndex 100 gives 101
  // × 600 / 779 ≈ 77.8 s.
  return wrapped ? capacityTime : float(writeIndex + 1) * capacityTime / float(capacity);
}

void ReplayRecorder::startPlayback(float& raceClock) {
  if (wrapped) {
    // Brings the oldest frame, the one at writeIndex, to the front so playback runs in time order.
    // The ring then counts as full and unwrapped, so the rotation happens once.
    std::rotate(frames.begin(), frames.begin() + writeIndex, frames.end());
    writeIndex = capacity;
    wrapped = false;
  }
  playing = true;
  raceClock = frames[0].time;
  current = 0;
  beginPlayback();
}

void ReplayRecorder::beginPlayback() {
  if (Vehicle* v = host_.replayVehicle()) {
    v->resetSmoke();
    // The vehicle takes the first frame's section and travelled count, so the window restarts
    // there.
    v->section = frames[0].section;
    v->travelled = frames[0].travelled;
  }
  host_.restartPlayback(frames[0].time);
}

void ReplayRecorder::playbackStep(float& c) {
  // Fewer than two frames cannot be interpolated: hold the first.
  if (writeIndex < 2) {
    apply(0, 0);
    return;
  }
  int i = current;
  // The race jumped here (the clock by the rescue's penalty): so does the replay.
  if (frames[size_t(i + 1)].cut && c >= frames[size_t(i)].time) c = frames[size_t(i + 1)].time;
  float span = frames[size_t(i + 1)].time - frames[size_t(i)].time;
  // A zero or negative span counts as already crossed, so the step moves on.
  float f = span > 0 ? (c - frames[size_t(i)].time) / span : 1.0f;
  if (f < 1.0f) {
    apply(i, f);
    return;
  }
  ++i;
  // Another frame follows i. The leftover fraction, capped at 1, carries into the next span: f 1.3
  // applies frame i at 0.3.
  if (i < writeIndex - 1) {
    current = i;
    // Not a part of the way toward a cut: it is crossed at once.
    if (frames[size_t(i + 1)].cut) playbackStep(c);
    else apply(i, f - 1.0f > 1.0f ? 1.0f : f - 1.0f);
    return;
  }
  // Past the last frame the replay loops back to the first.
  c = frames[0].time;
  current = 0;
  beginPlayback();
}

void ReplayRecorder::apply(int i, float f) {
  Vehicle* v = host_.replayVehicle();
  if (v == nullptr) return;
  const Frame& A = frames[size_t(i)];
  // The second frame's index is clamped to the last slot.
  const Frame& B = frames[size_t(std::min(i + 1, capacity - 1))];
  v->body.position = A.position + (B.position - A.position) * f;
  AxisAngle a = A.orientation, b = B.orientation;
  // When the axes point apart, b is rewritten as the same rotation the other way round (axis
  // negated, angle 2π minus it), so the blend runs between nearby axes.
  if (a.x * b.x + a.y * b.y + a.z * b.z < 0) {
    b.x = -b.x;
    b.y = -b.y;
    b.z = -b.z;
    b.angle = 2 * kPi - b.angle;
  }
  // Unwraps the angle so the blend takes the short way: 0.2 and 6.0 become 0.2 and about −0.28.
  if (std::fabs(b.angle - a.angle) > kPi) b.angle += b.angle > a.angle ? -2 * kPi : 2 * kPi;
  AxisAngle m{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.angle + (b.angle - a.angle) * f};
  v->body.orientation = rotationFromAxisAngle(m);
  // The orientation matrix also carries the interpolated position.
  setTranslation(v->body.orientation, v->body.position);
  v->body.speed = A.speed + (B.speed - A.speed) * f;
  v->steering = A.steer + (B.steer - A.steer) * f;
}
