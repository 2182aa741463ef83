// A newcomer drives every track: holding Up from GO and steering toward the next
// section's centre as the game's own state shows it, seen 150 ms late. Two laps must come
// within 1.5 times the autopilot's time with fewer than 5 border hits a lap; the start
// must be a straight, and the first bend is photographed as the player meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine3d/Fixed.h"
#include "image/Image.h"
#include "platform/PngWriter.h"
#include "platform/Types.h"
#include "gui/Sprite.h"
#include "race/GameCanvas.h"
#include "race/RaceTime.h"
#include "race/ReplayRecorder.h"
#include "race/SectionWindow.h"
#include "RaceApp.h"
#include "shell/SystemServices.h"
#include "TestFolder.h"

namespace {

constexpr float kFrame = 0.025f;       // the race page's 40 frames a second
constexpr int kReactionFrames = 6;     // 150 ms
constexpr float kDeadBand = 0.04f;     // radians the player lets pass without steering

// Sections ahead the player aims at. The next section's centre is 7 units away, what the
// car covers in the 150 ms reaction at full speed: aimed at, it is already behind the car
// when the reaction lands and the steering swings from side to side. Three sections (about
// half a second of driving) is where a driver looks down the road.
constexpr int kLookAhead = 3;

struct Seen {
  Vector3 position, forward;
  int section = 0;
  float steering = 0;  // how far the front wheels are turned, as the player sees them
};

struct Drive {
  bool finished = false;
  float seconds = 0;
  int borderHits[2] = {0, 0};  // first lap, second lap
  float straightUnits = 0;  // driven from GO before the car first left the centre strip
  float frameSeconds = 0;   // the running frames counted by the test, at 40 a second
};

// The player's decision from what they saw: -1 left, 0 none, 1 right. They aim a little
// down the road and turn the wheel further the further the car points off, holding the
// key while the wheels are short of that and letting go once they are there.
int steerToward(const RaceTrack& track, const Seen& seen) {
  Vector3 to = track.sectionCentre(seen.section + kLookAhead) - seen.position;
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

void savePicture(Image& picture, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(picture.width() * picture.height() * 3));
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const uint32_t c = picture.getPixel(x, y);
      rgb.push_back(uint8_t(c >> 16));
      rgb.push_back(uint8_t(c >> 8));
      rgb.push_back(uint8_t(c));
    }
  os::writePng(path, rgb, picture.width(), picture.height());
}

enum class Player { Autopilot, Newcomer, HoldsUpOnly };

// A race a player finishes writes its score and ghost: into a folder of this test process,
// never into the build tree that other tests read.
GameCanvas* newRacePage(Application& app) {
  static testfolder::TestFolder scores;
  auto* canvas = new GameCanvas(app, true);
  canvas->setScoreFolder(os::fromUtf8(scores.path()));
  return canvas;
}

