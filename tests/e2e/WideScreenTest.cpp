// Wide screens: the real game on 16:9 and 21:9 panels. The race's 3D view reaches every
// column of the screen (no bars beside a 4:3 picture) with its HUD in the screen's corners;
// a resized screen re-lays the running race at once; a menu page keeps its place in the
// middle with its background continued to both edges.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "PngRead.h"

namespace {

const std::vector<std::string> kRace = {"ARG:race /Level:1, Racer:2,PlayerName:Ann, useOpenGL:0"};

// Runs the game with the script (its "@" standing for the run's folder) to its end.
void scriptedRun(GameRun& run, const std::string& device, const std::vector<std::string>& args, std::string script) {
  for (size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at + run.dir().size()))
    script.replace(at, 1, run.dir());
  std::ofstream(run.dir() + "/script.txt") << script;
  run.env["KESTRUNE_DEVICE"] = device;
  run.env["KESTRUNE_SCRIPT"] = run.dir() + "/script.txt";
  run.env["KESTRUNE_SEED"] = "1234";
  ASSERT_EQ(run.wait(run.start(KS_GAME_PATH, args), 200), 0);
}

// Columns of the picture with no pixel brighter than black: the bars of a picture that
// does not fill the screen.
int blackColumns(const RgbPicture& picture) {
  int black = 0;
  for (int x = 0; x < picture.width; ++x) {
    bool lit = false;
    for (int y = 0; y < picture.height && !lit; ++y) lit = picture.rgbAt(x, y) != 0;
    if (!lit) ++black;
  }
  return black;
}

struct Placed {
  int x = 0, y = 0, w = 0, h = 0;
};

// The race page's last reported layout: its size, and where an object of it lies.
bool lastRaceLayout(const GameRun& run, int& width, int& height, const std::string& object, Placed& where) {
  bool found = false;
  bool inRace = false;
  for (const auto& e : run.events()) {
    if (e.size() < 3) continue;
    if (e[0] == "layout") {
      inRace = e[1].find("KS.GameCanvas") != std::string::npos;
      if (inRace) std::istringstream(e[2]) >> width >> height;
    } else if (inRace && e[0] == "object" && e[1].size() > object.size() &&
               e[1].compare(e[1].size() - object.size(), object.size(), object) == 0) {
      std::string kind;
      std::istringstream(e[2]) >> kind >> where.x >> where.y >> where.w >> where.h;
      found = true;
    }
  }
  return found;
}

class WideRace : public ::testing::TestWithParam<const char*> {};

TEST_P(WideRace, TheRaceFillsTheScreenWithItsHudInTheCorners) {
  const std::string device = GetParam();
  GameRun run;
  scriptedRun(run, device, kRace,
              "6000 key UP down\n"
              "8000 screenshot @/race.png\n"
              "8200 close\n");
  RgbPicture shot;
  ASSERT_TRUE(readRgbPng(run.dir() + "/race.png", shot));
  EXPECT_EQ(std::to_string(shot.width) + "x" + std::to_string(shot.height), device);
  EXPECT_EQ(blackColumns(shot), 0) << "bars beside the race";
  int width = 0, height = 0;
  Placed exit;
  ASSERT_TRUE(lastRaceLayout(run, width, height, "/exitButton", exit));
  EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), device) << "the race page is the whole screen";
  // The quit button keeps to the top right corner, as on the handheld's own screen.
  EXPECT_GT(exit.x + exit.w, width - width / 20);
  EXPECT_LT(exit.y, height / 20);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WideRace, ::testing::Values("1920x1080", "2560x1080"),
                         [](const auto& info) { return std::string(info.param); });

TEST(WideScreen, AResizedScreenReLaysTheRunningRaceAtOnce) {
  GameRun run;
  scriptedRun(run, "1920x1080", kRace,
              "6000 key UP down\n"
              "7000 resize 2560 1080\n"
              "7300 screenshot @/wider.png\n"
              "7400 resize 1440 1080\n"
              "7700 screenshot @/narrower.png\n"
              "7800 close\n");
  struct Expected {
    const char* shot;
    int width;
  };
  for (const Expected& e : {Expected{"wider", 2560}, Expected{"narrower", 1440}}) {
    RgbPicture shot;
    ASSERT_TRUE(readRgbPng(run.dir() + "/" + e.shot + ".png", shot)) << e.shot;
    EXPECT_EQ(shot.width, e.width) << e.shot;
    EXPECT_EQ(shot.height, 1080) << e.shot;
    EXPECT_EQ(blackColumns(shot), 0) << e.shot << ": the race was not drawn over the whole new screen";
  }
  int width = 0, height = 0;
  Placed speedometer;
  ASSERT_TRUE(lastRaceLayout(run, width, height, "/fpsButton", speedometer));
  EXPECT_EQ(width, 1440);
  EXPECT_EQ(height, 1080);
  EXPECT_GT(speedometer.x, width * 3 / 4) << "the speedometer keeps to the bottom right corner";
  EXPECT_GT(speedometer.y, height * 3 / 4);
}

TEST(WideScreen, AMenuPageStaysInTheMiddleWithItsBackgroundToBothEdges) {
  GameRun run;
  scriptedRun(run, "1920x1080", {},
              "2500 screenshot @/cover.png\n"
              "2600 close\n");
  RgbPicture shot;
  ASSERT_TRUE(readRgbPng(run.dir() + "/cover.png", shot));
  ASSERT_EQ(shot.width, 1920);
  EXPECT_EQ(blackColumns(shot), 0) << "black bars beside the page";
  for (const auto& e : run.eventsNamed("layout")) {
    ASSERT_GE(e.size(), 3u);
    int w = 0, h = 0, left = 0, top = 0;
    std::istringstream(e[2]) >> w >> h >> left >> top;
    EXPECT_EQ(w, 1440) << e[1] << " keeps its 4:3 layout";
    EXPECT_EQ(left, 240) << e[1] << " in the middle of the screen";
  }
}

}  // namespace
