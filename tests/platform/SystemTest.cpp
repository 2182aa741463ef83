// System services: the virtual clock, message box answers and their event lines,
// registry reads, paths, process creation with a command line, and device profiles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/Backend.h"
#include "platform/Device.h"
#include "platform/NativeWindows.h"
#include "platform/Screen.h"
#include "platform/System.h"
#include "platform/Threads.h"

using namespace os;

namespace {

// The whole file as bytes; a file that cannot be opened, or is not yet written, gives an empty
// string, which the process test's polling loop reads as "not ready yet".
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VirtualClockTest, RunsAreDeterministicAndSleepsMoveTimeExactly) {
  std::string first, second;
  // The helper runs twice before the skip check, so it must exit with 0 whether or not the clock
  // is virtual; only the comparison of the two outputs needs the virtual clock.
  ASSERT_EQ(kstest::runProgram(kstest::helperPath(), {"ticks"}, &first), 0);
  ASSERT_EQ(kstest::runProgram(kstest::helperPath(), {"ticks"}, &second), 0);
  // KESTRUNE_CLOCK=virtual is inherited from the test environment.
  if (!clockIsVirtual()) GTEST_SKIP() << "needs KESTRUNE_CLOCK=virtual";
  // Equal output from two separate runs means the clock does not depend on real time. The last
  // value follows from the one before it: 10040 + 143 × 7 = 11041.
  EXPECT_EQ(first, second);
  // 143 passes of 7 ms are the first to reach 1000 ms.
  EXPECT_EQ(first, "start 10000\nslept 10040\nframes 143 11041\n");
}

TEST(VirtualClockTest, WaitingForAMessageMovesVirtualTimeOn) {
  if (!clockIsVirtual()) GTEST_SKIP() << "needs KESTRUNE_CLOCK=virtual";
  uint32_t before = getTickCount();
  // The message arrives after 60 ms of real time, so getMessage really blocks. The thread is
  // joined only after the message is taken.
  std::thread poster([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    postMessage(0, WM_USER + 9, 0, 0);
  });
  MSG msg;
  ASSERT_TRUE(getMessage(msg));
  poster.join();
  EXPECT_EQ(msg.message, WM_USER + 9u);
  // Only a lower bound and whole 10 ms slices are checked, not 60 ms, because how many slices pass
  // during a real-time wait is not fixed. A sleep, in contrast, moves the clock by exactly its
  // length.
  uint32_t waited = getTickCount() - before;
  EXPECT_GE(waited, 10u);
  EXPECT_EQ(waited % 10, 0u) << "the wait advances in whole slices";
  uint32_t t = getTickCount();
  os::sleep(250);
  EXPECT_EQ(getTickCount() - t, 250u);
}

// An empty string does not unset the variable; the helper is started with it set to nothing.
struct BackendCase {
  const char* backend;  // KESTRUNE_BACKEND ("" for none)
  const char* display;  // DISPLAY ("" for none)
  const char* picked;
};

TEST(BackendTest, PickedFromTheVariableElseByWhetherADisplayWorks) {
  const BackendCase cases[] = {
      {"", "", "headless"},
      {"headless", "", "headless"},
      {"sdl", "", "headless"},          // cannot start without a display: falls back
      {"bogus", "", "headless"},
      {"", ":199", "headless"},        // a display that does not answer
      {"headless", ":199", "headless"},
  };
  for (const BackendCase& c : cases) {
    std::string out;
    kstest::Helper h;
    // WAYLAND_DISPLAY is set empty in every case, so DISPLAY is the only display the helper is
    // given. A display that is named but does not answer, such as :199, falls back to headless
    // like no display at all.
    ASSERT_TRUE(kstest::startHelper(h, {"backend"}, {std::string("KESTRUNE_BACKEND=") + c.backend,
                                                     std::string("DISPLAY=") + c.display, "WAYLAND_DISPLAY="}));
    std::string line;
    ASSERT_TRUE(kstest::waitLine(h, "backend ", line)) << c.backend << " " << c.display;
    EXPECT_EQ(line, std::string("backend ") + c.picked) << c.backend << " " << c.display;
    EXPECT_EQ(kstest::waitExit(h), 0);
  }
}

struct BoxCase {
  uint32_t type;
  const char* policy;  // KESTRUNE_MSGBOX, or null
  int answer;
  const char* word;
};

