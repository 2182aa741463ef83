// The rescue key in the real game: a player who steers into the border and keeps pressing
// there is offered the rescue, and R reaches the race page and puts the car back (the
// event log shows "race rescue" with the race clock), at both a desktop and a handheld
// screen size. Pictures of the hint and of the moment after the rescue are kept in
// <build>/e2e-screens/rescue/ for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;

const char kTitle[] = "Kestrune - Daduze";

std::string raceEventValue(const GameRun& run, const std::string& what) {
  for (auto& e : run.eventsNamed("race"))
    if (e.size() > 2 && e[1] == what) return e[2];
  return {};
}

}  // namespace

TEST(RescueKey, RAtTheBorderPutsTheCarBackAndIsLogged) {
  const std::string shots = std::string(KS_BUILD_DIR) + "/e2e-screens/rescue/";
  fs::create_directories(shots);
  for (const std::string device : {"640x480", "240x320"}) {
    SCOPED_TRACE(device);
    GameRun run;
    // Played in the game's own milliseconds from GO: full left until the car meets the
    // border nearly head-on, then straight on against it, where the border holds it; the
    // hint is photographed after more than three seconds there, then R.
    const std::string hint = shots + device + "-1-hint.png", rescued = shots + device + "-2-rescued.png";
    std::ofstream(run.dir() + "/script.txt") << "0 after race go\n"
                                                "0 key UP down\n"
                                                "0 key LEFT down\n"
                                                "1600 key LEFT up\n"
                                                "7000 screenshot " << hint << "\n"
                                                "7050 key UP up\n"
                                                "7100 key R\n"
                                                "7300 screenshot " << rescued << "\n";
    run.env["KESTRUNE_SCRIPT"] = run.dir() + "/script.txt";
    run.env["KESTRUNE_DEVICE"] = device;
    run.env["KESTRUNE_SEED"] = "1";
    fs::remove(hint);
    fs::remove(rescued);
    pid_t game = run.start(KS_GAME_PATH, {"ARG:race /Level:0, Racer:0,PlayerName:Ann, useOpenGL:0"});
    ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
    ASSERT_TRUE(run.waitForEvent("race", "rescue", 120));
    ASSERT_EQ(run.ctl({"wait-ms", "500"}), 0);
    EXPECT_TRUE(fs::exists(hint));
    EXPECT_TRUE(fs::exists(rescued));
    // The clock of the rescue: a little over seven seconds after GO.
    const double at = std::atof(raceEventValue(run, "rescue").c_str());
    EXPECT_GT(at, 6.5);
    EXPECT_LT(at, 8.0);
    EXPECT_EQ(run.ctl({"close"}), 0);
    EXPECT_EQ(run.wait(game, 60), 0);
  }
}
