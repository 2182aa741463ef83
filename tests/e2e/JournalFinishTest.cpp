// The scripted newcomer's recorded keys drive the real game to the finish on every track,
// on the portrait handheld and on the desktop's landscape one, and the time the finish
// box shows is the one the HUD's clock stopped on (mm:ss.hh, cut to the hundredth).
// A track whose decorations, gates or vehicle handling stop the newcomer fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "GameProcess.h"
#include "RaceJournal.h"

namespace {

const char kTitle[] = "Kestrune - Daduze";

class JournalFinish : public ::testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(JournalFinish, TheNewcomersKeysFinishTheRaceAndTheTimesAgree) {
  const int level = std::get<0>(GetParam());
  GameRun run;
  run.env["KESTRUNE_DEVICE"] = std::get<1>(GetParam());
  run.env["KESTRUNE_SEED"] = "1";
  const std::string journal = run.dir() + "/newcomer.txt";
  ASSERT_TRUE(recordNewcomerJournal(journal, level));
  run.env["KESTRUNE_SCRIPT"] = journal;
  const std::string game = copyGame(run.dir() + "/game");

  run.start(game, {"ARG:race /Level:" + std::to_string(level) + ", Racer:0,PlayerName:Eve, useOpenGL:0"});
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(run.waitForEvent("race", "go", 120));
  ASSERT_TRUE(run.waitForEvent("race", "finish", 600)) << "the newcomer's keys did not finish track " << level;

  std::string finishTime, finishText, clock;
  for (auto& e : run.eventsNamed("race")) {
    if (e.size() > 3 && e[1] == "finish") finishTime = e[2], finishText = e[3];
    if (e.size() > 2 && e[1] == "clock") clock = e[2];
  }
  ASSERT_FALSE(finishTime.empty());
  const long hundredths = std::lround(std::stod(finishTime) * 1000.0) / 10;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%02ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  EXPECT_EQ(clock, shown);
  EXPECT_NE(finishText.find(std::string("Total time: ") + shown), std::string::npos) << finishText;
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, JournalFinish,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Values(std::string("240x320"), std::string("640x480"))),
                         [](const ::testing::TestParamInfo<JournalFinish::ParamType>& info) {
                           return "Track" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param);
                         });

}  // namespace