TEST(MessageBoxTest, HeadlessBoxesFollowThePolicyOrTheDefaultButtonAndAreLogged) {
  if (!backendIsHeadless()) GTEST_SKIP() << "headless policy";
  // Every box is logged to this file. The expected text grows by one line per case and is compared
  // once, after all the boxes.
  std::string events = kstest::makeTempFolder() + "/events.txt";
  ::setenv("KESTRUNE_EVENTS", events.c_str(), 1);
  const BoxCase cases[] = {
      {MB_YESNO | MB_ICONEXCLAMATION, nullptr, IDYES, "yes"},
      {MB_YESNO | MB_DEFBUTTON2, nullptr, IDNO, "no"},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, nullptr, IDCANCEL, "cancel"},
      {MB_OK, nullptr, IDOK, "ok"},
      {MB_OKCANCEL | MB_DEFBUTTON2, nullptr, IDCANCEL, "cancel"},
      {MB_YESNO, "no", IDNO, "no"},
      {MB_YESNO | MB_DEFBUTTON2, "yes", IDYES, "yes"},
      {MB_OKCANCEL, "cancel", IDCANCEL, "cancel"},
      {MB_OK, "yes", IDOK, "ok"},          // a box without that button gives its default
      {MB_YESNO, "bogus", IDYES, "yes"},
  };
  std::string expected;
  for (const BoxCase& c : cases) {
    // With no policy the default button answers: MB_DEFBUTTON2 on a yes/no box gives IDNO. A
    // policy naming a button the box lacks, such as "yes" on MB_OK, or an unknown word, also falls
    // back to the default.
    if (c.policy) ::setenv("KESTRUNE_MSGBOX", c.policy, 1);
    else ::unsetenv("KESTRUNE_MSGBOX");
    EXPECT_EQ(messageBox(0, u"'game' needs 6.0MB memory.\nIngore?", u"Memory Warning", c.type), c.answer)
        << "type " << c.type << " policy " << (c.policy ? c.policy : "-");
    // The newline in the text is logged as the two characters backslash and n, so each box stays
    // on one tab-separated line.
    expected += std::string("msgbox\tMemory Warning\t'game' needs 6.0MB memory.\\nIngore?\t") + c.word + "\n";
  }
  ::unsetenv("KESTRUNE_MSGBOX");
  EXPECT_EQ(readFile(events), expected);

  // A fresh file, so the second batch is read without the box lines.
  events += ".2";
  ::setenv("KESTRUNE_EVENTS", events.c_str(), 1);
  EXPECT_TRUE(openDocument(u"\\work\\manual\\index.html", {}));
  logEvent("page", u"cover");
  logEvent("exit", u"0", {}, {});
  logEvent("odd", u"", u"two\tfields\r");
  ::unsetenv("KESTRUNE_EVENTS");
  // Empty trailing fields add nothing, but an empty middle field still leaves its tab, which gives
  // the double tab after "odd". A tab or carriage return inside a field is escaped the same way as
  // the newline.
  EXPECT_EQ(readFile(events), "document\t\\work\\manual\\index.html\npage\tcover\nexit\t0\nodd\t\ttwo\\tfields\\r\n");
}

// Every answer is compared against the active device profile, so the test holds for any profile.
// The lower-case key path at the bytes read shows that key names match regardless of case.
TEST(RegistryTest, ReadsAreAnsweredFromTheDeviceProfile) {
  const DeviceProfile& p = deviceProfile();
  // The value starts at 99 so that the keyboard check sees a value the read actually wrote.
  uint32_t value = 99;
  ASSERT_TRUE(registryReadDword(RegistryRoot::CurrentUser, u"Software\\Microsoft\\Shell", u"HasKeyboard", value));
  EXPECT_EQ(value, p.hasKeyboard ? 1u : 0u);
  EXPECT_EQ(registryValueExists(RegistryRoot::LocalMachine, u"Hardware\\DeviceMap\\Touch", u"CalibrationData"),
            p.hasTouch);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(registryReadBytes(RegistryRoot::LocalMachine, u"hardware\\devicemap\\touch", u"CalibrationData", bytes),
            p.hasTouch);
  EXPECT_LE(bytes.size(), 128u) << "fits the buffer the game reads it into";
  EXPECT_EQ(registryKeyExists(RegistryRoot::LocalMachine, u"T9 Input Method"), p.hasKeypad);
  EXPECT_FALSE(registryKeyExists(RegistryRoot::LocalMachine, u"Software\\Nothing"));
  EXPECT_FALSE(registryReadDword(RegistryRoot::CurrentUser, u"Software\\Microsoft\\Shell", u"Other", value));
}

