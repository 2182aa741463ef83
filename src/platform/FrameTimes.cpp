// The shown-frame record (KESTRUNE_FRAME_TIMES): one line per frame shown, the monotonic
// time and the frame's work, both in microseconds. The file is opened on the first frame
// and written a line at a time, so whoever reads it while the game runs sees every frame
// shown so far. The real clock is used even with the virtual one: the record is about
// what the player sees.
#include "platform/FrameTimes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/Threads.h"

namespace os {
namespace detail {

namespace {

struct FrameRecord {
  FILE* file = nullptr;
  uint64_t busyAtShowing = 0;  // the game thread's processor time as the showing began
  uint64_t busyAtShown = 0;    // and as the previous showing ended
};

FrameRecord& record() {
  static FrameRecord r;
  return r;
}

}  // namespace

void noteFrameShowing() {
  FrameRecord& r = record();
  // Opened from the first frame shown while the variable names a file (a test sets it late).
  if (!r.file) {
    const char* path = std::getenv("KESTRUNE_FRAME_TIMES");
    r.file = path && *path ? std::fopen(path, "a") : nullptr;
    if (!r.file) return;
    std::setvbuf(r.file, nullptr, _IOLBF, 1 << 12);
  }
  r.busyAtShowing = threadBusyMicroseconds();
}

void noteFrameShown() {
  FrameRecord& r = record();
  if (!r.file) return;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The first frame's work is everything the thread did before it: start-up included.
  const uint64_t work = r.busyAtShowing - r.busyAtShown;
  r.busyAtShown = threadBusyMicroseconds();
  std::fprintf(r.file, "%lld %llu\n", static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000,
               static_cast<unsigned long long>(work));
}

}  // namespace detail
}  // namespace os
