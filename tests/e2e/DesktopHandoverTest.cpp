// The desktop window across relaunches, on a real X server with a window manager (Xvfb
// and openbox, started here on a display of their own): after ten page changes the
// window is where and as large as the first one was, to the pixel, and it is the only
// one left. Skipped when Xvfb, openbox or the X library is missing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "GameProcess.h"

namespace {

const char kTitle[] = "Relaunch Probe";

// A program of the test's own (Xvfb, openbox), ended by its id when the test ends.
struct Program {
  pid_t pid = -1;
  ~Program() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// Starts Xvfb on a display it picks itself (so parallel tests never collide) and
// returns that display's name, empty on failure.
std::string startXServer(Program& server) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::string writeEnd = std::to_string(fds[1]);
  server.pid = fork();
  if (server.pid == 0) {
    close(fds[0]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", writeEnd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

// The few Xlib calls the test needs, taken from the library at run time.
class XClient {
 public:
  using Window = unsigned long;
  explicit XClient(const std::string& display) {
    library_ = dlopen("libX11.so.6", RTLD_NOW);
    if (!library_) return;
    open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(library_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(void*)>(dlsym(library_, "XCloseDisplay"));
    root_ = reinterpret_cast<Window (*)(void*)>(dlsym(library_, "XDefaultRootWindow"));
    tree_ = reinterpret_cast<int (*)(void*, Window, Window*, Window*, Window**, unsigned*)>(
        dlsym(library_, "XQueryTree"));
    free_ = reinterpret_cast<int (*)(void*)>(dlsym(library_, "XFree"));
    name_ = reinterpret_cast<int (*)(void*, Window, char**)>(dlsym(library_, "XFetchName"));
    translate_ = reinterpret_cast<int (*)(void*, Window, Window, int, int, int*, int*, Window*)>(
        dlsym(library_, "XTranslateCoordinates"));
    geometry_ = reinterpret_cast<int (*)(void*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                                         unsigned*)>(dlsym(library_, "XGetGeometry"));
    // Windows come and go while the tree is walked: a request about one that has just
    // gone is answered with an error, which must not end the test (Xlib's own handler
    // would exit).
    auto onError = reinterpret_cast<void* (*)(int (*)(void*, void*))>(dlsym(library_, "XSetErrorHandler"));
    if (open_ && close_ && root_ && tree_ && free_ && name_ && translate_ && geometry_ && onError) {
      onError([](void*, void*) { return 0; });
      display_ = open_(display.c_str());
    }
  }
  ~XClient() {
    if (display_) close_(display_);
    if (library_) dlclose(library_);
  }
  bool ready() const { return display_ != nullptr; }

  // Client areas on the desktop ("x y width height") of the windows with that name that
  // a window manager has framed (a window it has not taken has the root as its parent).
  std::vector<std::string> framedWindows(const std::string& name) {
    std::vector<std::string> found;
    const Window root = root_(display_);
    collect(root, root, name, found);
    return found;
  }

 private:
  void collect(Window window, Window root, const std::string& name, std::vector<std::string>& found) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!tree_(display_, window, &rootReturn, &parent, &children, &count)) return;
    char* title = nullptr;
    if (window != root && name_(display_, window, &title) && title) {
      if (name == title && parent != root) {
        int x = 0, y = 0, gx = 0, gy = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        Window child = 0, ignored = 0;
        if (translate_(display_, window, root, 0, 0, &x, &y, &child) &&
            geometry_(display_, window, &ignored, &gx, &gy, &w, &h, &border, &depth)) {
          found.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                          std::to_string(h));
        }
      }
      free_(title);
    }
    for (unsigned i = 0; i < count; ++i) collect(children[i], root, name, found);
    if (children) free_(children);
  }

  void* library_ = nullptr;
  void* display_ = nullptr;
  void* (*open_)(const char*) = nullptr;
  int (*close_)(void*) = nullptr;
  Window (*root_)(void*) = nullptr;
  int (*tree_)(void*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  int (*free_)(void*) = nullptr;
  int (*name_)(void*, Window, char**) = nullptr;
  int (*translate_)(void*, Window, Window, int, int, int*, int*, Window*) = nullptr;
  int (*geometry_)(void*, Window, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*) = nullptr;
};

// Polls until exactly one framed window of that name exists and has kept its place for
// a moment; its place, or empty.
std::string settledWindow(XClient& x, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string last;
  int same = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<std::string> windows = x.framedWindows(kTitle);
    const std::string now = windows.size() == 1 ? windows[0] : std::string();
    same = !now.empty() && now == last ? same + 1 : 0;
    last = now;
    if (same >= 10) return now;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

}  // namespace

TEST(DesktopHandover, TenPageChangesLeaveTheWindowWhereAndAsLargeAsTheFirst) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0)
    GTEST_SKIP() << "Xvfb or openbox is not installed";
  Program server, manager;
  const std::string display = startXServer(server);
  ASSERT_FALSE(display.empty());
  XClient x(display);
  if (!x.ready()) GTEST_SKIP() << "no X library";

  GameRun run;
  // The window manager with its own home, so it reads and writes nothing of the user's.
  manager.pid = fork();
  if (manager.pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", run.dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", run.dir().c_str(), 1);
    setenv("XDG_CACHE_HOME", run.dir().c_str(), 1);
    // Once it manages the screen it runs its start-up command: a file of ours appears.
    const std::string ready = "touch " + run.dir() + "/wm-ready";
    execl("/usr/bin/openbox", "openbox", "--startup", ready.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string ready = run.dir() + "/wm-ready";
  for (int i = 0; i < 400 && access(ready.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(access(ready.c_str(), F_OK), 0) << "the window manager did not start";

  run.env["KESTRUNE_BACKEND"] = "sdl";
  run.env["KESTRUNE_CLOCK"] = "real";  // a desktop window runs on the real clock
  run.env["DISPLAY"] = display;
  run.env["SDL_AUDIODRIVER"] = "dummy";
  run.env["KESTRUNE_DEVICE"] = "240x320";
  run.env["XDG_CONFIG_HOME"] = run.dir();  // the window size kept between starts
  run.env["HOME"] = run.dir();
  run.start(KS_PROBE_PATH, {"ARG:race hops 10"});
  const std::string first = settledWindow(x, 60);
  ASSERT_FALSE(first.empty()) << "the first window never appeared";

  ASSERT_EQ(run.ctl({"--title", kTitle, "key", "13"}), 0);
  ASSERT_TRUE(run.waitForEvent("relaunch", "ARG:race hopping 0", 120));
  for (int i = 0; i < 1500 && run.eventsNamed("exit").size() < 10; ++i) usleep(20000);
  ASSERT_EQ(run.eventsNamed("exit").size(), 10u) << "every instance but the last ended";
  EXPECT_EQ(settledWindow(x, 30), first) << "client area x y width height";

  ASSERT_EQ(run.ctl({"--title", kTitle, "close"}), 0);
  for (int i = 0; i < 500 && run.eventsNamed("exit").size() < 11; ++i) usleep(20000);
  EXPECT_EQ(run.eventsNamed("exit").size(), 11u);
}
