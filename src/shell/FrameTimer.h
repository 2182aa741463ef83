// Paces and measures frames, the shell's own: pages choose a canvas's FramePacing. Mode
// Measure (0) only measures; AdaptiveSleep (1) limits the rate with a sleep that adapts
// once per measuring period (before its first period closes it sleeps what the previous
// frame left of the interval, so a race is paced from its first frame); Clamp (2) sleeps
// what the previous frame left of the interval, so an idle page really idles, and clamps
// each frame's time to the interval so game time never jumps. With `steady` (frames shown
// on a real display) the two pacing modes instead wait, once a frame is drawn, for its own
// moment on a fixed schedule, so frames keep an even spacing that neither the drawing
// time nor a late wake-up can shift.
#pragma once

#include <cstdint>

class FrameTimer {
 public:
  enum class Mode : int32_t { Measure = 0, AdaptiveSleep = 1, Clamp = 2 };

  Mode mode = Mode::Measure;
  int32_t targetRate = 30;       // frames per second
  int32_t period = 2000;         // measuring period, milliseconds
  float frameTime = 1e-10f;      // seconds, never below 1e-10
  int32_t periodTime = 0;        // milliseconds accumulated in the current period
  int32_t measuredRate = 0;      // frames per second of the last period, rounded
  float measuredRateExact = 0;   // frames per second of the last period
  int32_t extraDelay = 0;        // milliseconds slept after every frame
  uint32_t now = 0;              // tick count of the current frame
  uint32_t last = 0;             // tick count of the previous frame
  int32_t elapsed = 0;           // milliseconds since the previous frame
  int32_t frames = 0;            // frames in the current period
  int32_t interval = 33;         // 1000 / target rate, milliseconds
  int32_t adaptiveSleep = 0;     // milliseconds slept after every frame in mode 1
  int32_t slept = 0;             // milliseconds the last tick slept
  bool measured = false;         // a measuring period closed since the last restart
  bool steady = false;           // pacing modes wait for each frame's moment (real clock)
  uint64_t due = 0;              // microseconds: the moment of the next frame, 0 unknown

  // Starts a fresh measurement from the current tick count.
  void restart();
  // Accounts for one frame; true when it closed a measuring period.
  bool tick();
  // Steady pacing: waits until the moment of the frame the last tick began (once) and
  // schedules the next; the milliseconds waited. Called when the frame is drawn, just
  // before it is shown, so the time the drawing took does not move the showing.
  int32_t waitForMoment();

 private:
  bool waiting_ = false;  // the frame the last tick began has not waited for its moment
};
