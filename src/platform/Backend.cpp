// Picks the backend once, the way a video driver is picked: KESTRUNE_BACKEND names one,
// else the first of the table that is available (sdl needs a display). Entry points a
// backend leaves out are filled with harmless defaults, so callers never test for null.
#include "platform/Backend.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/BackendDriver.h"

namespace os {
namespace detail {

namespace {

const BackendDriver* const kDrivers[] = {
#ifdef KS_WEB
    &webBackendDriver,
#endif
#ifndef KS_NO_SDL
    &sdlBackendDriver,
#endif
    &headlessBackendDriver};

bool noInit() { return true; }
void noShutdown() {}
void noPump() {}
void noWait(int) {}
void noPresent() {}
void noSync(bool) {}
void noShown(HWND) {}
void noTitle(WStringView) {}
void noRaise() {}
int defaultBox(WStringView, WStringView, uint32_t, int defaultAnswer) { return defaultAnswer; }
void noKeepAwake() {}
bool noPlace(HostWindowPlace&) { return false; }
void noReveal() {}
bool noWindowSize(int&, int&) { return false; }

void fillDefaults(BackendOps& ops) {
  if (!ops.init) ops.init = noInit;
  if (!ops.shutdown) ops.shutdown = noShutdown;
  if (!ops.pumpEvents) ops.pumpEvents = noPump;
  if (!ops.waitEvents) ops.waitEvents = noWait;
  if (!ops.present) ops.present = noPresent;
  if (!ops.syncToDisplay) ops.syncToDisplay = noSync;
  if (!ops.topLevelShown) ops.topLevelShown = noShown;
  if (!ops.setTitle) ops.setTitle = noTitle;
  if (!ops.raise) ops.raise = noRaise;
  if (!ops.messageBox) ops.messageBox = defaultBox;
  if (!ops.keepAwake) ops.keepAwake = noKeepAwake;
  if (!ops.hostWindowPlace) ops.hostWindowPlace = noPlace;
  if (!ops.revealWindow) ops.revealWindow = noReveal;
  if (!ops.desktopWindowSize) ops.desktopWindowSize = noWindowSize;
  if (!ops.audio) ops.audio = &headlessAudioBackend();
}

struct Active {
  BackendOps ops{};
  const char* name = nullptr;
  bool started = false;
};

Active& active() {
  static Active* a = new Active;
  return *a;
}

bool tryDriver(const BackendDriver& driver, Active& a) {
  BackendOps ops{};
  if (!driver.create(ops)) return false;
  fillDefaults(ops);
  if (!ops.init()) return false;
  a.ops = ops;
  a.name = driver.name;
  return true;
}

void start() {
  // A relaunched instance inherits its first instance's output; when whoever read that
  // has gone, a diagnostic line must fail quietly instead of ending the game.
  std::signal(SIGPIPE, SIG_IGN);
  Active& a = active();
  const char* wanted = std::getenv("KESTRUNE_BACKEND");
  if (wanted && *wanted) {
    for (const BackendDriver* d : kDrivers) {
      if (std::strcmp(d->name, wanted) == 0) {
        if (tryDriver(*d, a)) { a.started = true; return; }
        std::fprintf(stderr, "kestrune: backend \"%s\" cannot start here; trying the others\n", wanted);
      }
    }
    bool known = false;
    for (const BackendDriver* d : kDrivers) known = known || std::strcmp(d->name, wanted) == 0;
    if (!known) std::fprintf(stderr, "kestrune: unknown backend \"%s\"\n", wanted);
  }
  for (const BackendDriver* d : kDrivers) {
    if (d->available() && tryDriver(*d, a)) { a.started = true; return; }
  }
  // The headless backend always starts; this is only reached if it was refused above.
  tryDriver(headlessBackendDriver, a);
  a.started = true;
}

}  // namespace

BackendOps& backend() {
  static std::once_flag once;
  std::call_once(once, start);
  return active().ops;
}

bool backendStarted() { return active().started; }

std::string formatWindowPlace(const HostWindowPlace& p) {
  const char* state = p.fullScreen ? "full" : p.maximized ? "maximized" : "windowed";
  char text[128];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%s", p.x, p.y, p.width, p.height, p.frameLeft, p.frameTop, state);
  return text;
}

bool parseWindowPlace(std::string_view text, HostWindowPlace& place) {
  HostWindowPlace p;
  char state[16] = {};
  int used = 0;
  const std::string copy(text.substr(0, 120));
  if (std::sscanf(copy.c_str(), "%d,%d,%d,%d,%d,%d,%15[a-z]%n", &p.x, &p.y, &p.width, &p.height, &p.frameLeft,
                  &p.frameTop, state, &used) != 7 ||
      size_t(used) != copy.size() || copy.size() != text.size()) {
    return false;
  }
  // A window larger than any desktop or a frame wider than a window is no place of ours.
  const auto within = [](int v, int low, int high) { return v >= low && v <= high; };
  if (!within(p.x, -32768, 32767) || !within(p.y, -32768, 32767) || !within(p.width, 16, 16384) ||
      !within(p.height, 16, 16384) || !within(p.frameLeft, 0, 512) || !within(p.frameTop, 0, 512)) {
    return false;
  }
  const std::string_view word(state);
  if (word == "full") p.fullScreen = true;
  else if (word == "maximized") p.maximized = true;
  else if (word != "windowed") return false;
  place = p;
  return true;
}

}  // namespace detail

const char* backendName() {
  detail::backend();
  return detail::active().name;
}

bool backendIsHeadless() { return std::strcmp(backendName(), "headless") == 0; }

void revealHostWindow() { detail::backend().revealWindow(); }

}  // namespace os