TEST(PathsTest, ModuleAndTemporaryPathsAreGamePathsAndTheTemporaryFolderIsPrivate) {
  // The path is in game form: backslashes only, and it names the test program.
  WString module = modulePath();
  EXPECT_EQ(module.find(u'/'), WString::npos);
  EXPECT_NE(module.find(u"\\platform_tests"), WString::npos);
  WString temp = tempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), u'\\');
  EXPECT_EQ(temp, tempPath());
  // The game path becomes a host path by swapping separators. lstat is used so that a symbolic
  // link does not pass as the folder.
  std::string host = toUtf8(temp);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  struct stat st;
  ASSERT_EQ(::lstat(host.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may read or plant files there";
  EXPECT_EQ(st.st_uid, ::getuid());
  // A folder private to each process: its mode bits for group and others are clear, it belongs to
  // this user, and its path has this process id as a whole component.
  EXPECT_NE(host.find("/" + std::to_string(::getpid()) + "/"), std::string::npos)
      << "each process has its own, so a relaunch never empties its predecessor's files";
}

TEST(ProcessTest, CreateProcessPassesTheCommandLineWhole) {
  // The child inherits KS_HELPER_OUT because it is set before createProcess, and it is unset again
  // afterwards so later tests do not see it.
  std::string out = kstest::makeTempFolder() + "/cmdline.txt";
  ::setenv("KS_HELPER_OUT", out.c_str(), 1);
  WString helper = fromUtf8(kstest::helperPath());
  for (char16_t& c : helper) {
    if (c == u'/') c = u'\\';
  }
  // Spaces, a slash and commas inside the arguments must reach the child unchanged, as one string.
  const char16_t* line = u"cmdline ARG:race /Level:3, Racer:2,PlayerName:Ann, useOpenGL:0";
  ASSERT_TRUE(createProcess(helper, line));
  ::unsetenv("KS_HELPER_OUT");
  std::string text;
  // Polls for up to 500 × 10 ms = 5 s, until the child has written its file.
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = readFile(out);
  }
  EXPECT_EQ(text, toUtf8(line));
  // A failed launch must leave an error code that formats to a message that is not empty.
  EXPECT_FALSE(createProcess(u"\\nonexistent\\game", u"ARG:intro"));
  EXPECT_FALSE(formatErrorMessage(getLastError()).empty());
}

struct ProfileCase {
  const char* text;
  bool ok;
  // The expected fields after parsing. The pitches are byte steps through the raw frame buffer for
  // one pixel along x and along y.
  int32_t w, h, rawW, rawH, xPitch, yPitch, os, orientation;
  const char* oem;
};

