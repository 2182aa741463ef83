// The rescue on the race page (Alberta, the generated content): a car held against the
// border is offered the rescue after three seconds, R puts it back on the middle of the
// road at rest with three seconds on the clock and the event logged, and it drives on to
// a finish that carries the penalty; a gamepad's Y turns a car facing backwards round;
// nothing happens before GO, in a quit box, after the finish, in a replay or in the
// exercise race; a rescued best race is kept as the ghost and replayed as a jump.
// The score list and ghosts go to a folder of the test's own; the race exit is noted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "TestFolder.h"
#include "gui/Sprite.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "race/GhostRun.h"
#include "RaceApp.h"

namespace {

constexpr int kAlberta = 0;
constexpr int kCheetah = 0;
constexpr float kFrame = 0.025f;

// Prompts that are noted, never drawn; a question stays "showing" until closed.
class NotedPrompts : public RacePrompts {
 public:
  void showMessage(Canvas&, os::WStringView, os::WStringView id, PromptButtons buttons) override {
    lastId = os::WString(id);
    showing = buttons == PromptButtons::YesNo || buttons == PromptButtons::NoYes;
  }
  void closeMessage(Canvas&) override { showing = false; }
  bool isMessageShowing(const Canvas&) const override { return showing; }
  os::WString messageId(const Canvas&) const override { return lastId; }
  os::WString lastId;
  bool showing = false;
};

// The race page with the test's own race exit: the replay question and the relaunch
// never come.
class NotedRace : public GameCanvas {
 public:
  explicit NotedRace(Application& app) : NotedRace(app, new NotedPrompts) {}
  void finishRace(int) override {}
  void leaveRace() override {}
  NotedPrompts& prompts() { return *noted_; }

 private:
  NotedRace(Application& app, NotedPrompts* noted)
      : GameCanvas(app, true, std::unique_ptr<RacePrompts>(noted)), noted_(noted) {}
  NotedPrompts* noted_;  // the page owns it
};

class Rescue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.valid());
    folder = os::fromUtf8(scratch.path());
    events = scratch.path() + "events.txt";
    setenv("KESTRUNE_EVENTS", events.c_str(), 1);
    app = &sharedRaceApp();
  }
  void TearDown() override {
    endRace();
    unsetenv("KESTRUNE_EVENTS");
    app->setExercise(false);
  }

  void startRace() {
    endRace();
    canvas = new NotedRace(*app);
    canvas->setScoreFolder(folder);
    app->addChildAt(canvas, 0, 0, 240, 320);
    canvas->start(kCheetah, kAlberta);
    canvas->resume();
    ASSERT_TRUE(canvas->loaded());
    tickClock = 0;
    runningFrames = 0;
  }
  void endRace() {
    if (canvas == nullptr) return;
    app->removeChild(canvas);
    delete canvas;
    canvas = nullptr;
  }
  // One undrawn race frame of 25 ms, with the page's once-a-second tick.
  void frame() {
    if (canvas->raceRunning() && !canvas->finished()) ++runningFrames;
    canvas->update(kFrame);
    canvas->afterDraw(kFrame);
    tickClock += kFrame;
    if (tickClock >= 1.0f) {
      tickClock -= 1.0f;
      canvas->onTick(1.0f);
    }
  }
  // The fly-in's frames (the page's smoothed frame time settles on 25 ms), then the
  // countdown's ticks.
  void countdown() {
    for (int i = 0; i < 80; ++i) canvas->update(kFrame), canvas->afterDraw(kFrame);
    for (int i = 0; i < 6 && !canvas->raceRunning(); ++i) canvas->onTick(1.0f);
    ASSERT_TRUE(canvas->raceRunning());
  }
  void key(uint32_t vk, bool down) { canvas->onKey(down ? os::WM_KEYDOWN : os::WM_KEYUP, vk); }
  void press(uint32_t vk) {
    key(vk, true);
    key(vk, false);
  }
  // The autopilot drives to the finish; false when it never got there.
  bool driveToFinish() {
    canvas->vehicle()->autopilot = true;
    for (int i = 0; i < 40 * 400 && !canvas->finished(); ++i) frame();
    return canvas->finished();
  }
  // The race clock of every "race rescue" event logged so far.
  std::vector<std::string> rescueEvents() const {
    std::ifstream in(events);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("race\trescue\t", 0) == 0) found.push_back(line.substr(12));
    return found;
  }
  // The car stands on the middle of section s, facing the race direction, at rest.
  void expectPutBack(int s) {
    const Vehicle& v = *canvas->vehicle();
    const Vector3 centre = canvas->track().sectionCentre(s);
    EXPECT_EQ(v.section, s);
    EXPECT_NEAR(v.body.position.x, centre.x, 0.5f);
    EXPECT_NEAR(v.body.position.z, centre.z, 0.5f);
    const Vector3 forward = rotateDirection(v.body.orientation, Vector3{0, 0, 1});
    EXPECT_GT(dot(forward, -normalized(canvas->track().back[size_t(s)])), 0.99f);
    EXPECT_EQ(v.body.speed, 0.0f);
    EXPECT_EQ(v.lateralQuad, 0);
    EXPECT_FALSE(v.wrongWay);
  }

  testfolder::TestFolder scratch;
  os::WString folder;
  std::string events;
  RaceApp* app = nullptr;
  NotedRace* canvas = nullptr;
  float tickClock = 0;
  int runningFrames = 0;
};

