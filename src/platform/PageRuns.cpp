// The queue of page runs of a one-process host. The browser's page gives the first run's
// command line (Module.kestruneCommandLine, from the page's address); every relaunch
// queues the next one. Only one run can be queued: a second relaunch of the same run
// replaces the first, as the last started process would win on the desktop.
#include "platform/PageRuns.h"

#include <optional>

#include "platform/BackendDriver.h"
#include "platform/Handover.h"
#include "platform/NativeWindows.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(char*, ks_first_command_line, (), {
  var line = (typeof Module !== "undefined" && Module.kestruneCommandLine) || "";
  var size = lengthBytesUTF8(line) + 1;
  var text = _malloc(size);
  stringToUTF8(line, text, size);
  return text;
});
// clang-format on
#endif

namespace os {

namespace {

struct PageRunQueue {
  WString current;
  std::optional<WString> next;
  PageRunQueue() {
#ifdef __EMSCRIPTEN__
    char* first = ks_first_command_line();
    current = fromUtf8(first);
    free(first);
#endif
  }
};

PageRunQueue& queue() {
  static PageRunQueue* q = new PageRunQueue;
  return *q;
}

}  // namespace

bool pageRunsInProcess() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  return false;
#endif
}

bool startNextPageRun() {
  PageRunQueue& q = queue();
  if (!q.next) return false;
  q.current = std::move(*q.next);
  q.next.reset();
  // The ended run's main window was only told to close; a later run's relaunch must not
  // find it, or anything of that run, as its own.
  detail::forgetWindowsOfEndedRun();
  detail::passHandoverInProcess();
  return true;
}

namespace detail {

bool queuePageRun(WStringView commandLine) {
  queue().next = WString(commandLine);
  // On the desktop the new instance sends the doomed main window WM_DESTROY while it
  // creates its own; here nobody else will, and the run must end before the next starts.
  if (HWND main = mainTopLevelWindow()) postMessage(main, WM_DESTROY, 0, 0);
  return true;
}

const WString& currentPageRunLine() { return queue().current; }

}  // namespace detail

}  // namespace os
