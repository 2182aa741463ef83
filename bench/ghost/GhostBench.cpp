// The cost of the ghost: one race on New Brunswick on the autopilot is kept as the ghost
// (in a scratch folder), then the next race's drawn frames are measured with the ghost
// a quarter of a second ahead and on screen (camera view 2), and again with no ghost,
// in processor time and, where callgrind is available, in instructions per frame (only
// the measured frames are instrumented). Prints figures only.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <valgrind/callgrind.h>

#include "RaceApp.h"
#include "engine3d/Group3D.h"
#include "platform/System.h"
#include "race/GameCanvas.h"

namespace {

constexpr int kTrack = 2, kVehicle = 4;

// Prompts that show nothing.
class NoPrompts : public RacePrompts {
 public:
  void showMessage(Canvas&, os::WStringView, os::WStringView, PromptButtons) override {}
  void closeMessage(Canvas&) override {}
  bool isMessageShowing(const Canvas&) const override { return false; }
  os::WString messageId(const Canvas&) const override { return {}; }
};

// The race page with a race exit that never leaves the process.
class BenchRace : public GameCanvas {
 public:
  BenchRace(Application& app, bool backBuffer) : GameCanvas(app, backBuffer, std::make_unique<NoPrompts>()) {}
  void finishRace(int) override {}
  void leaveRace() override {}
};

BenchRace* startRace(const std::string& folder, int vehicle) {
  RaceApp& app = sharedRaceApp();
  auto* canvas = new BenchRace(app, true);
  canvas->setScoreFolder(os::fromUtf8(folder));
  app.addChildAt(canvas, 0, 0, 240, 320);
  canvas->start(vehicle, kTrack);
  canvas->resume();
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);
  return canvas;
}

void endRace(BenchRace* canvas) {
  sharedRaceApp().removeChild(canvas);
  delete canvas;
}

// A finished race on the autopilot, frames not drawn: leaves the ghost in folder.
void makeGhost(const std::string& folder) {
  BenchRace* canvas = startRace(folder, kVehicle);
  canvas->vehicle()->autopilot = true;
  for (int i = 0; i < 40 * 600 && !canvas->finished(); ++i) {
    canvas->update(0.025f);
    canvas->afterDraw(0.025f);
    if (i % 40 == 39) canvas->onTick(1.0f);
  }
  endRace(canvas);
}

// Set-up (10 frames behind the ghost, 100 more, view 2), then `frames` measured frames.
double runFrames(const std::string& folder, int frames, bool& ghostShown) {
  BenchRace* canvas = startRace(folder, 7);
  if (!canvas->loaded()) std::printf("the race did not load\n");
  for (int i = 0; i < 10; ++i) {
    os::sleep(25);
    canvas->runFrame();
  }
  canvas->vehicle()->autopilot = true;
  for (int i = 0; i < 100; ++i) {
    os::sleep(25);
    canvas->runFrame();
  }
  canvas->chooseView(2);
  int shown = 0;
  const std::clock_t begin = std::clock();
  CALLGRIND_START_INSTRUMENTATION;
  for (int i = 0; i < frames; ++i) {
    os::sleep(25);
    canvas->runFrame();
    shown += canvas->ghostModel() && canvas->ghostModel()->visible ? 1 : 0;
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const double seconds = double(std::clock() - begin) / CLOCKS_PER_SEC;
  ghostShown = shown * 10 >= frames * 9;
  endRace(canvas);
  return seconds;
}

// Runs this program again (each race in a process of its own: a second process of the
// same application would find the first one's window); returns the figure it prints
// after `key`, or 0.
double childFigure(const std::string& command, const char* key) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return 0;
  char line[512];
  double figure = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    if (const char* at = std::strstr(line, key)) figure = std::atof(at + std::strlen(key));
  }
  pclose(pipe);
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KESTRUNE_BACKEND", "headless", 0);
  setenv("KESTRUNE_CLOCK", "virtual", 0);
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
    bool shown = false;
    const int frames = std::atoi(argv[3]);
    const double seconds = runFrames(argv[2], frames, shown);
    std::printf("ms per frame: %.3f\nghost on screen in most frames: %s\n", 1000.0 * seconds / frames,
                shown ? "yes" : "no");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--make-ghost") == 0) {
    makeGhost(argv[2]);
    return 0;
  }
  char pattern[] = "/tmp/ks-ghost-bench-XXXXXX";
  char emptyPattern[] = "/tmp/ks-ghost-bench-none-XXXXXX";
  if (!mkdtemp(pattern) || !mkdtemp(emptyPattern)) return 1;
  const std::string self = argv[0];
  const std::string withGhost = std::string(pattern) + "/", without = std::string(emptyPattern) + "/";
  std::system((self + " --make-ghost " + withGhost).c_str());
  const bool haveValgrind = std::system("valgrind --version > /dev/null 2>&1") == 0;
  for (const std::string& folder : {withGhost, without}) {
    const double ms = childFigure(self + " --child " + folder + " 200", "ms per frame: ");
    std::printf("%-9s %6.2f ms per frame (processor time)", folder == withGhost ? "ghost" : "no ghost", ms);
    if (haveValgrind) {
      const double total = childFigure("valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/dev/null " +
                                           self + " --child " + folder + " 100",
                                       "Collected : ");
      if (total > 0) std::printf(", %.2f million instructions per frame", total / 100 / 1e6);
    }
    std::printf("\n");
  }
  std::system(("rm -rf " + withGhost + " " + without).c_str());
  return 0;
}
