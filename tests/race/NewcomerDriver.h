// A newcomer at the wheel of a real race page: holds Up from GO and steers toward a point
// three sections down the road (the centre line or the middle of a shoulder's quad) as
// the game's own state shows it, seen 150 ms late, until the finish or a time limit. It
// can also cycle the camera views with C, write its keys as an input script for the real
// game, and hands every frame to an observer. No frame is drawn here; the observer may.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "GameTestApp.h"
#include "platform/Random.h"
#include "platform/Types.h"
#include "race/GameCanvas.h"
#include "race/RaceTrack.h"
#include "race/Vehicle.h"

namespace newcomer {

constexpr float kFrame = 0.025f;    // the race page's 40 frames a second
constexpr int kReactionFrames = 6;  // 150 ms
constexpr float kDeadBand = 0.04f;  // radians the player lets pass without steering
// Sections ahead the player aims at. The next section's centre is 7 units away, what the
// car covers in the 150 ms reaction at full speed: aimed at, it is already behind the car
// when the reaction lands and the steering swings from side to side. Three sections (about
// half a second of driving) is where a driver looks down the road.
constexpr int kLookAhead = 3;
constexpr int kViewCycleFrames = 120;  // C every 3 s

}  // namespace newcomer

// Where on the road the driver aims: the centre line, or the middle of the outermost quad
// inside the driving band on the left (vertices 6-7) or the right (vertices 3-4).
enum class Lane { Centre, LeftShoulder, RightShoulder };

struct DriveOptions {
  int level = 0, racer = 0;
  Lane lane = Lane::Centre;
  bool autopilot = false;         // the exercise race: the game drives, no key is pressed
  bool steers = true;             // false: holds Up and never steers (the walls turn the car)
  bool cycleViews = false;        // C every 3 s while the race runs
  std::string* journal = nullptr; // the keys as input script lines for the real game
  float limitSeconds = 400;       // frames of the race page, before and after GO
};

struct DriveResult {
  bool finished = false;
  float seconds = 0;           // the race time the game shows
  float frameSeconds = 0;      // the running frames counted here, at 40 a second
  int borderHits[2] = {0, 0};  // first lap, later laps
  float straightUnits = 0;     // driven from GO before the car first left the centre strip
};

// Called after every frame's update and afterDraw with the frame's number (0 = the first
// frame after start, fly-in included).
using FrameObserver = std::function<void(GameCanvas&, int frame)>;

namespace newcomer {

struct Seen {
  Vector3 position, forward;
  int section = 0;
  float steering = 0;  // how far the front wheels are turned, as the player sees them
};

inline Vector3 aimPoint(const RaceTrack& track, int section, Lane lane) {
  if (lane == Lane::Centre || track.trackMesh == nullptr) return track.sectionCentre(section);
  const int s = wrap(section, 0, track.n);
  const int k = lane == Lane::LeftShoulder ? 6 : 3;
  const auto& v = track.trackMesh->vertices;
  return (vertexPosition(v[size_t(11 * s + k)]) + vertexPosition(v[size_t(11 * s + k + 1)])) * 0.5f;
}

// The player's decision from what they saw: -1 left, 0 none, 1 right. They aim a little
// down the road and turn the wheel further the further the car points off, holding the
// key while the wheels are short of that and letting go once they are there.
inline int steerToward(const RaceTrack& track, const Seen& seen, Lane lane) {
  Vector3 to = aimPoint(track, seen.section + kLookAhead, lane) - seen.position;
  Vector3 f = seen.forward;
  to.y = f.y = 0;
  if (lengthSquared(to) < 1e-6f || lengthSquared(f) < 1e-6f) return 0;
  normalize(to);
  normalize(f);
  // Positive: the target lies to the right, where the right key turns the car.
  const float side = f.z * to.x - f.x * to.z;
  const float angle = std::atan2(side, dot(f, to));
  const float wanted = std::fabs(angle) < kDeadBand ? 0.0f : std::clamp(3.0f * angle, -1.15f, 1.15f);
  if (wanted - seen.steering > 0.1f) return 1;
  if (wanted - seen.steering < -0.1f) return -1;
  return 0;
}

}  // namespace newcomer

