// Replay ring and the race page's small rules: recording interval and duration, the ring
// wrapping after 600 s, playback interpolation and restart, laps frozen while replaying;
// clock and finish texts, speedometer frames.
#include <gtest/gtest.h>

#include <cmath>

#include "RaceFixture.h"
#include "race/GameCanvas.h"
#include "race/ReplayRecorder.h"

namespace {

struct ReplayFixture : ::testing::Test, ReplayHost {
  LoopTrack loop;
  RecordingHost host;
  std::unique_ptr<Vehicle> vehicle;
  int restarts = 0;
  float restartTime = -1;
  Vehicle* replayVehicle() override { return vehicle.get(); }
  void restartPlayback(float time) override {
    ++restarts;
    restartTime = time;
  }
  void SetUp() override {
    vehicle.reset(new Vehicle(host, loop.track, 2, false));
    vehicle->setDimensions(1.6f, 3.2f, 1.2f, 0.4f);
    vehicle->placeAtSection(loop.track.n - 1);
  }
};

TEST_F(ReplayFixture, FourSecondsHoldFiveFramesAndAreNotOfferedAReplay) {
  ReplayRecorder replay(*this);
  EXPECT_EQ(replay.capacity, 779);
  for (float clock = 0; clock <= 4.0f; clock += 0.025f) replay.recordTick(clock);
  EXPECT_EQ(replay.writeIndex, 5);  // about 0.77, 1.54, 2.31, 3.08, 3.85
  EXPECT_NEAR(replay.duration(), 6 * 600.0f / 779, 1e-3f);
  EXPECT_LT(replay.duration(), 5.0f);
  for (float clock = 4.0f; clock <= 5.0f; clock += 0.025f) replay.recordTick(clock);
  EXPECT_GE(replay.duration(), 5.0f);
  // Frames are at least the interval apart.
  for (int i = 1; i < replay.writeIndex; ++i)
    EXPECT_GE(replay.frames[size_t(i)].time - replay.frames[size_t(i - 1)].time, 0.77f - 1e-4f);
}

TEST_F(ReplayFixture, LongRacesWrapAndPlaybackStartsWithTheOldestFrame) {
  ReplayRecorder replay(*this);
  float clock = 0;
  for (; clock < 700.0f; clock += 0.1f) replay.recordTick(clock);
  EXPECT_TRUE(replay.wrapped);
  EXPECT_FLOAT_EQ(replay.duration(), 600.0f);
  float raceClock = 0;
  replay.startPlayback(raceClock);
  EXPECT_TRUE(replay.playing);
  EXPECT_EQ(replay.writeIndex, replay.capacity);
  for (int i = 1; i < replay.capacity; ++i) ASSERT_GT(replay.frames[size_t(i)].time, replay.frames[size_t(i - 1)].time);
  // Ticks of 0.1 s sample every 0.8 s: the ring keeps the last 779 of them.
  EXPECT_NEAR(replay.frames[0].time, 700.0f - 779 * 0.8f, 1.0f);
  EXPECT_FLOAT_EQ(raceClock, replay.frames[0].time);
  EXPECT_EQ(restarts, 1);
}

TEST_F(ReplayFixture, PlaybackInterpolatesAndRestartsAtTheEnd) {
  ReplayRecorder replay(*this);
  // Record a drive along the loop.
  float clock = 0;
  for (int i = 0; i < 400; ++i, clock += 0.025f) {
    vehicle->playerInput(1, 0.025f);
    vehicle->update(0.025f);
    replay.recordTick(clock);
  }
  const int frames = replay.writeIndex;
  ASSERT_GE(frames, 10);
  const ReplayRecorder::Frame a = replay.frames[3], b = replay.frames[4];
  float raceClock = 0;
  replay.startPlayback(raceClock);
  host.replay = true;
  const int laps = vehicle->lapsRemaining, index = vehicle->nextCheckpoint;
  // Half-way between frames 3 and 4.
  replay.current = 3;
  raceClock = (a.time + b.time) / 2;
  replay.playbackStep(raceClock);
  const Vector3 mid = (a.position + b.position) * 0.5f;
  EXPECT_NEAR(vehicle->body.position.x, mid.x, 1e-3f);
  EXPECT_NEAR(vehicle->body.position.z, mid.z, 1e-3f);
  EXPECT_NEAR(vehicle->body.speed, (a.speed + b.speed) / 2, 1e-3f);
  // Play to the end: it starts again from the first frame.
  const int before = restarts;
  for (int i = 0; i < 2000 && restarts == before; ++i) {
    raceClock += 0.025f;
    replay.playbackStep(raceClock);
    vehicle->update(0.025f);
  }
  EXPECT_EQ(restarts, before + 1);
  EXPECT_EQ(replay.current, 0);
  EXPECT_FLOAT_EQ(raceClock, replay.frames[0].time);
  // The replayed vehicle passed sections without changing laps or checkpoints.
  EXPECT_EQ(vehicle->lapsRemaining, laps);
  EXPECT_EQ(vehicle->nextCheckpoint, index);
  EXPECT_EQ(host.finishedCalls, 0);
}

TEST_F(ReplayFixture, OrientationTakesTheShortWayRound) {
  ReplayRecorder replay(*this);
  replay.writeIndex = 2;
  replay.frames[0].orientation = AxisAngle{0, 1, 0, 0.1f};
  replay.frames[1].orientation = AxisAngle{0, -1, 0, 0.1f};  // the same turn size the other way
  replay.frames[0].time = 0;
  replay.frames[1].time = 1;
  replay.apply(0, 0.5f);
  const Vector3 forward = rotateDirection(vehicle->body.orientation, Vector3{0, 0, 1});
  EXPECT_NEAR(forward.z, 1.0f, 1e-3f);  // half-way between +0.1 and -0.1 about Y is straight
}

TEST(RacePageRules, SpeedometerFrames) {
  EXPECT_EQ(speedometerFrame(-8.0f), -1);
  EXPECT_EQ(speedometerFrame(0), 0);
  EXPECT_EQ(speedometerFrame(46.9f), 10);
  EXPECT_EQ(speedometerFrame(43.1f), 10);
  EXPECT_EQ(speedometerFrame(43.0f), 9);
}

// The track hook corrects faces nearer than 46 units for perspective and splits none,
// judged by the nearest vertex; the strip hook splits near strips, judged by the first
// and third vertex.
TEST(RaceHud, FaceHooksTreatOnlyNearTriangles) {
  MeshVertex v[3];
  struct Case {
    int d0, d1, d2, depth;
    bool trackCorrects, stripSplits;
  } cases[] = {
      {5, 5, 5, 0, true, true},     {5, 5, 5, 1, true, true},    {5, 5, 5, 2, true, false},
      {11, 80, 90, 1, true, false}, {80, 11, 90, 1, true, false}, {20, 20, 20, 1, true, true},
      {45, 45, 45, 0, true, true},  {46, 46, 46, 0, false, true}, {90, 46, 60, 0, false, false},
      {70, 0, 70, 0, true, false},  {20, 200, 40, 0, true, true}, {40, 10, 24, 1, true, false},
      {-3, 100, 100, 1, true, false},
  };
  for (const Case& c : cases) {
    v[0].depth = c.d0;
    v[1].depth = c.d1;
    v[2].depth = c.d2;
    TrackFaceHook track;
    StripFaceHook strip;
    for (FaceHook* hook : {static_cast<FaceHook*>(&track), static_cast<FaceHook*>(&strip)}) {
      hook->vertex0 = &v[0];
      hook->vertex1 = &v[1];
      hook->vertex2 = &v[2];
      hook->depth = c.depth;
    }
    EXPECT_EQ(track.correctPerspective(), c.trackCorrects) << c.d0 << " " << c.d1 << " " << c.d2;
    EXPECT_FALSE(track.maxDepth() > 0 && track.subdivide());
    EXPECT_FALSE(strip.correctPerspective());
    EXPECT_EQ(strip.subdivide(), c.stripSplits) << c.d0 << " " << c.d1 << " " << c.d2 << " at depth " << c.depth;
  }
}

// A rescue records the car where it was and, marked as a cut, where it was put three
// seconds of race clock later. Playback jumps across the cut, clock and car, as the race
// did: no frame shows the clock inside the penalty or the car on the way. A wrapped ring
// keeps the mark through its rotation.
TEST_F(ReplayFixture, CutFramesJumpInsteadOfSliding) {
  ReplayRecorder replay(*this);
  float clock = 0;
  auto drive = [&](float seconds) {
    for (float end = clock + seconds; clock < end; clock += 0.025f) {
      vehicle->playerInput(1, 0.025f);
      vehicle->update(0.025f);
      replay.recordTick(clock);
    }
  };
  drive(3.0f);
  const float cutFrom = clock;
  replay.recordNow(cutFrom, false);
  const Vector3 before = vehicle->body.position;
  vehicle->rescueAt(vehicle->section + 30);  // far away, to see any slide
  const Vector3 after = vehicle->body.position;
  clock += 3.0f;
  replay.recordNow(clock, true);
  EXPECT_FLOAT_EQ(replay.lastRecordTime, clock);
  drive(3.0f);
  int cuts = 0;
  for (int i = 0; i < replay.writeIndex; ++i) cuts += replay.frames[size_t(i)].cut;
  EXPECT_EQ(cuts, 1);

  float raceClock = 0;
  replay.startPlayback(raceClock);
  host.replay = true;
  bool jumped = false;
  ASSERT_GT(length(after - before), 50.0f);
  Vector3 shown = vehicle->body.position;
  for (int i = 0; i < 400 && restarts == 1; ++i) {
    const float was = raceClock;
    raceClock += 0.025f;
    replay.playbackStep(raceClock);
    if (restarts > 1) break;
    // The clock never shows a time inside the penalty (the car would be on its way).
    ASSERT_FALSE(raceClock > cutFrom + 1e-4f && raceClock < cutFrom + 3.0f - 1e-4f) << raceClock;
    if (was <= cutFrom + 1e-4f && raceClock >= cutFrom + 3.0f - 1e-4f) {
      jumped = true;
      EXPECT_LT(length(shown - before), 1.5f);  // the frame before: where the rescue found it
      EXPECT_NEAR(length(vehicle->body.position - after), 0.0f, 1e-3f);
    }
    shown = vehicle->body.position;
  }
  EXPECT_TRUE(jumped);

  // Wrapped: the rotation keeps the mark on the frame after the jump.
  ReplayRecorder ring(*this);
  for (clock = 0; clock < 650.0f; clock += 0.1f) ring.recordTick(clock);
  ring.recordNow(clock, false);
  clock += 3.0f;
  ring.recordNow(clock, true);
  const float cutTime = clock;
  for (; clock < 700.0f; clock += 0.1f) ring.recordTick(clock);
  ASSERT_TRUE(ring.wrapped);
  float start = 0;
  ring.startPlayback(start);
  cuts = 0;
  for (int i = 0; i < ring.writeIndex; ++i) {
    const ReplayRecorder::Frame& f = ring.frames[size_t(i)];
    if (!f.cut) continue;
    ++cuts;
    EXPECT_FLOAT_EQ(f.time, cutTime);
    ASSERT_GT(i, 0);
    EXPECT_NEAR(f.time - ring.frames[size_t(i - 1)].time, 3.0f, 1e-3f);
  }
  EXPECT_EQ(cuts, 1);
}

}  // namespace
