// Frame pacing: the clamp of a stalled menu frame, the menu's and the race's sleeps, each
// pacing a canvas offers, and the periodic idle-timer reset. Runs on the virtual clock, so stalls are exact.
#include <gtest/gtest.h>

#include "platform/System.h"
#include "shell/Canvas.h"
#include "shell/FrameTimer.h"

TEST(FrameTimer, ClampModeCutsAStallToTheInterval) {
  ASSERT_TRUE(os::clockIsVirtual());
  FrameTimer timer;
  timer.mode = FrameTimer::Mode::Clamp;
  timer.targetRate = 10;
  timer.period = 200;
  timer.restart();
  os::sleep(500);
  timer.tick();
  EXPECT_FLOAT_EQ(timer.frameTime, 0.1f);

  FrameTimer measuring;  // Measure reports the stall as it was
  measuring.restart();
  os::sleep(500);
  measuring.tick();
  EXPECT_FLOAT_EQ(measuring.frameTime, 0.5f);
}

TEST(FrameTimer, AdaptiveModeIsPacedFromItsFirstFrameThenSleepsTheAverageSurplus) {
  FrameTimer timer;
  timer.mode = FrameTimer::Mode::AdaptiveSleep;
  timer.targetRate = 40;
  timer.period = 999;
  timer.restart();
  // Frames that work 20 ms: before any period closed, each sleeps the 5 ms the previous
  // one left of the 25 ms interval, so the race runs at 40 frames per second at once.
  int frames = 0;
  bool closed = false;
  while (!closed && frames < 100) {
    os::sleep(20);
    closed = timer.tick();
    ++frames;
    if (frames > 1 && !closed) {
      ASSERT_FLOAT_EQ(timer.frameTime, 0.025f) << "frame " << frames;
    }
  }
  ASSERT_TRUE(closed);
  EXPECT_EQ(frames, 41);  // 20 + 40 * 25 ms passes 999 ms
  EXPECT_EQ(timer.measuredRate, 40);
  EXPECT_EQ(timer.adaptiveSleep, 5);

  // From now on the measured surplus decides: 50 frames of 15 ms work and 5 ms sleep
  // take 1000 ms, so (50 * 25 - 1000) / 50 = 5 more is slept.
  closed = false;
  for (int frame = 0; frame < 50; ++frame) {
    os::sleep(15);
    closed = timer.tick();
  }
  ASSERT_TRUE(closed);
  EXPECT_EQ(timer.measuredRate, 50);
  EXPECT_EQ(timer.adaptiveSleep, 10);

  // The adaptive sleep belongs to mode 1; in clamp mode it never builds up.
  timer.mode = FrameTimer::Mode::Clamp;
  for (int frame = 0; frame < 250; ++frame) timer.tick();
  EXPECT_EQ(timer.adaptiveSleep, 0);
}

TEST(FrameTimer, ClampModeSleepsWhatTheFrameLeftOfTheInterval) {
  FrameTimer timer;
  timer.mode = FrameTimer::Mode::Clamp;
  timer.targetRate = 10;
  timer.period = 200;
  timer.restart();
  // Frames that work 30 ms (the loop's own 1 ms included) run at 10 per second, not flat
  // out: each tick sleeps the 70 ms its predecessor left.
  const uint32_t start = os::getTickCount();
  for (int frame = 0; frame < 20; ++frame) {
    os::sleep(30);
    timer.tick();
    if (frame > 0) {
      EXPECT_FLOAT_EQ(timer.frameTime, 0.1f) << "frame " << frame;
    }
  }
  EXPECT_EQ(os::getTickCount() - start, 30u + 19u * 100u + 70u);
  EXPECT_EQ(timer.measuredRate, 10);

  // A slow frame takes no sleep after it and is still clamped.
  os::sleep(400);
  timer.tick();
  EXPECT_FLOAT_EQ(timer.frameTime, 0.1f);
  EXPECT_EQ(timer.slept, 0);
}