// Held against the left border with Up until the border stops the car: the hint waits
// three seconds of trouble, then shows. R puts the car back, three seconds go on the
// clock, the penalty shows where the splits do, and the car drives on to a finish whose
// time is the frames driven plus the penalty.
TEST_F(Rescue, StuckAtTheBarrierHintRescueDriveOnFinish) {
  startRace();
  Sprite* hint = canvas->findSprite(u"btnRescue");
  ASSERT_NE(hint, nullptr);
  countdown();
  Vehicle& v = *canvas->vehicle();
  key(os::VK_UP, true);
  key(os::VK_LEFT, true);
  // The hint comes exactly when three seconds of trouble are full, never earlier.
  bool shown = false;
  auto watch = [&] {
    frame();
    if (hint->visible && !shown) {
      EXPECT_GE(canvas->troubleTime(), 3.0f);
      EXPECT_LT(canvas->troubleTime(), 3.0f + 2 * kFrame);
    }
    shown = hint->visible != 0;
  };
  bool stopped = false;
  for (int i = 0; i < 40 * 20 && !stopped; ++i) {
    watch();
    stopped = v.atBorder && v.body.speed == 0.0f;
  }
  ASSERT_TRUE(stopped) << "the border never stopped the car";
  key(os::VK_LEFT, false);
  // Up stays held: the car presses against the border, going nowhere.
  for (int i = 0; i < 40 * 5 && !hint->visible; ++i) {
    watch();
    EXPECT_TRUE(v.atBorder || v.offCentre);
  }
  ASSERT_TRUE(hint->visible) << "no hint after five seconds at the border";
  EXPECT_GE(canvas->troubleTime(), 3.0f);
  EXPECT_TRUE(canvas->rescueHintShown());
  EXPECT_EQ(hint->text(), u"Stuck? Press R");

  const float clock = app->raceClock;
  const int section = v.section, laps = v.lapsRemaining, next = v.nextCheckpoint, travelled = v.travelled;
  press('R');
  EXPECT_FLOAT_EQ(app->raceClock, clock + GameCanvas::kRescuePenalty);
  expectPutBack(section);
  EXPECT_EQ(v.lapsRemaining, laps);
  EXPECT_EQ(v.nextCheckpoint, next);
  EXPECT_EQ(v.travelled, travelled);
  EXPECT_FALSE(hint->visible);
  EXPECT_EQ(canvas->troubleTime(), 0.0f);
  Sprite* split = canvas->findSprite(u"txtSplit");
  ASSERT_NE(split, nullptr);
  EXPECT_TRUE(split->visible);
  EXPECT_EQ(split->text(), u"+3.00");
  char logged[32];
  std::snprintf(logged, sizeof logged, "%.3f", double(clock));
  EXPECT_EQ(rescueEvents(), std::vector<std::string>{logged});
  // A held key repeating is no second rescue.
  key('R', true);
  key('R', true);
  key('R', false);
  EXPECT_EQ(canvas->rescueCount(), 2);
  EXPECT_FLOAT_EQ(app->raceClock, clock + 2 * GameCanvas::kRescuePenalty);

  // On to the finish: the clock is the frames driven plus the two penalties.
  key(os::VK_UP, false);
  ASSERT_TRUE(driveToFinish());
  EXPECT_NEAR(canvas->raceTime(), float(runningFrames) * kFrame + 2 * GameCanvas::kRescuePenalty, 0.1f);
  EXPECT_FALSE(hint->visible);
  EXPECT_EQ(rescueEvents().size(), 2u);
}