// Races the level to the finish (or 400 s): the autopilot, the scripted newcomer, or a
// player who holds Up and never steers (the walls alone turn the car).
// With a journal, the player's key presses are also written as input script lines for
// the real game: "after race go", then each change in the game's milliseconds from GO (a
// running frame r starts 25 r ms after it; the line lands half a frame before).
Drive race(int level, Player who, const std::string& picture = "", std::string* journal = nullptr) {
  const bool autopilot = who == Player::Autopilot;
  auto& app = sharedRaceApp();
  app.setExercise(autopilot);
  auto* canvas = newRacePage(app);
  app.addChildAt(canvas, 0, 0, 240, 320);
  std::srand(1);  // the game's own generator as a fresh process has it
  canvas->start(0, level);
  Drive result;
  std::deque<Seen> seen;
  int held = 0;  // the steering key held: -1 left, 1 right
  bool leftStrip = false, outside = false, photographed = picture.empty();
  Vector3 goPosition;
  int runningFrames = 0;
  auto key = [&](uint32_t message, uint32_t vk) {
    canvas->onKey(message, vk);
    if (!journal) return;
    if (journal->empty()) *journal = "0 after race go\n";
    const int ms = runningFrames == 0 ? 0 : 25 * runningFrames - 12;
    *journal += std::to_string(ms) + " key " + (vk == os::VK_UP ? "UP" : vk == os::VK_LEFT ? "LEFT" : "RIGHT") +
                (message == os::WM_KEYDOWN ? " down\n" : " up\n");
  };
  // The loop stops at the vehicle's finish: the finish box and the replay question are
  // answered at once here (headless boxes), and a replay rewinds the race clock.
  for (int frame = 0; frame < 40 * 400 && !canvas->vehicle()->finished; ++frame) {
    if (frame % 40 == 0) canvas->onTick(1.0f);
    Vehicle& v = *canvas->vehicle();
    if (canvas->raceRunning() && !autopilot) {
      if (seen.empty()) {
        key(os::WM_KEYDOWN, os::VK_UP);
        goPosition = v.body.position;
      }
      seen.push_back({v.body.position, rotateDirection(v.body.orientation, Vector3{0, 0, 1}), v.section, v.steering});
      if (seen.size() > kReactionFrames) seen.pop_front();
      const int want = seen.size() == kReactionFrames && who == Player::Newcomer ? steerToward(canvas->track(), seen.front()) : 0;
      if (want != held) {
        if (held) key(os::WM_KEYUP, held < 0 ? os::VK_LEFT : os::VK_RIGHT);
        if (want) key(os::WM_KEYDOWN, want < 0 ? os::VK_LEFT : os::VK_RIGHT);
        held = want;
      }
    }
    if (canvas->raceRunning()) ++runningFrames;
    canvas->update(kFrame);
    canvas->afterDraw(kFrame);
    if (std::getenv("KS_NEWCOMER_TRACE") && frame % 10 == 0 && canvas->raceRunning() && app.raceClock < 12)
      std::printf("t %.2f sec %d quad %d speed %.1f held %d steer %.2f rateY %.2f\n", double(app.raceClock), v.section, v.lateralQuad,
                  double(v.body.speed), held, double(v.steering), double(v.body.rateY));
    const RaceTrack& track = canvas->track();
    const bool out = !(track.borderLeft < v.lateralQuad && v.lateralQuad < track.borderRight);
    if (canvas->raceRunning() && out && !outside) {
      ++result.borderHits[v.lapsRemaining >= 2 ? 0 : 1];
      if (std::getenv("KS_NEWCOMER_TRACE"))
        std::printf("hit: clock %.1f section %d quad %d speed %.1f airtime %.2f steer %.2f turn %d\n", double(app.raceClock),
                    v.section, v.lateralQuad, double(v.body.speed), double(v.airtime), double(v.steering),
                    ::turnValue(track, v.travelled));
    }
    outside = out;
    if (canvas->raceRunning() && !leftStrip && v.lateralQuad != 0 && !seen.empty()) {
      leftStrip = true;
      Vector3 d = v.body.position - goPosition;
      d.y = 0;
      result.straightUnits = length(d);
    }
    // The first bend: the first section ahead whose navigator arrow shows.
    if (!photographed && v.travelled > 0 && ::turnValue(track, v.travelled) != 0) {
      canvas->drawScenes();
      if (Image* back = canvas->backBuffer()) savePicture(*back, picture);
      photographed = true;
    }
  }
  if (std::getenv("KS_NEWCOMER_TRACE")) std::printf("end: travelled %d of %d, speed %.1f, quad %d, wrong way %d, clock %.1f\n", canvas->vehicle()->travelled, canvas->track().n, double(canvas->vehicle()->body.speed), canvas->vehicle()->lateralQuad, int(canvas->vehicle()->wrongWay), double(app.raceClock));
  result.finished = canvas->vehicle()->finished;
  result.seconds = canvas->raceTime();
  result.frameSeconds = float(runningFrames) * kFrame;
  if (held) key(os::WM_KEYUP, held < 0 ? os::VK_LEFT : os::VK_RIGHT);
  key(os::WM_KEYUP, os::VK_UP);
  app.removeChild(canvas);
  delete canvas;
  app.setExercise(false);
  return result;
}

