// The shown-frame record (KESTRUNE_FRAME_TIMES): one line per frame shown, the monotonic
// time in microseconds. The file is opened on the first frame and written a line at a
// time, so whoever reads it while the game runs sees every frame shown so far. The real
// clock is used even with the virtual one: the record is about what the player sees.
#include "platform/FrameTimes.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace os {
namespace detail {

void noteFrameShown() {
  static FILE* file = [] {
    const char* path = std::getenv("KESTRUNE_FRAME_TIMES");
    FILE* f = path && *path ? std::fopen(path, "a") : nullptr;
    if (f) std::setvbuf(f, nullptr, _IOLBF, 1 << 12);
    return f;
  }();
  if (!file) return;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::fprintf(file, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000);
}

}  // namespace detail
}  // namespace os
