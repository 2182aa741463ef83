// Frame pacing: the tick that measures each frame and adapts the sleep.
#include "shell/FrameTimer.h"

#include <cmath>

#include "platform/System.h"

void FrameTimer::restart() {
  last = os::getTickCount();
  periodTime = 0;
  slept = 0;
  measured = false;
  due = 0;
  waiting_ = false;
}

int32_t FrameTimer::waitForMoment() {
  if (!waiting_) return 0;
  waiting_ = false;
  const uint64_t step = uint64_t(1000000 / (targetRate > 0 ? targetRate : 1));
  const uint64_t start = os::tickMicroseconds();
  // A frame more than a whole interval late starts the schedule afresh rather than
  // running a burst of frames to catch up; one a little late only shortens the wait of
  // the next, so the rate stays and a late wake-up does not move every frame after it.
  if (due == 0 || start > due + step) due = start;
  os::sleepUntil(due);
  due += step;
  if (extraDelay > 0) os::sleep(uint32_t(extraDelay));
  return int32_t((os::tickMicroseconds() - start + 500) / 1000);
}

bool FrameTimer::tick() {
  now = os::getTickCount();
  elapsed = int32_t(now - last);
  last = now;
  interval = targetRate > 0 ? 1000 / targetRate : 1000;

  // What the previous frame left of the interval: the time since the last tick, less
  // what that tick slept, is the frame's own work.
  const int32_t busy = elapsed - slept;
  const int32_t rest = interval - busy > 0 ? interval - busy : 0;
  if (mode == Mode::Measure) adaptiveSleep = 0;
  if (mode == Mode::AdaptiveSleep && !measured) adaptiveSleep = rest;
  if (mode == Mode::Clamp && elapsed > interval) elapsed = interval;

  frameTime = elapsed * 0.001f;
  if (frameTime < 1e-10f) frameTime = 1e-10f;
  periodTime += elapsed;
  frames += 1;

  if (steady && mode != Mode::Measure) {
    // The wait comes when the frame is drawn (waitForMoment); a frame run outside the
    // frame loop never had it, so the next one waits here instead of running early.
    slept = waiting_ ? waitForMoment() : 0;
    waiting_ = true;
  } else {
    slept = (mode == Mode::Clamp ? rest : adaptiveSleep) + extraDelay;
    if (slept > 0) os::sleep(uint32_t(slept));
    else slept = 0;
  }

  if (periodTime <= period) return false;

  measuredRateExact = float(frames * 1000.0 / periodTime);
  measuredRate = int32_t(std::lround(measuredRateExact));
  // Sleep the average surplus of the last period on top of what was slept already.
  int32_t next = (frames * interval - periodTime) / frames + adaptiveSleep;
  adaptiveSleep = (mode == Mode::AdaptiveSleep && next >= 0) ? next : 0;
  measured = true;
  frames = 0;
  periodTime = 0;
  return true;
}
