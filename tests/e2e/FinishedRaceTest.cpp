// The whole road of a finished race across the real processes, on the virtual clock: a
// player drives from GO to the finish (the race tests' scripted newcomer), OKs the
// finish box, watches the replay and leaves it, and the relaunched game shows the
// score board with the new record in its place among the track's earlier ones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameProcess.h"
#include "RaceJournal.h"

namespace fs = std::filesystem;

namespace {

const char kTitle[] = "Kestrune - Daduze";

// The score file's line for a key ("-1", "0", ...), or empty.
std::string record(const std::string& scores, const std::string& key) {
  size_t at = 0;
  while (at < scores.size()) {
    size_t end = scores.find('\n', at);
    if (end == std::string::npos) end = scores.size();
    const std::string line = scores.substr(at, end - at);
    if (line.rfind(key + "=", 0) == 0 || line.rfind(key + " =", 0) == 0) return line;
    at = end + 1;
  }
  return "";
}

bool pageLoaded(const GameRun& run, const std::string& name) {
  for (auto& e : run.eventsNamed("page"))
    if (e.size() > 1 && e[1].size() >= name.size() && e[1].compare(e[1].size() - name.size(), name.size(), name) == 0)
      return true;
  return false;
}

}  // namespace

// The player is the race tests' scripted newcomer: its key presses, recorded by an
// in-process race on the same track with the same seed and frame times, are played into
// the real process from the moment of GO.
TEST(FinishedRace, FinishReplayAndTheScoreBoardShowsTheNewTime) {
  GameRun run;
  run.env["KESTRUNE_DEVICE"] = "240x320";
  run.env["KESTRUNE_SEED"] = "1";
  const std::string journal = run.dir() + "/newcomer.txt";
  ASSERT_TRUE(recordNewcomerJournal(journal, 0));
  run.env["KESTRUNE_SCRIPT"] = journal;
  const std::string game = copyGame(run.dir() + "/game");
  const std::string scoreFile = run.dir() + "/game/resources/GUI/KS.racescore.txt";
  // Alberta's earlier times: one faster and one slower than the newcomer drives.
  std::ofstream(scoreFile) << "0 = track:Alberta, racer:Fay, vehicle:Rocky, date:2026/12/01, time:  40.000, speed:0\n"
                              "1 = track:Yukon, racer:Gus, vehicle:Oxygen, date:2026/12/02, time:  90.000, speed:0\n"
                              "2 = track:Alberta, racer:Hal, vehicle:Thunder, date:2026/12/03, time: 900.000, speed:0\n";
  const std::string shots = std::string(KS_BUILD_DIR) + "/e2e-screens/finished-race/";
  fs::create_directories(shots);

  pid_t race = run.start(game, {"ARG:race /Level:0, Racer:0,PlayerName:Eve, useOpenGL:0"});
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(run.waitForEvent("race", "go", 120));
  ASSERT_TRUE(run.waitForEvent("race", "finish", 600)) << "the newcomer's keys did not finish the race";
  std::string finishTime, finishText;
  for (auto& e : run.eventsNamed("race"))
    if (e.size() > 3 && e[1] == "finish") finishTime = e[2], finishText = e[3];
  ASSERT_FALSE(finishTime.empty());

  // The finish box tells the time as the HUD's clock stopped on it (mm:ss.hh, cut).
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double t = std::stod(finishTime);
  const long ms = std::lround(t * 1000.0), hundredths = ms / 10;
  char shown[64];
  std::snprintf(shown, sizeof shown, "%02ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  EXPECT_NE(finishText.find(std::string("Total time: ") + shown), std::string::npos) << finishText;
  std::string clock;
  for (auto& e : run.eventsNamed("race"))
    if (e.size() > 2 && e[1] == "clock") clock = e[2];
  EXPECT_EQ(clock, shown);
  ASSERT_EQ(run.ctl({"screenshot", shots + "1-finish.png"}), 0);

  // OK, then Yes to the replay: it plays, and a tap on its exit leaves the race.
  ASSERT_EQ(run.ctl({"tap", "120", "200"}), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_EQ(run.ctl({"tap", "77", "200"}), 0);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_EQ(run.ctl({"screenshot", shots + "2-replay.png"}), 0);
  EXPECT_TRUE(run.eventsNamed("relaunch").empty()) << "the replay ended by itself";
  EXPECT_TRUE(fs::exists(scoreFile));
  // The score is on disk as soon as the race finishes: closing the window during the
  // finish box or the replay must not lose it.
  EXPECT_NE(record(readFile(scoreFile), "-1"), "") << "the score is written as the race finishes";
  ASSERT_EQ(run.ctl({"tap", "206", "300"}), 0);

  ASSERT_TRUE(run.waitForEvent("relaunch", "ARG:scoreboard", 60));
  EXPECT_EQ(run.wait(race, 60), 0);
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  for (int i = 0; i < 300 && !pageLoaded(run, "KS.scoreboard.properties"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(pageLoaded(run, "KS.scoreboard.properties"));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ASSERT_EQ(run.ctl({"screenshot", shots + "3-scoreboard.png"}), 0);
  // The board's latest row shows the time the HUD and the box showed.
  std::string board;
  for (auto& e : run.eventsNamed("scoreboard"))
    if (e.size() > 2 && e[1] == "latest") board = e[2];
  EXPECT_EQ(board, shown);

  // The new record is the latest and sits between Alberta's faster and slower times;
  // the other track's record keeps its place.
  const std::string scores = readFile(scoreFile);
  char time[32];
  std::snprintf(time, sizeof time, "time:%8.3f", t);
  const std::string latest = record(scores, "-1");
  SCOPED_TRACE(scores);
  EXPECT_NE(latest.find("track:Alberta, racer:Eve, vehicle:Cheetah"), std::string::npos) << latest;
  EXPECT_NE(latest.find(time), std::string::npos) << latest << " / " << time;
  EXPECT_NE(record(scores, "0").find("racer:Fay"), std::string::npos);
  EXPECT_NE(record(scores, "1").find("racer:Gus"), std::string::npos);
  EXPECT_NE(record(scores, "2").find("racer:Eve"), std::string::npos) << scores;
  EXPECT_NE(record(scores, "3").find("racer:Hal"), std::string::npos) << scores;
  run.ctl({"close"});
}

// The replay from the race page, in the real process: after a finished (demo) race, OK and
// Yes start the replay; it plays (the picture moves), runs on past its length instead of
// ending by itself, and a tap on its Exit leaves the race for the intro page.
TEST(FinishedRace, ReplayPlaysUntilItsExitIsTapped) {
  GameRun run;
  run.env["KESTRUNE_DEVICE"] = "240x320";
  const std::string shots = std::string(KS_BUILD_DIR) + "/e2e-screens/replay/";
  fs::create_directories(shots);
  pid_t race = run.start(KS_GAME_PATH, {"ARG:race /Level:0, Racer:0,PlayerName:Ann, useOpenGL:0, exercise"});
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(run.waitForEvent("race", "finish", 400));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_EQ(run.ctl({"tap", "120", "200"}), 0);  // OK on the finish box (200 x 116, centred)
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_EQ(run.ctl({"tap", "77", "200"}), 0);  // Yes to "Watch Video Replay?"
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_EQ(run.ctl({"screenshot", shots + "1-replay.png"}), 0);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_EQ(run.ctl({"screenshot", shots + "2-replay-later.png"}), 0);
  const std::string first = readFile(shots + "1-replay.png"), later = readFile(shots + "2-replay-later.png");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, later) << "the replay does not move";
  EXPECT_TRUE(run.eventsNamed("relaunch").empty()) << "the replay ended by itself";
  // Exit sits at the bottom right of the replay's HUD (178, 288, 56 x 24).
  ASSERT_EQ(run.ctl({"tap", "206", "300"}), 0);
  ASSERT_TRUE(run.waitForEvent("relaunch", "", 60)) << "a tap on Exit did not end the replay";
  bool intro = false;
  for (auto& e : run.eventsNamed("relaunch"))
    for (auto& field : e) intro = intro || field.find("ARG:intro") != std::string::npos;
  EXPECT_TRUE(intro);
  EXPECT_EQ(run.wait(race, 60), 0);
  if (run.ctl({"wait-window", kTitle, "--timeout", "30"}) == 0) run.ctl({"close"});
}