// Starts the race page (already a child of the application's window) on the options'
// level and vehicle with the generator seeded as a fresh process has it, and drives it.
// The keys still held are released at the end; the page stays for the caller to remove.
inline DriveResult driveNewcomer(GameTestApp& app, GameCanvas& canvas, const DriveOptions& options,
                                 const FrameObserver& observe = {}) {
  using namespace newcomer;
  app.setExercise(options.autopilot);
  os::seedRandom(1);  // the game's own generator as a fresh process has it
  canvas.start(options.racer, options.level);
  DriveResult result;
  std::deque<Seen> seen;
  int held = 0;  // the steering key held: -1 left, 1 right
  bool leftStrip = false, outside = false;
  Vector3 goPosition;
  int runningFrames = 0;
  std::string* journal = options.journal;
  // With a journal, every key is also written for the real game: "after race go", then
  // each change in the game's milliseconds from GO (a running frame r starts 25 r ms after
  // it; the line lands half a frame before).
  auto key = [&](uint32_t message, uint32_t vk) {
    canvas.onKey(message, vk);
    if (!journal) return;
    if (journal->empty()) *journal = "0 after race go\n";
    const int ms = runningFrames == 0 ? 0 : 25 * runningFrames - 12;
    *journal += std::to_string(ms) + " key " + (vk == os::VK_UP ? "UP" : vk == os::VK_LEFT ? "LEFT" : vk == os::VK_RIGHT ? "RIGHT" : "C") +
                (message == os::WM_KEYDOWN ? " down\n" : " up\n");
  };
  const int frameLimit = int(std::lround(options.limitSeconds / kFrame));
  // The loop stops at the vehicle's finish: the finish box and the replay question are
  // answered at once by headless boxes, and a replay rewinds the race clock.
  for (int frame = 0; frame < frameLimit && !canvas.vehicle()->finished; ++frame) {
    if (frame % 40 == 0) canvas.onTick(1.0f);
    Vehicle& v = *canvas.vehicle();
    if (canvas.raceRunning() && !options.autopilot) {
      if (seen.empty()) {
        key(os::WM_KEYDOWN, os::VK_UP);
        goPosition = v.body.position;
      }
      seen.push_back({v.body.position, rotateDirection(v.body.orientation, Vector3{0, 0, 1}), v.section, v.steering});
      if (seen.size() > size_t(kReactionFrames)) seen.pop_front();
      const int want = options.steers && seen.size() == size_t(kReactionFrames) ? steerToward(canvas.track(), seen.front(), options.lane) : 0;
      if (want != held) {
        if (held) key(os::WM_KEYUP, held < 0 ? os::VK_LEFT : os::VK_RIGHT);
        if (want) key(os::WM_KEYDOWN, want < 0 ? os::VK_LEFT : os::VK_RIGHT);
        held = want;
      }
    }
    if (options.cycleViews && canvas.raceRunning() && runningFrames > 0 && runningFrames % kViewCycleFrames == 0) {
      key(os::WM_KEYDOWN, 'C');
      key(os::WM_KEYUP, 'C');
    }
    if (canvas.raceRunning()) ++runningFrames;
    canvas.update(kFrame);
    canvas.afterDraw(kFrame);
    const RaceTrack& track = canvas.track();
    const bool out = !(track.borderLeft < v.lateralQuad && v.lateralQuad < track.borderRight);
    if (canvas.raceRunning() && out && !outside) ++result.borderHits[v.lapsRemaining >= 2 ? 0 : 1];
    outside = out;
    if (canvas.raceRunning() && !leftStrip && v.lateralQuad != 0 && !seen.empty()) {
      leftStrip = true;
      Vector3 d = v.body.position - goPosition;
      d.y = 0;
      result.straightUnits = length(d);
    }
    if (observe) observe(canvas, frame);
  }
  result.finished = canvas.vehicle()->finished;
  result.seconds = canvas.raceTime();
  result.frameSeconds = float(runningFrames) * kFrame;
  if (held) key(os::WM_KEYUP, held < 0 ? os::VK_LEFT : os::VK_RIGHT);
  key(os::WM_KEYUP, os::VK_UP);
  app.setExercise(false);
  return result;
}
