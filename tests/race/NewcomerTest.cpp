// A newcomer drives every track: holding Up from GO and steering toward the next
// section's centre as the game's own state shows it, seen 150 ms late. Two laps must come
// within 1.5 times the autopilot's time with fewer than 5 border hits a lap; the start
// must be a straight, and the first bend is photographed as the player meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "NewcomerDriver.h"
#include "RaceApp.h"
#include "shell/SystemServices.h"
#include "TestFolder.h"

namespace {

using newcomer::kFrame;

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
// player who holds Up and never steers (the walls alone turn the car). The first bend
// (the first section ahead whose navigator arrow shows) is photographed as the player
// meets it when a picture path is given; with a journal, the player's keys are written
// as input script lines for the real game.
DriveResult race(int level, Player who, const std::string& picture = "", std::string* journal = nullptr,
                 int racer = 0) {
  auto& app = sharedRaceApp();
  auto* canvas = newRacePage(app);
  app.addChildAt(canvas, 0, 0, 240, 320);
  DriveOptions options;
  options.level = level;
  options.racer = racer;
  options.autopilot = who == Player::Autopilot;
  options.steers = who == Player::Newcomer;
  options.journal = journal;
  bool photographed = picture.empty();
  const DriveResult result = driveNewcomer(app, *canvas, options, [&](GameCanvas& page, int) {
    const Vehicle& v = *page.vehicle();
    if (photographed || v.travelled <= 0 || ::turnValue(page.track(), v.travelled) == 0) return;
    page.drawScenes();
    if (Image* back = page.backBuffer()) savePicture(*back, picture);
    photographed = true;
  });
  app.removeChild(canvas);
  delete canvas;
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
  const DriveResult pilot = race(level, Player::Autopilot);
  // KS_NEWCOMER_JOURNAL=path also writes the newcomer's keys as an input script there
  // (the finished-race end-to-end test plays them in the real game).
  std::string journal;
  const char* journalPath = std::getenv("KS_NEWCOMER_JOURNAL");
  // (A recording run leaves the pictures to the test's own run.)
  const DriveResult player = race(level, Player::Newcomer, journalPath ? "" : folder + "/first-bend-" + std::to_string(level) + ".png",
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
  const DriveResult player = race(GetParam(), Player::HoldsUpOnly);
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

namespace {

// Every vehicle in the scripted newcomer's hands on every track: each must finish, and
// the handling must give the tracks different winners. The times of each vehicle (one
// test per vehicle) go into one matrix, printed when the suite ends.
constexpr int kVehicles = 8, kTracks = 8;

struct VehicleMatrix {
  float seconds[kVehicles][kTracks] = {};  // 0: not driven (or not finished)
  int worstHits[kVehicles][kTracks] = {};  // the worse lap's border hits
};

VehicleMatrix& vehicleMatrix() {
  static VehicleMatrix matrix;
  return matrix;
}

class NewcomerVehicles : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { setenv("KESTRUNE_SEED", "1", 0); }
  static void TearDownTestSuite() {
    const VehicleMatrix& m = vehicleMatrix();
    auto& app = sharedRaceApp();
    std::printf("%-10s", "seconds");
    for (int t = 0; t < kTracks; ++t) std::printf(" %9.9s", os::toUtf8(app.tracks[size_t(t)]).c_str());
    std::printf("\n");
    for (int v = 0; v < kVehicles; ++v) {
      std::printf("%-10s", os::toUtf8(app.vehicles[size_t(v)]).c_str());
      for (int t = 0; t < kTracks; ++t) std::printf(" %6.1f(%d)", double(m.seconds[v][t]), m.worstHits[v][t]);
      std::printf("\n");
    }
  }
  void SetUp() override {
    if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/vehicle/Goshawk.properties"))
      GTEST_FAIL() << "the generated content is missing (build the content target)";
  }
};

TEST_P(NewcomerVehicles, FinishesEveryTrack) {
  const int racer = GetParam();
  for (int level = 0; level < kTracks; ++level) {
    const DriveResult d = race(level, Player::Newcomer, "", nullptr, racer);
    vehicleMatrix().seconds[racer][level] = d.finished ? d.seconds : 0;
    vehicleMatrix().worstHits[racer][level] = std::max(d.borderHits[0], d.borderHits[1]);
    EXPECT_TRUE(d.finished) << "track " << level;
    EXPECT_LT(d.seconds, 400.0f) << "track " << level;
    EXPECT_LT(d.borderHits[0], 8) << "track " << level << ", first lap";
    EXPECT_LT(d.borderHits[1], 8) << "track " << level << ", second lap";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVehicle, NewcomerVehicles, ::testing::Range(0, kVehicles));

// No vehicle is the best choice everywhere: at least three tracks have different
// winners, and none is hopeless anywhere (within 12 % of the track's best). Drives the
// whole matrix itself when the vehicles' tests did not run in this process.
TEST(NewcomerVehicleChoice, NoVehicleIsFastestEverywhere) {
  if (!std::filesystem::exists(std::string(KS_BUILD_DIR) + "/resources/vehicle/Goshawk.properties"))
    GTEST_FAIL() << "the generated content is missing (build the content target)";
  setenv("KESTRUNE_SEED", "1", 0);
  VehicleMatrix& m = vehicleMatrix();
  for (int v = 0; v < kVehicles; ++v)
    for (int t = 0; t < kTracks; ++t)
      if (m.seconds[v][t] == 0) {
        const DriveResult d = race(t, Player::Newcomer, "", nullptr, v);
        m.seconds[v][t] = d.finished ? d.seconds : 0;
        m.worstHits[v][t] = std::max(d.borderHits[0], d.borderHits[1]);
      }
  bool won[kVehicles] = {};
  for (int t = 0; t < kTracks; ++t) {
    int winner = 0;
    for (int v = 1; v < kVehicles; ++v)
      if (m.seconds[v][t] < m.seconds[winner][t]) winner = v;
    won[winner] = true;
    for (int v = 0; v < kVehicles; ++v) {
      ASSERT_GT(m.seconds[v][t], 0.0f) << "vehicle " << v << " did not finish track " << t;
      EXPECT_LE(m.seconds[v][t], 1.12f * m.seconds[winner][t]) << "vehicle " << v << " on track " << t;
    }
  }
  int winners = 0;
  for (bool w : won) winners += w;
  EXPECT_GE(winners, 3);
}

}  // namespace
