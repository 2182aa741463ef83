// Whole-game figures, each printed with its goal: the desktop race frame (the real
// GameCanvas on the Yukon with Thunder, after GO, on autopilot) at 1920 x 1080 and
// 2560 x 1440 in wall milliseconds with one and two drawing threads (`game_bench
// --desktop` prints only these), the race frame at the handheld's three screen sizes in
// frames per second of processor time and in instructions (callgrind), the frames of the race's first
// second, a race frame under the finish message box, a menu frame (the intro page), start
// to the first cover frame, and start with the race argument to the first race frame.
// Children of this program do the work, one screen size each, so every figure comes from a
// fresh process like the game's own (`game_bench --race N` alone runs one; with
// KS_BENCH_PICTURE=file.png it also saves its last frame). Prints figures only.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "GameTestApp.h"
#include "data/ResourceSet.h"
#include "engine3d/RasterBands.h"
#include "menus/MenuCanvas.h"
#include "menus/Menus.h"
#include "platform/PngWriter.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "shell/Application.h"
#include "shell/Display.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// FNV-1a over the back buffer: equal pictures give equal sums on every build.
uint32_t pictureSum(const Image* image) {
  uint32_t h = 2166136261u;
  if (!image || !image->valid()) return 0;
  for (int y = 0; y < image->height(); ++y) {
    const uint8_t* row = image->pixelAddress(0, y);
    for (int i = 0; i < image->width() * image->pixelStep(); ++i) h = (h ^ row[i]) * 16777619u;
  }
  return h;
}

// Saves a picture as PNG, for looking at a race frame before and after a change.
void savePicture(const Image* image, const char* path) {
  if (!image || !image->valid() || !path) return;
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(image->width()) * size_t(image->height()) * 3);
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) {
      const uint32_t c = image->getPixel(x, y);
      rgb.push_back(uint8_t(c >> 16));
      rgb.push_back(uint8_t(c >> 8));
      rgb.push_back(uint8_t(c));
    }
  if (!os::writePng(path, rgb, image->width(), image->height())) std::fprintf(stderr, "could not write %s\n", path);
}

// The process's own resident memory (heap, stacks, buffers) in KiB, without the pages of
// the program and its libraries that peak RSS also counts; -1 where the system has no
// /proc.
long anonymousKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "RssAnon:", 8) == 0) kib = std::strtol(line + 8, nullptr, 10);
  std::fclose(f);
  return kib;
}

// A race page at the device's size, loaded and resumed; null when it did not load. The
// boxed page (the one that finishes) keeps its score list and ghost in the private
// runtime folder.
GameCanvas* startRace(bool boxed) {
  detectDevice();
  computeLayout();
  const int width = deviceFacts().screenWidth, height = deviceFacts().screenHeight;
  // The picture and model set as the game picks it at start-up: the desktop set (and its
  // dithered texture sampling) on monitor-sized screens, or as KESTRUNE_ART_SET says.
  const char* artSet = std::getenv("KESTRUNE_ART_SET");
  const bool forced = artSet != nullptr && (std::strcmp(artSet, "desktop") == 0 || std::strcmp(artSet, "handheld") == 0);
  setDesktopSetActive(forced ? std::strcmp(artSet, "desktop") == 0 : screenWantsDesktopSet(width, height));
  auto* app = new GameTestApp(u"game-bench");
  app->create(0, 0, width, height);
  auto* canvas = new GameCanvas(*app, true, boxed ? std::make_unique<MessageBoxPrompts>(*app) : nullptr);
  app->addChildAt(canvas, 0, 0, width, height);
  if (const char* runtime = std::getenv("KESTRUNE_RUNTIME_DIR"); boxed && runtime)
    canvas->setScoreFolder(os::fromUtf8(runtime));
  canvas->start(7, 7);
  canvas->resume();
  if (!canvas->loaded()) {
    std::fprintf(stderr, "race page did not load (is the content built?)\n");
    return nullptr;
  }
  return canvas;
}

// One frame as the main loop runs it when the bench paces frames itself (25 ms apart).
void benchFrame(GameCanvas* canvas) {
  os::sleep(25);
  canvas->runFrame();
  canvas->paint(nullptr);
}

