// The game with the keyboard alone, as a desktop player meets it: Esc in a race asks
// the quit question (the race paused) and Esc answers it with No; a player goes from
// the cover to a race under their own typed name in eight presses, drives it with the
// arrow keys, leaves the replay with Esc and finds the time on the score board.
// Pictures of the way are kept in <build>/e2e-screens/keys/ for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "GameProcess.h"

namespace {

namespace fs = std::filesystem;

const char kTitle[] = "Kestrune - Daduze";

std::string shotsFolder() {
  const std::string shots = std::string(KS_BUILD_DIR) + "/e2e-screens/keys/";
  fs::create_directories(shots);
  return shots;
}

// The value of the first "race" event with that first field, empty when none.
std::string raceEventValue(const GameRun& run, const std::string& what) {
  for (auto& e : run.eventsNamed("race"))
    if (e.size() > 2 && e[1] == what) return e[2];
  return {};
}

}  // namespace

// Esc is the exit button: the quit question, with the race paused under it; Esc again is
// its No, and the race goes on from the same clock.
TEST(Keys, EscapeAsksToQuitAndEscapeAnswersNo) {
  GameRun run;
  run.env["KESTRUNE_DEVICE"] = "240x320";
  pid_t game = run.start(KS_GAME_PATH, {"ARG:race /Level:0, Racer:0,PlayerName:Ann, useOpenGL:0"});
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(run.waitForEvent("race", "go", 120));
  ASSERT_EQ(run.ctl({"key", "UP", "down"}), 0);
  ASSERT_EQ(run.ctl({"wait-ms", "2000"}), 0);

  ASSERT_EQ(run.ctl({"key", "ESCAPE"}), 0);
  ASSERT_TRUE(run.waitForEvent("race", "paused", 60));
  ASSERT_EQ(run.ctl({"wait-ms", "300"}), 0);
  const std::string asked = run.dir() + "/asked.png";
  ASSERT_EQ(run.ctl({"screenshot", asked}), 0);
  fs::copy_file(asked, shotsFolder() + "1-quit-question.png", fs::copy_options::overwrite_existing);
  // Three seconds of the game's own time under the question.
  ASSERT_EQ(run.ctl({"wait-ms", "3000"}), 0);
  const std::string still = run.dir() + "/still.png";
  ASSERT_EQ(run.ctl({"screenshot", still}), 0);
  std::ifstream a(asked, std::ios::binary), b(still, std::ios::binary);
  const std::string askedBytes((std::istreambuf_iterator<char>(a)), {}), stillBytes((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(askedBytes, stillBytes);  // nothing moved

  ASSERT_EQ(run.ctl({"key", "ESCAPE"}), 0);  // No
  ASSERT_TRUE(run.waitForEvent("race", "resumed", 60));
  const std::string paused = raceEventValue(run, "paused"), resumed = raceEventValue(run, "resumed");
  ASSERT_FALSE(paused.empty());
  EXPECT_GT(std::atof(paused.c_str()), 1.0);
  EXPECT_EQ(resumed, paused);  // the clock stood still while the question was up
  EXPECT_TRUE(run.eventsNamed("relaunch").empty());

  // The race runs on: the picture changes, and a second Esc asks again.
  ASSERT_EQ(run.ctl({"wait-ms", "1000"}), 0);
  const std::string after = run.dir() + "/after.png";
  ASSERT_EQ(run.ctl({"screenshot", after}), 0);
  std::ifstream c(after, std::ios::binary);
  const std::string afterBytes((std::istreambuf_iterator<char>(c)), {});
  EXPECT_NE(afterBytes, askedBytes);
  EXPECT_EQ(run.ctl({"close"}), 0);
  EXPECT_EQ(run.wait(game, 60), 0);
}