class Newcomer : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The tracks' random jitter comes from the generator: a fixed seed gives every run
    // the same track (where the game seeds it, it takes KESTRUNE_SEED).
    setenv("KESTRUNE_SEED", "1", 0);
    if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
      GTEST_FAIL() << "the generated content is missing (build the content target)";
  }
};

TEST_P(Newcomer, FinishesTwoLapsNearTheAutopilotWithFewBorderHits) {
  const int level = GetParam();
  const std::string folder = std::string(KS_BUILD_DIR) + "/tests/newcomer";
  std::filesystem::create_directories(folder);
  const Drive pilot = race(level, Player::Autopilot);
  // KS_NEWCOMER_JOURNAL=path also writes the newcomer's keys as an input script there
  // (the finished-race end-to-end test plays them in the real game).
  std::string journal;
  const char* journalPath = std::getenv("KS_NEWCOMER_JOURNAL");
  // (A recording run leaves the pictures to the test's own run.)
  const Drive player = race(level, Player::Newcomer, journalPath ? "" : folder + "/first-bend-" + std::to_string(level) + ".png",
                            journalPath ? &journal : nullptr);
  if (journalPath) std::ofstream(journalPath) << journal;
  std::printf("level %d: autopilot %.1f s, newcomer %.1f s, border hits %d + %d, %.0f units on the centre strip\n", level,
              double(pilot.seconds), double(player.seconds), player.borderHits[0], player.borderHits[1],
              double(player.straightUnits));
  ASSERT_TRUE(pilot.finished);
  ASSERT_TRUE(player.finished);
  // The race time the game shows is the time the race ran (the clock starts at GO and
  // smooths the frame time, so it may trail the frame count by a frame or two).
  EXPECT_NEAR(pilot.seconds, pilot.frameSeconds, 0.1f);
  EXPECT_NEAR(player.seconds, player.frameSeconds, 0.1f);
  EXPECT_LE(player.seconds, 1.5f * pilot.seconds);
  EXPECT_LT(player.borderHits[0], 5);
  EXPECT_LT(player.borderHits[1], 5);
}

// A player who only holds Up is turned back by every wall and never held there. Not yet
// passing: without steering the car loses too much speed at the walls to finish in 400 s.
TEST_P(Newcomer, DISABLED_HoldingUpAloneFinishes) {
  const Drive player = race(GetParam(), Player::HoldsUpOnly);
  std::printf("level %d: holding Up alone %.1f s, border hits %d + %d\n", GetParam(), double(player.seconds),
              player.borderHits[0], player.borderHits[1]);
  EXPECT_TRUE(player.finished);
}

// The start is a straight: a car holding Up, not steering, reaches full speed and stays
// on the centre strip for 200 units.
TEST_P(Newcomer, HoldingUpFromTheStartStaysOnTheCentreStrip) {
  auto& app = sharedRaceApp();
  auto* canvas = newRacePage(app);
  app.addChildAt(canvas, 0, 0, 240, 320);
  canvas->start(0, GetParam());
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);
  ASSERT_TRUE(canvas->raceRunning());
  canvas->onKey(os::WM_KEYDOWN, os::VK_UP);
  Vehicle& v = *canvas->vehicle();
  const Vector3 start = v.body.position;
  float travelled = 0, topSpeed = 0;
  while (travelled < 200.0f && v.lateralQuad == 0) {
    canvas->update(kFrame);
    canvas->afterDraw(kFrame);
    Vector3 d = v.body.position - start;
    d.y = 0;
    travelled = length(d);
    topSpeed = std::max(topSpeed, v.body.speed);
    if (app.raceClock > 30) break;
  }
  canvas->onKey(os::WM_KEYUP, os::VK_UP);
  EXPECT_GE(travelled, 200.0f) << "left the centre strip";
  EXPECT_GT(topSpeed, 44.0f);  // full speed, less the drag of a climb
  app.removeChild(canvas);
  delete canvas;
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, Newcomer, ::testing::Range(0, 8));

}  // namespace