// Steady pacing (frames shown on a real display; driven here on the virtual clock): each
// drawn frame waits for its moment of a 25 ms schedule, so its drawing time does not move
// its showing; a frame a little late leaves the schedule where it was, one more than an
// interval late starts it afresh from there, and a frame never waited for makes the next
// tick wait.
TEST(FrameTimer, SteadyPacingShowsEachFrameAtItsMomentOfAFixedSchedule) {
  FrameTimer timer;
  timer.mode = FrameTimer::Mode::AdaptiveSleep;
  timer.targetRate = 40;
  timer.period = 1000;
  timer.steady = true;
  timer.restart();
  struct Frame {
    uint32_t drawing;  // ms the frame takes to draw
    uint32_t shownAt;  // ms after the first frame was shown
  } const frames[] = {
      {5, 0}, {20, 25}, {12, 50},
      {35, 85},   // 10 ms late: shown as soon as drawn...
      {5, 100},   // ...and the next is on the old schedule again
      {80, 180},  // more than an interval late: the schedule starts from here
      {10, 205},
  };
  uint32_t first = 0;
  for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
    timer.tick();
    os::sleep(frames[i].drawing);
    timer.waitForMoment();
    if (i == 0) first = os::getTickCount();
    EXPECT_EQ(os::getTickCount() - first, frames[i].shownAt) << "frame " << i;
  }
  EXPECT_EQ(timer.waitForMoment(), 0) << "a frame waits once";
  timer.tick();  // a frame run outside the frame loop, never waited for
  timer.tick();
  EXPECT_EQ(os::getTickCount() - first, 230u);
}

TEST(FrameTimer, FrameTimeNeverReachesZero) {
  FrameTimer timer;
  timer.restart();
  timer.tick();  // no time passed on the virtual clock
  EXPECT_GT(timer.frameTime, 0.0f);
}

// Each pacing a page names, through the canvas: what a frame that worked 5 ms sleeps
// after it (the race from its first frame on), and whether a 500 ms stall reaches the
// game as it was or cut to the menu's 100 ms.
TEST(CanvasFrames, EachPacingSleepsAndClampsAsNamed) {
  struct Case {
    FramePacing pacing;
    uint32_t sleepAfterWork;  // ms
    bool stallClamped;
  } const cases[] = {
      {FramePacing::Unpaced, 0, false},
      {FramePacing::Race40Fps, 20, false},
      {FramePacing::RaceUnpaced, 0, false},
      {FramePacing::Menu10Fps, 95, true},
  };
  for (const Case& c : cases) {
    Canvas canvas(u"paced", false);
    canvas.setPacing(c.pacing);
    EXPECT_EQ(canvas.pacing(), c.pacing);
    canvas.resume();
    os::sleep(5);
    const uint32_t before = os::getTickCount();
    canvas.runFrame();
    EXPECT_EQ(os::getTickCount() - before, c.sleepAfterWork) << int(c.pacing);
    os::sleep(500);
    canvas.runFrame();
    if (c.stallClamped) EXPECT_FLOAT_EQ(canvas.frameTime(), 0.1f) << int(c.pacing);
    else EXPECT_GE(canvas.frameTime(), 0.5f) << int(c.pacing);
    canvas.suspend();
  }
}

TEST(CanvasFrames, IdleTimerIsResetAfterFortyFiveSeconds) {
  Canvas canvas(u"idle", false);
  canvas.setPacing(FramePacing::Menu10Fps);
  canvas.resume();
  int highest = 0;
  bool wrapped = false;
  for (int frame = 0; frame < 3 * 240; ++frame) {  // a 200 ms period closes every third frame
    os::sleep(100);
    canvas.runFrame();
    if (canvas.idleFrameCount() < highest) wrapped = true;
    highest = std::max(highest, canvas.idleFrameCount());
  }
  // 45000 ms of 200 ms periods: the count restarts once it passes 225.
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(highest, 225);
  canvas.suspend();
}

namespace {
struct OrderRecorder : FrameListener {
  std::vector<int>* log;
  int id;
  OrderRecorder(std::vector<int>* l, int i) : log(l), id(i) {}
  void onFrame(Canvas*, float) override { log->push_back(id); }
};
}  // namespace

TEST(CanvasFrames, ListenersRunLastToFirstAndSuspendHandsBackTheFrameTarget) {
  Canvas canvas(u"listeners", false);
  std::vector<int> log;
  OrderRecorder first(&log, 1), second(&log, 2), post(&log, 3);
  canvas.addPreFrameListener(&first);
  canvas.addPreFrameListener(&second);
  canvas.addPostFrameListener(&post);
  canvas.runFrame();
  EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));

  EXPECT_FALSE(canvas.isRunning());
  canvas.resume();
  EXPECT_TRUE(canvas.isRunning());
  canvas.suspend();
  EXPECT_FALSE(canvas.isRunning());
}