// Child: a race at the device's size; `frames` measured frames after a warm-up, or, with
// frames = 0, frames until two seconds of processor time have gone.
int raceChild(int frames) {
  GameCanvas* canvas = startRace(false);
  if (!canvas) return 1;
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);  // countdown to GO
  canvas->vehicle()->autopilot = true;
  auto frame = [&] { benchFrame(canvas); };
  for (int i = 0; i < 80; ++i) frame();  // first placements, smoke, caches
  int allocating = 0, counted = 0;
  const double start = cpuSeconds();
  double cpu = 0;
  if (frames > 0) {
    for (int i = 0; i < frames; ++i) {
      allocations::startCounting();
      frame();
      allocations::stopCounting();
      if (!canvas->tickFlag()) {
        ++counted;
        allocating += allocations::counted() != 0;
      }
    }
    cpu = cpuSeconds() - start;
  } else {
    while (cpu < 2.0) {
      for (int i = 0; i < 20; ++i) frame();
      frames += 20;
      cpu = cpuSeconds() - start;
    }
  }
  if (const char* png = std::getenv("KS_BENCH_PICTURE")) savePicture(canvas->backBuffer(), png);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("frames %d cpu %.6f sum %08x allocating %d of %d anon %ld rss %ld\n", frames, cpu,
              pictureSum(canvas->backBuffer()), allocating, counted, anonymousKiB(), usage.ru_maxrss);
  std::fflush(stdout);
  std::_Exit(0);  // the figures are out; the page's teardown is not part of them
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Child: `frames` race frames after the warm-up, drawn with at most `threads` threads,
// each timed (frame and presentation, not the pacing nap): the median frame on the wall
// clock and in the processor time of this (the frame's) thread, the mean processor time
// of the process (every thread) per frame, and the picture. On a machine whose other
// work takes the cores, the wall clock counts their turns too; the frame thread's own
// time is what the frame costs where both cores are free (it waits for the worker only
// when the worker was held up).
int frameTimeChild(int frames, int threads) {
  setRasterThreads(threads);
  GameCanvas* canvas = startRace(false);
  if (!canvas) return 1;
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);  // countdown to GO
  canvas->vehicle()->autopilot = true;
  for (int i = 0; i < 80; ++i) benchFrame(canvas);
  std::vector<double> wall, own;
  wall.reserve(size_t(frames));
  own.reserve(size_t(frames));
  double process = 0;
  for (int i = 0; i < frames; ++i) {
    os::sleep(25);
    const double cpu = cpuSeconds(), mine = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    canvas->runFrame();
    canvas->paint(nullptr);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    own.push_back(threadCpuMs() - mine);
    process += (cpuSeconds() - cpu) * 1e3;
  }
  std::sort(wall.begin(), wall.end());
  std::sort(own.begin(), own.end());
  std::printf("frames %d wall %.4f own %.4f process %.4f sum %08x\n", frames, wall[wall.size() / 2],
              own[own.size() / 2], process / frames, pictureSum(canvas->backBuffer()));
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: the race's first second as the main loop runs it (a frame, then its 1 ms nap),
// on the virtual clock from the race's first frame: how many frames start within 1000 ms.
int firstSecondChild() {
  GameCanvas* canvas = startRace(true);
  if (!canvas) return 1;
  const uint32_t first = os::getTickCount();
  int frames = 0;
  while (os::getTickCount() - first < 1000) {
    canvas->runFrame();
    canvas->paint(nullptr);
    os::sleep(1);
    ++frames;
  }
  std::printf("frames %d\n", frames);
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: the race finished and its finish message box up over it (the game's own message
// box page, as the game shows it); `frames` measured frames after a few to settle.
int finishChild(int frames) {
  GameCanvas* canvas = startRace(true);
  if (!canvas) return 1;
  for (int i = 0; i < 6; ++i) canvas->onTick(1.0f);  // countdown to GO
  canvas->vehicle()->autopilot = true;
  for (int i = 0; i < 80; ++i) benchFrame(canvas);
  canvas->stageFinished();
  if (!canvas->isMessageShowing()) {
    std::fprintf(stderr, "the finish box did not show\n");
    return 1;
  }
  // The first frame with the box draws its new text: its glyphs are rasterised and kept.
  allocations::startCounting();
  benchFrame(canvas);
  allocations::stopCounting();
  const int first = allocations::counted();
  for (int i = 0; i < 9; ++i) benchFrame(canvas);
  int allocating = 0, total = 0;
  for (int i = 0; i < frames; ++i) {
    allocations::startCounting();
    benchFrame(canvas);
    allocations::stopCounting();
    total += allocations::counted();
    allocating += allocations::counted() != 0;
  }
  if (const char* png = std::getenv("KS_BENCH_PICTURE")) savePicture(canvas->backBuffer(), png);
  std::printf("frames %d sum %08x allocating %d allocations %d showing %d first %d\n", frames,
              pictureSum(canvas->backBuffer()), allocating, total, canvas->isMessageShowing() ? 1 : 0, first);
  std::fflush(stdout);
  std::_Exit(0);
}

// Child: the intro page of the menus, `frames` frames 100 ms apart after a warm-up of
// one whole turn of the title movies (its three files are decoded on their first showing).
int menuChild(int frames) {
  detectDevice();
  computeLayout();
  const int width = deviceFacts().screenWidth, height = deviceFacts().screenHeight;
  // The picture and model set as the game picks it at start-up: the desktop set (and its
  // dithered texture sampling) on monitor-sized screens, or as KESTRUNE_ART_SET says.
  const char* artSet = std::getenv("KESTRUNE_ART_SET");
  const bool forced = artSet != nullptr && (std::strcmp(artSet, "desktop") == 0 || std::strcmp(artSet, "handheld") == 0);
  setDesktopSetActive(forced ? std::strcmp(artSet, "desktop") == 0 : screenWantsDesktopSet(width, height));
  auto* app = new GameTestApp(u"game-bench");
  app->create(0, 0, width, height);
  auto* canvas = new MenuCanvas(app);
  app->addChildAt(canvas, 0, 0, width, height);
  // As the game opens its first page: the template by file name from the GUI folder.
  if (!canvas->loadPage(canvas->menuFolder(), u"KS.intro.properties", false, true) || canvas->scenes().empty()) {
    std::fprintf(stderr, "intro page did not load (is the content built?)\n");
    return 1;
  }
  // KS_BENCH_EVERY_FRAME draws every frame whole: the same pictures, for comparison.
  if (std::getenv("KS_BENCH_EVERY_FRAME")) canvas->setQuietFrames(false);
  canvas->resume();
  auto frame = [&] {
    os::sleep(100);
    canvas->run(os::MSG{}, app);  // the main loop's frame: presents only what it drew
  };
  for (int i = 0; i < 90; ++i) frame();
  int allocating = 0, total = 0, drawn = 0, partial = 0;
  const double start = cpuSeconds();
  for (int i = 0; i < frames; ++i) {
    allocations::startCounting();
    frame();
    allocations::stopCounting();
    total += allocations::counted();
    allocating += allocations::counted() != 0;
    drawn += canvas->frameDrawn();
    partial += canvas->frameDrawn() && canvas->framePartial();
  }
  std::printf("frames %d cpu %.6f sum %08x allocating %d allocations %d drawn %d partly %d\n", frames,
              cpuSeconds() - start, pictureSum(canvas->backBuffer()), allocating, total, drawn, partial);
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs a shell command and returns everything it printed.
std::string capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

double numberAfter(const std::string& text, const char* key) {
  size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + std::strlen(key), nullptr);
}

bool haveValgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// Instructions callgrind counted for a command; -1 when it could not run.
double instructions(const std::string& command) {
  std::string out = capture("valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null " + command + " 2>&1");
  double collected = numberAfter(out, "Collected :");
  return collected > 0 ? collected : -1;
}

std::string self;    // this program, for the children
std::string build;   // the build folder (the game binary and its resources)
std::string runtime; // a private runtime folder for the children

std::string child(const std::string& device, const std::string& mode, int frames) {
  return "env KESTRUNE_DEVICE=" + device + " " + self + " " + mode + " " + std::to_string(frames);
}

// Wall milliseconds of a command, the median of `runs`.
double medianWallMs(const std::string& command, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The desktop race frame drawn with one thread and with two, in turns of one process
// each (the machine's other work shifts both alike): the medians of the turns' figures
// and of the two / one ratios. The pictures must be equal.
void desktopFigures(const char* device, double goalMs) {
  constexpr int kTurns = 3;
  const char* keys[3] = {"wall ", "own ", "process "};
  std::vector<double> one[3], two[3], ratio[3];
  bool same = true;
  for (int i = 0; i < kTurns; ++i) {
    const std::string a = capture(child(device, "--frame-time", 150) + " 1");
    const std::string b = capture(child(device, "--frame-time", 150) + " 2");
    const size_t sa = a.find("sum "), sb = b.find("sum ");
    same = same && sa != std::string::npos && sb != std::string::npos && a.substr(sa, 12) == b.substr(sb, 12);
    for (int k = 0; k < 3; ++k) {
      const double x = numberAfter(a, keys[k]), y = numberAfter(b, keys[k]);
      if (x <= 0 || y <= 0) {
        std::printf("race frame %s: the race did not run\n", device);
        return;
      }
      one[k].push_back(x);
      two[k].push_back(y);
      ratio[k].push_back(y / x);
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("race frame %-9s %5.2f ms of the frame thread's processor time with two threads (goal <= %.0f ms), "
              "%5.2f ms with one (two / one %.2f); both threads' %5.2f ms a frame (one %5.2f); wall %5.2f ms with "
              "two, %5.2f with one (two / one %.2f; the machine's other work included); pictures %s\n",
              device, median(two[1]), goalMs, median(one[1]), median(ratio[1]), median(two[2]), median(one[2]),
              median(two[0]), median(one[0]), median(ratio[0]), same ? "equal" : "DIFFER");
  std::fflush(stdout);
}

void raceFigures(const char* device, double goalMillions, bool callgrind) {
  std::string out = capture(child(device, "--race", 0));
  const double frames = numberAfter(out, "frames "), cpu = numberAfter(out, "cpu ");
  out = capture(child(device, "--race", 200));
  const int allocating = int(numberAfter(out, "allocating "));
  const size_t sum = out.find("sum ");
  std::printf("race frame %-8s %6.0f frames/s of processor time; picture %s; %d of 200 frames allocate "
              "(goal 0); peak RSS %.1f MiB%s; own memory at the end %.1f MiB "
              "(the rest program and library pages)\n",
              device, cpu > 0 ? frames / cpu : 0.0, sum == std::string::npos ? "?" : out.substr(sum + 4, 8).c_str(),
              allocating, numberAfter(out, "rss ") / 1024.0,
              // The memory goal is the handheld's screen's; larger screens need larger buffers.
              std::strcmp(device, "240x320") == 0 ? " (goal <= 12)" : "", numberAfter(out, "anon ") / 1024.0);
  if (callgrind) {
    const double a = instructions(child(device, "--race", 20)), b = instructions(child(device, "--race", 80));
    if (a > 0 && b > a)
      std::printf("race frame %-8s %6.2f M instructions/frame (goal <= %.1f M)\n", device, (b - a) / 60.0 / 1e6,
                  goalMillions);
  }
  std::fflush(stdout);
}

// A script that closes the game once its own clock has run `ms`.
std::string closeScript(int ms) {
  std::string path = runtime + "/close-" + std::to_string(ms) + ".txt";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f) {
    std::fprintf(f, "%d close\n", ms);
    std::fclose(f);
  }
  return path;
}

// Processor time of the game on the real clock: the title page, a tap that opens the
// intro page at 300 ms, closed at `closeMs`. -1 when it failed.
double childCpuSeconds(const std::string& game, int closeMs) {
  std::string script = runtime + "/intro-" + std::to_string(closeMs) + ".txt";
  FILE* f = std::fopen(script.c_str(), "w");
  if (!f) return -1;
  std::fprintf(f, "300 tap 120 272\n%d close\n", closeMs);
  std::fclose(f);
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  int status = std::system(("env -u KESTRUNE_CLOCK KESTRUNE_DEVICE=240x320 KESTRUNE_MSGBOX=yes KESTRUNE_SCRIPT=" +
                            script + " " + game + " >/dev/null 2>&1").c_str());
  getrusage(RUSAGE_CHILDREN, &after);
  if (status != 0) return -1;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KESTRUNE_BACKEND", "headless", 1);
  setenv("KESTRUNE_CLOCK", "virtual", 1);
  setenv("KESTRUNE_SEED", "1", 1);
  if (argc == 3 && std::strcmp(argv[1], "--race") == 0) return raceChild(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--menu") == 0) return menuChild(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--finish") == 0) return finishChild(std::atoi(argv[2]));
  if (argc >= 2 && std::strcmp(argv[1], "--first-second") == 0) return firstSecondChild();
  if (argc == 4 && std::strcmp(argv[1], "--frame-time") == 0) return frameTimeChild(std::atoi(argv[2]), std::atoi(argv[3]));

  self = argv[0];
  build = KS_BUILD_DIR;
  char pattern[] = "/tmp/kestrune-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  runtime = pattern;
  setenv("KESTRUNE_RUNTIME_DIR", pattern, 1);
  // `game_bench --desktop`: the desktop race frames alone.
  const bool desktopOnly = argc == 2 && std::strcmp(argv[1], "--desktop") == 0;
  desktopFigures("1920x1080", 4.0);
  desktopFigures("2560x1440", 8.0);
  if (desktopOnly) return std::system(("rm -rf " + runtime).c_str()) == 0 ? 0 : 1;
  const bool callgrind = haveValgrind() && std::getenv("KS_BENCH_NO_VALGRIND") == nullptr;
  if (!callgrind) std::printf("(valgrind not found: no instruction counts)\n");

  raceFigures("240x320", 5.0, callgrind);
  raceFigures("480x640", 11.0, callgrind);
  raceFigures("800x480", 11.0, callgrind);

  {
    std::string out = capture(child("240x320", "--first-second", 0));
    std::printf("frames in the race's first second (virtual clock, from its first frame) %d (goal 40)\n",
                int(numberAfter(out, "frames ")));
    out = capture(child("240x320", "--finish", 200));
    std::printf("race frame while the finish box shows %d of 200 frames allocate, %d allocations (goal 0); "
                "the box's first frame %d (its text's glyphs, kept)\n",
                int(numberAfter(out, "allocating ")), int(numberAfter(out, "allocations ")),
                int(numberAfter(out, "first ")));
    if (callgrind) {
      const double a = instructions(child("240x320", "--finish", 20)), b = instructions(child("240x320", "--finish", 80));
      if (a > 0 && b > a)
        std::printf("race frame while the finish box shows %.2f M instructions/frame (goal: like a race frame)\n",
                    (b - a) / 60.0 / 1e6);
    }
    std::fflush(stdout);
  }
  {
    std::string out = capture(child("240x320", "--menu", 50));
    const std::string every = capture("KS_BENCH_EVERY_FRAME=1 " + child("240x320", "--menu", 50));
    const size_t a = out.find("sum "), b = every.find("sum ");
    const bool same = a != std::string::npos && b != std::string::npos && out.substr(a, 12) == every.substr(b, 12);
    std::printf("menu frame (intro) last picture %s the one drawing every frame whole gives\n",
                same ? "equals" : "DIFFERS FROM");
    std::printf("menu frame (intro) %d of 50 frames allocate, %d allocations (goal 0); %d of 50 frames drew, "
                "%d of them only the rows the title movie covers\n",
                int(numberAfter(out, "allocating ")), int(numberAfter(out, "allocations ")),
                int(numberAfter(out, "drawn ")), int(numberAfter(out, "partly ")));
    if (callgrind) {
      const double a = instructions(child("240x320", "--menu", 10)), b = instructions(child("240x320", "--menu", 40));
      if (a > 0 && b > a) std::printf("menu frame (intro) %.2f M instructions/frame (goal <= 0.5 M)\n", (b - a) / 30.0 / 1e6);
    }
  }

  const std::string game = build + "/bin/game";
  const std::string env = "env KESTRUNE_DEVICE=240x320 KESTRUNE_MSGBOX=yes ";
  {
    // The script closes the game 1 ms into its own clock, right after its first frame:
    // the figure is start, first frame and shut-down together.
    const double ms = medianWallMs(env + "KESTRUNE_SCRIPT=" + closeScript(1) + " " + game, 5);
    std::printf("start to first cover frame (and exit) %.0f ms wall, median of 5 (goal <= 40 ms)\n", ms);
  }
  const std::string race = "'ARG:race /Level:7, Racer:7,PlayerName:Bench, useOpenGL:0'";
  {
    const double ms = medianWallMs(env + "KESTRUNE_SCRIPT=" + closeScript(1) + " " + game + " " + race, 3);
    std::printf("start with the race argument to first race frame (and exit) %.0f ms wall, median of 3\n", ms);
    if (callgrind) {
      const double n = instructions(env + "KESTRUNE_SCRIPT=" + closeScript(1) + " " + game + " " + race);
      if (n > 0) std::printf("start with the race argument to first race frame (and exit) %.0f M instructions (goal <= 80 M)\n", n / 1e6);
    }
  }
  {
    // Processor time while the intro page shows, on the real clock: two runs that differ
    // only in how long the intro stays, so start-up and loading cancel out.
    // The first window still holds the title movies' first decoding (each frame is
    // decoded on its first showing and kept); by the 20th second every one is decoded.
    const double a = childCpuSeconds(game, 1300), b = childCpuSeconds(game, 3300);
    if (a >= 0 && b >= 0)
      std::printf("intro page on the real clock, 1.3 s to 3.3 s (movies still decoding) %.1f %% of a core\n",
                  100.0 * (b - a) / 2.0);
    const double c = childCpuSeconds(game, 20300), d = childCpuSeconds(game, 24300);
    if (c >= 0 && d >= 0)
      std::printf("intro page on the real clock, 20.3 s to 24.3 s %.2f %% of a core (goal <= 1 %%)\n",
                  100.0 * (d - c) / 4.0);
  }
  std::string cleanup = "rm -rf " + runtime;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