TEST(DeviceProfileTest, DescriptionsParse) {
  // Worked pitches: for 240x320, y steps one row of 240 × 2 bytes = 480; raw=480x640 gives 960.
  // With fb=landscape the panel is turned: x steps back a whole column, −(320 × 2) = −640, and y
  // steps 2. The hp ipaq oem cases give those turned pitches without fb=, and fb=portrait keeps
  // them upright. os defaults to 4 and orientation to 0. raw=none gives zeros and cannot be
  // combined with fb=.
  const ProfileCase cases[] = {
      {"240x320", true, 240, 320, 240, 320, 2, 480, 4, 0, "Kestrune Desktop Handheld"},
      {"480x640", true, 480, 640, 480, 640, 2, 960, 4, 0, nullptr},
      {"240x240", true, 240, 240, 240, 240, 2, 480, 4, 0, nullptr},
      {"240x320,raw=480x640", true, 240, 320, 480, 640, 2, 960, 4, 0, nullptr},
      {"320x240,fb=landscape", true, 320, 240, 320, 240, -480, 2, 4, 0, nullptr},
      {"240x320,fb=landscape", true, 240, 320, 240, 320, -640, 2, 4, 0, nullptr},
      {"240x320,oem=hp ipaq h3800", true, 240, 320, 240, 320, -640, 2, 4, 0, "hp ipaq h3800"},
      {"240x320,oem=HP iPAQ H3870,fb=portrait", true, 240, 320, 240, 320, 2, 480, 4, 0, "HP iPAQ H3870"},
      {"240x320, os=5, orientation=1", true, 240, 320, 240, 320, 2, 480, 5, 1, nullptr},
      {"240x320,raw=none", true, 240, 320, 0, 0, 0, 0, 4, 0, nullptr},
      {"240x320,orientation=3", false, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {"240x320,raw=none,fb=landscape", false, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {"240*320", false, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {"99999x320", false, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {"240x320,colour=red", false, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {"", false, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
  for (const ProfileCase& c : cases) {
    DeviceProfile p;
    ASSERT_EQ(parseDeviceProfile(c.text, p), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(p.screenWidth, c.w) << c.text;
    EXPECT_EQ(p.screenHeight, c.h) << c.text;
    EXPECT_EQ(p.rawWidth, c.rawW) << c.text;
    EXPECT_EQ(p.rawHeight, c.rawH) << c.text;
    EXPECT_EQ(p.rawXPitch, c.xPitch) << c.text;
    EXPECT_EQ(p.rawYPitch, c.yPitch) << c.text;
    EXPECT_EQ(p.osMajor, c.os) << c.text;
    EXPECT_EQ(p.orientation, c.orientation) << c.text;
    if (c.oem) {
      EXPECT_EQ(p.oemInfo, c.oem) << c.text;
    }
  }
  DeviceProfile hiRes;
  ASSERT_TRUE(parseDeviceProfile("240x320,raw=480x640", hiRes));
  // A raw panel larger than the screen turns the DRAM buffer on by default; dram=0 turns it off.
  EXPECT_TRUE(hiRes.gapiDramBuffer) << "a high-resolution panel draws through the raw buffer";
  ASSERT_TRUE(parseDeviceProfile("240x320,raw=480x640,dram=0", hiRes));
  EXPECT_FALSE(hiRes.gapiDramBuffer);
  ASSERT_TRUE(parseDeviceProfile("240x320", hiRes));
  EXPECT_FALSE(hiRes.gapiDramBuffer);
  DeviceProfile flags;
  ASSERT_TRUE(parseDeviceProfile("240x320,keyboard,touch=0,keypad=1,dram=1,mem=5", flags));
  EXPECT_TRUE(flags.hasKeyboard);
  EXPECT_FALSE(flags.hasTouch);
  EXPECT_TRUE(flags.hasKeypad);
  EXPECT_TRUE(flags.gapiDramBuffer);
  // mem is given in MiB: 5 << 20 = 5,242,880 bytes.
  EXPECT_EQ(flags.freeMemory, 5ull << 20);
}

TEST(DeviceTest, ADesktopWindowsScreenIsItsPixelSizeWithinTheShapesAndSizesDrawn) {
  struct SizeCase {
    int windowW, windowH, w, h;
  };
  // Worked cases: 3440x1440 caps the width at 2560 and keeps the shape, 2560 × 1440 / 3440 =
  // 1071.6, truncated to 1071. 4000x1000 keeps the 12:5 limit, 1000 × 12 / 5 = 2400. 320x200 is
  // scaled by 2.4 to 768x480.
  const SizeCase cases[] = {
      {1920, 1080, 1920, 1080},  // 16:9 as it is
      {2560, 1080, 2560, 1080},  // the "21:9" panels
      {3440, 1440, 2560, 1071},  // wider than drawn: the largest picture of its shape
      {3840, 2160, 2560, 1440},
      {1024, 768, 1024, 768},    // 4:3
      {800, 1000, 800, 600},     // narrower than 4:3: a 4:3 picture in bars
      {4000, 1000, 2400, 1000},  // wider than 12:5 likewise
      {320, 200, 768, 480},      // too small for a page: enlarged, the shape kept
  };
  for (const SizeCase& c : cases) {
    int32_t w = 0, h = 0;
    desktopScreenSize(c.windowW, c.windowH, w, h);
    EXPECT_EQ(w, c.w) << c.windowW << "x" << c.windowH;
    EXPECT_EQ(h, c.h) << c.windowW << "x" << c.windowH;
  }
}

TEST(ScreenTest, TheReferenceRawFrameBufferIsTheScreenItself) {
  const DeviceProfile& p = deviceProfile();
  // An empty profile name also counts as the reference 240x320 profile.
  if (p.name != "240x320" && !p.name.empty()) GTEST_SKIP() << "reference profile only";
  PixelSurface& screen = screenSurface();
  EXPECT_EQ(screen.width, getSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(screen.height, getSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(screen.pitch, screen.width * 2);
  const RawFrameBuffer& raw = rawFrameBuffer();
  // The raw buffer is the screen's own memory, not a copy of it.
  ASSERT_EQ(raw.origin, static_cast<uint8_t*>(screen.bits));
  // Drawn through the raw buffer at (3, 2), seen on the screen and in a capture.
  *reinterpret_cast<uint16_t*>(raw.origin + 3 * raw.xPitch + 2 * raw.yPitch) = 0x07E0;
  // With the reference pitches, pixel (3, 2) lies at 3 × 2 + 2 × 480 = 966 bytes from the origin.
  // 0x07E0 is all six green bits, which expand to 255.
  markRawFrameBufferDirty();
  std::vector<uint8_t> rgb;
  int32_t w, h;
  captureScreen(rgb, w, h);
  ASSERT_EQ(w, 240);
  ASSERT_EQ(h, 320);
  // The capture is row-major RGB, three bytes a pixel, so (2 × 240 + 3) × 3 is the start of the
  // written pixel.
  const uint8_t* px = &rgb[(2 * 240 + 3) * 3];
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
}

// The shown-frame record: a line per frame shown, its time and the game thread's work
// since the previous frame. Processor time spent counts; a nap between frames does not.
TEST(ScreenTest, TheFrameRecordCountsAFramesWorkAndNotItsNaps) {
  // Setting KESTRUNE_FRAME_TIMES makes each shown frame append "time work" to this file. Both
  // values are in microseconds, going by the bounds below.
  const std::string file = kstest::makeTempFolder() + "/frames";
  ASSERT_EQ(setenv("KESTRUNE_FRAME_TIMES", file.c_str(), 1), 0);
  auto threadCpuMs = [] {
    timespec t{};
    // Processor time of this thread only, in milliseconds, so the sleep adds nothing to it.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
  };
  const RawFrameBuffer& raw = rawFrameBuffer();
  auto showAFrame = [&](uint16_t pixel) {
    *reinterpret_cast<uint16_t*>(raw.origin) = pixel;
    markRawFrameBufferDirty();
    showScreen();
  };
  showAFrame(0xF800);
  const double from = threadCpuMs();
  volatile uint32_t spin = 0;
  while (threadCpuMs() - from < 20) spin = spin + 1;
  threadSleep(60);
  showAFrame(0x07E0);
  unsetenv("KESTRUNE_FRAME_TIMES");
  std::istringstream lines(readFile(file));
  std::vector<std::pair<long long, long long>> frames;
  // Reads pairs until the stream fails. Earlier tests may already have shown frames, so only the
  // last two lines are used.
  for (long long at, work; lines >> at >> work;) frames.emplace_back(at, work);
  ASSERT_GE(frames.size(), 2u);
  const auto& [shownAt, work] = frames.back();
  EXPECT_GE(shownAt - frames[frames.size() - 2].first, 80000);  // 20 ms of work and a 60 ms nap apart
  EXPECT_GE(work, 20000);
  // At least 20 ms of work but under 60 ms, which shows the nap is not counted as work.
  EXPECT_LT(work, 60000);
}

// The page shows the screen through the RGBA capture: the screenshots' picture, each
// channel in its byte, opaque.
TEST(ScreenTest, TheRgbaCaptureIsTheScreenshotsPicture) {
  const DeviceProfile& p = deviceProfile();
  if (p.name != "240x320" && !p.name.empty()) GTEST_SKIP() << "reference profile only";
  const RawFrameBuffer& raw = rawFrameBuffer();
  const struct {
    int x, y;
    uint16_t pixel;
    uint8_t r, g, b;
  } kColours[] = {{0, 0, 0xF800, 255, 0, 0}, {5, 1, 0x001F, 0, 0, 255}, {239, 319, 0x8410, 132, 130, 132}};
  for (const auto& c : kColours) *reinterpret_cast<uint16_t*>(raw.origin + c.x * raw.xPitch + c.y * raw.yPitch) = c.pixel;
  markRawFrameBufferDirty();
  std::vector<uint8_t> rgb;
  int32_t w = 0, h = 0;
  captureScreen(rgb, w, h);
  std::vector<uint32_t> rgba;
  int32_t rw = 0, rh = 0;
  captureScreenRgba(rgba, rw, rh);
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  ASSERT_EQ(rgba.size(), size_t(w) * size_t(h));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(rgba.data());
  for (const auto& c : kColours) {
    // Each RGBA pixel is four bytes in memory order red, green, blue, alpha, whatever the host's
    // byte order.
    const uint8_t* at = bytes + (size_t(c.y) * 240 + size_t(c.x)) * 4;
    EXPECT_EQ(at[0], c.r) << c.x << "," << c.y;
    EXPECT_EQ(at[1], c.g) << c.x << "," << c.y;
    EXPECT_EQ(at[2], c.b) << c.x << "," << c.y;
  }
  size_t differing = 0;
  // Every pixel, not just the three written, must match the RGB capture and be fully opaque.
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint8_t* a = bytes + i * 4;
    const uint8_t* b = &rgb[i * 3];
    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != 255) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
