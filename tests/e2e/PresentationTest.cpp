// Every way a frame reaches the screen shows the player the same picture: the same race
// moment, driven by the same input script, captured on device profiles that take the
// GAPI frame buffer, the raw frame buffer, a landscape-scanned panel (rotation 4), both
// panels turned upside down at start-up (rotations 1 and 2), the handheld quirk's fixed
// buffer, and a high-resolution panel where every pixel is doubled. (Displays turned by
// a quarter change the screen's shape, so their pictures cannot match; presentDirect's
// own tests cover every rotation pixel by pixel.)
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "GameProcess.h"
#include "PngRead.h"

namespace {

using Picture = RgbPicture;

int litPixels(const Picture& picture) {
  int lit = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) lit += picture.rgbAt(x, y) != 0;
  return lit;
}

Picture raceMoment(const std::string& device) {
  GameRun run;
  std::ofstream(run.dir() + "/script.txt") << "4000 key UP down\n5500 key RIGHT down\n6200 key RIGHT up\n"
                                           << "7000 screenshot " << run.dir() << "/shot.png\n7200 close\n";
  run.env["KESTRUNE_SCRIPT"] = run.dir() + "/script.txt";
  run.env["KESTRUNE_SEED"] = "99";
  run.env["KESTRUNE_DEVICE"] = device;
  EXPECT_EQ(run.wait(run.start(KS_GAME_PATH, {"ARG:race /Level:4, Racer:5,PlayerName:Eve, useOpenGL:0"}), 120), 0);
  Picture picture;
  EXPECT_TRUE(readRgbPng(run.dir() + "/shot.png", picture)) << device;
  return picture;
}

}  // namespace

TEST(Presentation, EveryPathShowsTheSamePicture) {
  Picture reference = raceMoment("240x320");
  ASSERT_EQ(reference.width, 240);
  ASSERT_EQ(reference.height, 320);
  ASSERT_GT(litPixels(reference), 240 * 320 / 2);  // a real picture, not an empty screen

  const char* samePixels[] = {
      "240x320,os=5",                          // raw frame buffer, rotation 0
      "240x320,fb=landscape",                  // landscape-scanned panel, rotation 4
      "240x320,fb=landscape,orientation=2",    // the same panel turned upside down, rotation 1
      "240x320,orientation=2",                 // a portrait panel turned upside down, rotation 2
      "240x320,oem=hp ipaq h3800",             // the handheld quirk
  };
  for (const char* device : samePixels) {
    SCOPED_TRACE(device);
    Picture shot = raceMoment(device);
    ASSERT_EQ(shot.width, 240);
    ASSERT_EQ(shot.height, 320);
    EXPECT_TRUE(shot.rgb == reference.rgb);
  }

  // A high-resolution panel under the same screen metrics: every pixel a 2 x 2 block.
  Picture doubled = raceMoment("240x320,raw=480x640");
  ASSERT_EQ(doubled.width, 480);
  ASSERT_EQ(doubled.height, 640);
  int differing = 0;
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) differing += doubled.rgbAt(x, y) != reference.rgbAt(x / 2, y / 2);
  EXPECT_EQ(differing, 0);
}

TEST(Presentation, LandscapeAndSquareDevicesShowTheRace) {
  // Screens whose frame buffer is as wide as the screen itself are not turned.
  for (const char* device : {"320x240", "240x240", "480x640"}) {
    SCOPED_TRACE(device);
    Picture shot = raceMoment(device);
    ASSERT_GT(shot.width, 0);
    EXPECT_GT(litPixels(shot), shot.width * shot.height / 2);
  }
}