// Turned round and driving backwards: the wrong way is trouble at any speed, and a
// gamepad's Y (APP2) turns the car to face the race direction, at rest.
TEST_F(Rescue, WrongWayGamepadYFacesTheRaceDirection) {
  startRace();
  countdown();
  Vehicle& v = *canvas->vehicle();
  key(os::VK_UP, true);
  for (int i = 0; i < 80; ++i) frame();
  turnMatrix(v.body.orientation, quaternionFromAxisAngle(AxisAngle{0, 1, 0, kPi}));
  v.body.heading = rotateDirection(v.body.orientation, Vector3{0, 0, 1});
  for (int i = 0; i < 40 * 4 && !canvas->rescueHintShown(); ++i) frame();
  EXPECT_TRUE(v.wrongWay);
  EXPECT_TRUE(canvas->rescueHintShown());
  key(os::VK_UP, false);
  const float clock = app->raceClock;
  const int section = v.section;
  press(os::VK_APP2);
  expectPutBack(section);
  EXPECT_FLOAT_EQ(app->raceClock, clock + GameCanvas::kRescuePenalty);
  EXPECT_FALSE(canvas->rescueHintShown());
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_FALSE(v.wrongWay);
  EXPECT_EQ(rescueEvents().size(), 1u);
}

// Only the player's running race has the rescue: R and a tap-free call do nothing before
// GO, under the quit question, after the finish, in the replay, or in the exercise race.
TEST_F(Rescue, NoRescueBeforeGoAfterTheFinishInTheExerciseOrAReplay) {
  struct Case {
    const char* when;
    std::function<void()> reach;
  } cases[] = {
      {"before GO", [&] { startRace(); }},
      {"under the quit question", [&] {
         countdown();
         for (int i = 0; i < 40; ++i) frame();
         canvas->askQuit();
         ASSERT_TRUE(canvas->isMessageShowing());
       }},
      {"after the finish", [&] {
         canvas->closeMessage();
         canvas->resumeRace();
         ASSERT_TRUE(driveToFinish());
       }},
      {"in the replay", [&] {
         canvas->prepareReplay();
         for (int i = 0; i < 40; ++i) frame();
         ASSERT_TRUE(canvas->replayPlaying());
       }},
      {"in the exercise race", [&] {
         app->setExercise(true);
         startRace();
         countdown();
         for (int i = 0; i < 40; ++i) frame();
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.when);
    c.reach();
    Vehicle& v = *canvas->vehicle();
    const float clock = app->raceClock;
    const Vector3 position = v.body.position;
    press('R');
    press(os::VK_APP2);
    EXPECT_FALSE(canvas->rescue());
    EXPECT_FLOAT_EQ(app->raceClock, clock);
    EXPECT_EQ(v.body.position, position);
    EXPECT_EQ(canvas->rescueCount(), 0);
    EXPECT_FALSE(canvas->rescueHintShown());
  }
  EXPECT_TRUE(rescueEvents().empty());
}

// A best race with a rescue is kept as the track's ghost: the ghost waits out the penalty
// where the car was put back, and the next race loads it. The replay jumps across the
// rescue with the clock, the car standing where it was put.
TEST_F(Rescue, ARescuedBestIsKeptAsGhostAndReplayedAsAJump) {
  startRace();
  countdown();
  Vehicle& v = *canvas->vehicle();
  key(os::VK_UP, true);
  for (int i = 0; i < 120; ++i) frame();
  key(os::VK_UP, false);
  const float clock = app->raceClock;
  ASSERT_TRUE(canvas->rescue());
  const Vector3 spot = v.body.position;
  ASSERT_TRUE(driveToFinish());
  const float finish = canvas->raceTime();

  GhostRun kept;
  ASSERT_TRUE(loadGhost(u"KS.", app->tracks[kAlberta], kept, folder));
  EXPECT_FLOAT_EQ(kept.finishTime, finish);
  EXPECT_FLOAT_EQ(kept.splits.back(), finish);
  // The ghost's frames inside the penalty all stand at the rescue spot.
  int waiting = 0;
  for (size_t k = 0; k < kept.frames.size(); ++k) {
    const float t = float(k) * kept.interval;
    if (t <= clock + 0.05f || t > clock + GameCanvas::kRescuePenalty - 0.05f) continue;
    const float* p = kept.frames[k].position;
    EXPECT_LT(length(Vector3{p[0], p[1], p[2]} - spot), 0.5f) << t;
    ++waiting;
  }
  EXPECT_GE(waiting, 28);

  // The replay: the clock never shows a time inside the penalty, and the jump lands on
  // the rescue spot.
  canvas->prepareReplay();
  ASSERT_TRUE(canvas->replayPlaying());
  bool jumped = false;
  for (int i = 0; i < 40 * 30 && !jumped; ++i) {
    const float was = app->raceClock;
    frame();
    const float now = app->raceClock;
    ASSERT_FALSE(now > clock + 1e-3f && now < clock + GameCanvas::kRescuePenalty - 1e-3f) << now;
    if (was <= clock + 1e-3f && now >= clock + GameCanvas::kRescuePenalty - 1e-3f) {
      jumped = true;
      EXPECT_LT(length(v.body.position - spot), 0.5f);
    }
  }
  EXPECT_TRUE(jumped);

  // The next race on the track has it as its ghost.
  startRace();
  EXPECT_TRUE(canvas->hasGhost());
}

}  // namespace