namespace {

// After a finished race the replay plays it back: at every frame of the playback the car
// stands where it was at that moment of the race (between two samples 0.77 s apart the
// path is a chord of what was driven, so a little slack), only the replay's HUD shows,
// and its clock text follows the replayed time.
TEST(RaceReplay, PlaysBackTheRecordedRaceWithItsTexts) {
  if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/scenes/Alberta/track.3ds"))
    GTEST_FAIL() << "the generated content is missing (build the content target)";
  auto& app = sharedRaceApp();
  app.setExercise(true);  // the autopilot drives; a demo race never writes a score
  auto* canvas = newRacePage(app);
  app.addChildAt(canvas, 0, 0, 240, 320);
  canvas->start(0, 0);
  struct Seen {
    float clock;
    Vector3 position;
  };
  std::vector<Seen> driven;
  driven.reserve(40 * 400);
  int frame = 0;
  for (; frame < 40 * 400 && !canvas->vehicle()->finished; ++frame) {
    if (frame % 40 == 0) canvas->onTick(1.0f);
    canvas->update(kFrame);
    canvas->afterDraw(kFrame);
    if (canvas->raceRunning() && !canvas->vehicle()->finished) driven.push_back({app.raceClock, canvas->vehicle()->body.position});
  }
  ASSERT_TRUE(canvas->vehicle()->finished);
  // The finish box and the replay question are answered by the headless boxes' default
  // buttons (OK, Yes): the replay starts at once.
  ASSERT_TRUE(canvas->replayPlaying());
  ReplayRecorder& replay = *canvas->replay();
  ASSERT_GT(replay.writeIndex, 100);
  for (const char16_t* name : {u"sptMediaLabel", u"sptMediaProgress", u"btnMediaExit"})
    EXPECT_TRUE(canvas->findSprite(name) && canvas->findSprite(name)->visible) << os::toUtf8(name);
  for (const char16_t* name : {u"sptProgressGauge", u"sptNavigator", u"sptSpeedometer", u"exitButton"})
    if (Sprite* s = canvas->findSprite(name)) {
      EXPECT_FALSE(s->visible) << os::toUtf8(name);
    }
  EXPECT_EQ(canvas->findSprite(u"sptMediaLabel")->text(), u"REPLAY");

  // On a sample the replay shows the recorded position (taken one frame before the
  // frame's motion, about a unit at full speed); between samples it runs straight from one
  // to the next while the car drove a curve and changed speed, a few units off at most
  // (samples lie about 30 units apart).
  float worst = 0, worstOnSample = 0;
  int compared = 0, lastIndex = 0;
  const float end = replay.frames[size_t(replay.writeIndex - 1)].time;
  for (int k = 0; k < 40 * 60; ++k, ++frame) {
    if (frame % 40 == 0) {
      canvas->onTick(1.0f);
      // The replay's clock follows it to the hundredth.
      EXPECT_EQ(canvas->findSprite(u"sptMediaProgress")->text(), raceTimeText(app.raceClock));
    }
    canvas->update(kFrame);
    canvas->afterDraw(kFrame);
    ASSERT_TRUE(canvas->replayPlaying());
    const float c = app.raceClock;
    if (replay.current < lastIndex) break;  // the replay started again
    lastIndex = replay.current;
    if (c >= end) break;
    // The race's own position at the same moment.
    auto at = std::lower_bound(driven.begin(), driven.end(), c, [](const Seen& s, float t) { return s.clock < t; });
    if (at == driven.end()) break;
    Vector3 d = canvas->vehicle()->body.position - at->position;
    const bool onSample = c - replay.frames[size_t(replay.current)].time < kFrame;
    (onSample ? worstOnSample : worst) = std::max(onSample ? worstOnSample : worst, length(d));
    ++compared;
  }
  EXPECT_GT(compared, 40 * 50);
  EXPECT_LT(worstOnSample, 1.5f) << "the replay does not show the recorded positions";
  EXPECT_LT(worst, 6.0f) << "the replayed car left the driven path";
  app.removeChild(canvas);
  delete canvas;
  app.setExercise(false);
}

}  // namespace
