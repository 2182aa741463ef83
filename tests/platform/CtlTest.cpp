// kestrune-ctl against a running helper process: waiting for its window, keys to the
// focus window, taps routed to the window under the point, screenshots as PNG files
// (screen surface and raw frame buffers of other layouts), and closing the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PngRead.h"
#include "TestSupport.h"
#include "platform/NativeWindows.h"

namespace {

int ctl(const std::vector<std::string>& args, std::string* output = nullptr) {
  return kstest::runProgram(kstest::ctlPath(), args, output);
}

TEST(CtlTest, RoundTripWithARunningGame) {
  EXPECT_NE(ctl({"wait-window", "Kestrune - Daduze", "--timeout", "0.2"}), 0) << "nothing runs yet";
  kstest::Helper game;
  ASSERT_TRUE(kstest::startHelper(game, {"window", "Pavlet_WINDOW", "Kestrune - Daduze"}));
  ASSERT_EQ(ctl({"wait-window", "Kestrune - Daduze", "--timeout", "10"}), 0);
  std::string line;

  ASSERT_EQ(ctl({"key", "LEFT"}), 0);
  ASSERT_TRUE(kstest::waitLine(game, "key ", line));
  EXPECT_EQ(line, "key down 37 top");
  ASSERT_TRUE(kstest::waitLine(game, "key ", line));
  EXPECT_EQ(line, "key up 37 top");
  ASSERT_EQ(ctl({"key", "ACTION", "down"}), 0);
  ASSERT_TRUE(kstest::waitLine(game, "key ", line));
  EXPECT_EQ(line, "key down 134 top");
  ASSERT_EQ(ctl({"key", "0xC1", "up"}), 0);
  ASSERT_TRUE(kstest::waitLine(game, "key ", line));
  EXPECT_EQ(line, "key up 193 top");
  EXPECT_NE(ctl({"key", "NOSUCHKEY"}), 0);

  // The child lies at (20, 40): a tap at screen (30, 45) is its client point (10, 5).
  ASSERT_EQ(ctl({"tap", "30", "45"}), 0);
  ASSERT_TRUE(kstest::waitLine(game, "mouse ", line));
  EXPECT_EQ(line, "mouse 513 10 5 child");
  ASSERT_TRUE(kstest::waitLine(game, "mouse ", line));
  EXPECT_EQ(line, "mouse 514 10 5 child");
  ASSERT_EQ(ctl({"tap", "200", "300"}), 0);
  ASSERT_TRUE(kstest::waitLine(game, "mouse ", line));
  EXPECT_EQ(line, "mouse 513 200 300 top");
  ASSERT_TRUE(kstest::waitLine(game, "mouse ", line));
  // Once the double-click time has passed on the game's clock, the same spot again is
  // a new press, not a double click.
  ASSERT_EQ(ctl({"wait-ms", "600", "--timeout", "20"}), 0);
  ASSERT_EQ(ctl({"tap", "200", "300"}), 0);
  ASSERT_TRUE(kstest::waitLine(game, "mouse ", line));
  EXPECT_EQ(line, "mouse 513 200 300 top");

  std::string png = kstest::makeTempFolder() + "/shot.png";
  ASSERT_EQ(ctl({"screenshot", png}), 0);
  RgbPicture shot;
  ASSERT_TRUE(readRgbPng(png, shot));
  const int w = shot.width, h = shot.height;
  ASSERT_EQ(w, 240);
  ASSERT_EQ(h, 320);
  EXPECT_EQ(shot.at(5, 5)[0], 255);    // red top half
  EXPECT_EQ(shot.at(5, 5)[2], 0);
  EXPECT_EQ(shot.at(5, 300)[2], 255);  // blue bottom half
  EXPECT_EQ(shot.at(5, 300)[0], 0);
  EXPECT_EQ(shot.at(105, 105)[1], 255);  // green square
  EXPECT_EQ(shot.at(105, 105)[0], 0);

  ASSERT_EQ(ctl({"close"}), 0);
  ASSERT_TRUE(kstest::waitLine(game, "close top", line));
  ASSERT_TRUE(kstest::waitLine(game, "destroy top", line));
  EXPECT_EQ(kstest::waitExit(game), 0);
  std::string error;
  EXPECT_NE(ctl({"key", "LEFT"}, &error), 0) << "the game is gone";
  EXPECT_NE(ctl({"close"}), 0);
}

TEST(CtlTest, DrawingOnTheScreenReachesASeparateRawFrameBuffer) {
  // The helper paints the screen surface red above, blue below, then a green 10x10
  // square at (100, 100) reported as a rectangle of its own.
  const char* const devices[] = {"240x320,raw=480x640", "240x320,fb=landscape"};
  for (const char* device : devices) {
    kstest::Helper game;
    ASSERT_TRUE(kstest::startHelper(game, {"window", "SHOT", "shot game"}, {std::string("KESTRUNE_DEVICE=") + device}));
    std::string line;
    ASSERT_TRUE(kstest::waitLine(game, "ready ", line)) << device;
    std::string png = kstest::makeTempFolder() + "/shot.png";
    ASSERT_EQ(ctl({"--title", "shot game", "screenshot", png}), 0) << device;
    RgbPicture shot;
    ASSERT_TRUE(readRgbPng(png, shot)) << device;
    const int w = shot.width, h = shot.height;
    int scale = w / 240;
    EXPECT_EQ(h, 320 * scale) << device;
    EXPECT_EQ(shot.at(0, 0)[0], 255) << device;
    EXPECT_EQ(shot.at(w - 1, h - 1)[2], 255) << device;
    EXPECT_EQ(shot.at(100 * scale, 100 * scale)[1], 255) << device;
    EXPECT_EQ(shot.at(110 * scale - 1, 110 * scale - 1)[1], 255) << device;
    EXPECT_EQ(shot.at(110 * scale, 110 * scale)[1], 0) << device;
    EXPECT_EQ(shot.at(110 * scale, 110 * scale)[0], 255) << device;
    ASSERT_EQ(ctl({"--title", "shot game", "close"}), 0);
    EXPECT_EQ(kstest::waitExit(game), 0);
  }
}

struct RawCase {
  const char* device;
  int width, height;
};

TEST(CtlTest, ScreenshotsShowTheRawFrameBufferWhenTheGameDrewThere) {
  // The helper paints left half green, right half red and a white top-left pixel,
  // addressed through the pitches, so the picture is the same whatever the layout.
  const RawCase cases[] = {{"240x320,raw=480x640", 480, 640}, {"320x240,fb=landscape", 320, 240},
                           {"240x320,fb=landscape", 240, 320}};
  for (const RawCase& c : cases) {
    kstest::Helper game;
    ASSERT_TRUE(kstest::startHelper(game, {"raw", "raw game"}, {std::string("KESTRUNE_DEVICE=") + c.device}));
    std::string line;
    ASSERT_TRUE(kstest::waitLine(game, "ready ", line)) << c.device;
    std::string png = kstest::makeTempFolder() + "/raw.png";
    ASSERT_EQ(ctl({"--title", "raw game", "screenshot", png}), 0) << c.device;
    RgbPicture shot;
    ASSERT_TRUE(readRgbPng(png, shot)) << c.device;
    const int w = shot.width, h = shot.height;
    EXPECT_EQ(w, c.width) << c.device;
    EXPECT_EQ(h, c.height) << c.device;
    const uint8_t* corner = shot.at(0, 0);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 255 * 3) << c.device;
    EXPECT_EQ(shot.at(1, h - 1)[1], 255) << c.device;      // green on the left
    EXPECT_EQ(shot.at(w - 1, h - 1)[0], 255) << c.device;  // red on the right
    EXPECT_EQ(shot.at(w - 1, h - 1)[1], 0) << c.device;
    ASSERT_EQ(ctl({"--title", "raw game", "close"}), 0);
    EXPECT_EQ(kstest::waitExit(game), 0);
  }
}

}  // namespace
