// What the HUD tells while racing, on the generated Alberta with the autopilot, the score
// list and ghosts in the test's own folder and the event log in a file of its own: the
// lap counter, a two-second message at every checkpoint, the checkpoint and lap events
// with rising times, splits against the best race with the ghost car on and off, only the
// finish's difference without a ghost file, and one finish time to the hundredth on the
// HUD, in the finish box, in the event log and in the score file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "gui/Sprite.h"
#include "platform/System.h"
#include "race/GameCanvas.h"
#include "race/GhostRun.h"
#include "race/RaceScore.h"
#include "race/RaceTime.h"
#include "RaceApp.h"

namespace {

// Prompts that are noted, never shown.
class NotedPrompts : public RacePrompts {
 public:
  void showMessage(Canvas&, os::WStringView text, os::WStringView id, PromptButtons) override {
    lastText = os::WString(text);
    lastId = os::WString(id);
  }
  void closeMessage(Canvas&) override {}
  bool isMessageShowing(const Canvas&) const override { return false; }
  os::WString messageId(const Canvas&) const override { return lastId; }
  os::WString lastText, lastId;
};

// The race page whose exit is the test's: prompts noted, the race never left.
class HudRace : public GameCanvas {
 public:
  HudRace(Application& app, NotedPrompts* noted) : GameCanvas(app, true, std::unique_ptr<RacePrompts>(noted)), noted(noted) {}
  void finishRace(int) override {}
  void leaveRace() override {}
  NotedPrompts* noted;  // the page owns it
};

// What the HUD showed when each checkpoint (1-based, race order) was passed.
struct Passed {
  int k;
  float clock;
  os::WString message, lap;
  bool splitShown;
  float split;
};

class RaceHudTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.valid());
    folder = os::fromUtf8(scratch.path());
    events = scratch.path() + "events.log";
    ::setenv("KESTRUNE_EVENTS", events.c_str(), 1);
    app = &sharedRaceApp();
  }
  void TearDown() override {
    endRace();
    ::unsetenv("KESTRUNE_EVENTS");
  }
  void startRace(bool ghostOn = true) {
    endRace();
    std::ofstream(events, std::ios::trunc).close();
    canvas = new HudRace(*app, new NotedPrompts);
    canvas->setScoreFolder(folder);
    canvas->overrideGhostSetting(ghostOn);
    app->addChildAt(canvas, 0, 0, 240, 320);
    canvas->start(0, 0);  // Cheetah on Alberta
    canvas->resume();
    ASSERT_TRUE(canvas->loaded());
  }
  void endRace() {
    if (canvas == nullptr) return;
    app->removeChild(canvas);
    delete canvas;
    canvas = nullptr;
  }
  // Counts down, waits after GO, then lets the autopilot drive to the finish, noting the
  // HUD at every checkpoint. False when it never finished.
  bool drive(float wait, std::vector<Passed>& passed) {
    for (int i = 0; i < 6 && !canvas->raceRunning(); ++i) canvas->onTick(1.0f);
    for (int i = 0; i < int(wait / 0.025f + 0.5f); ++i) frame();
    canvas->vehicle()->autopilot = true;
    Sprite* message = canvas->findSprite(u"txtCheckpoint");
    Sprite* lap = canvas->findSprite(u"txtLap");
    Sprite* split = canvas->findSprite(u"txtSplit");
    for (int i = 0; i < 40 * 400 && !canvas->finished(); ++i) {
      const int before = canvas->checkpointsPassed();
      frame();
      if (canvas->checkpointsPassed() != before)
        passed.push_back({canvas->checkpointsPassed(), app->raceClock, message->visible ? message->text() : u"<hidden>",
                          lap->text(), bool(split->visible), canvas->lastSplit()});
    }
    return canvas->finished();
  }
  void frame() {
    canvas->update(0.025f);
    canvas->afterDraw(0.025f);
    tickClock += 0.025f;
    if (tickClock >= 1.0f) {
      tickClock -= 1.0f;
      canvas->onTick(1.0f);
    }
  }
  // The event lines "race <name> ..." split at blanks.
  std::vector<std::vector<std::string>> raceEvents(const std::string& name) const {
    std::vector<std::vector<std::string>> found;
    std::ifstream in(events);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == "race" && w[i + 1] == name) {
          found.emplace_back(w.begin() + long(i) + 2, w.end());
          break;
        }
    }
    return found;
  }

  testfolder::TestFolder scratch;
  os::WString folder;
  std::string events;
  RaceApp* app = nullptr;
  HudRace* canvas = nullptr;
  float tickClock = 0;
};

TEST_F(RaceHudTexts, LapCounterCheckpointMessagesAndEvents) {
  startRace();
  Sprite* lap = canvas->findSprite(u"txtLap");
  ASSERT_NE(lap, nullptr);
  EXPECT_FALSE(lap->visible);  // shown from GO
  std::vector<Passed> passed;
  ASSERT_TRUE(drive(0.0f, passed));
  ASSERT_EQ(passed.size(), 10u);
  for (size_t i = 0; i < passed.size(); ++i) {
    const Passed& p = passed[i];
    const int k = int(i) + 1;
    SCOPED_TRACE(k);
    EXPECT_EQ(p.k, k);
    if (i > 0) {
      EXPECT_GT(p.clock, passed[i - 1].clock);
    }
    os::WString first = k == 10 ? os::WString(u"FINISH")
                        : k == 5 ? os::WString(u"LAP 2/2")
                                 : u"CHECKPOINT " + os::fromUtf8(std::to_string(k % 5));
    EXPECT_EQ(p.message, first + u"\n\r" + raceTimeText(p.clock));
    EXPECT_EQ(p.lap, k < 5 ? u"Lap 1/2" : u"Lap 2/2");
    EXPECT_FALSE(p.splitShown);  // no best race yet
  }
  // The events: ten checkpoints and one new lap, times in seconds with three decimals.
  const auto checkpoints = raceEvents("checkpoint");
  ASSERT_EQ(checkpoints.size(), 10u);
  for (size_t i = 0; i < checkpoints.size(); ++i) {
    ASSERT_EQ(checkpoints[i].size(), 2u);
    EXPECT_EQ(checkpoints[i][0], std::to_string(i + 1));
    char expected[24];
    std::snprintf(expected, sizeof expected, "%.3f", double(passed[i].clock));
    EXPECT_EQ(checkpoints[i][1], expected);
  }
  const auto laps = raceEvents("lap");
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0], (std::vector<std::string>{"2", checkpoints[4][1]}));
  // The message goes after two seconds.
  Sprite* message = canvas->findSprite(u"txtCheckpoint");
  EXPECT_TRUE(message->visible);
  for (int i = 0; i < 82; ++i) frame();
  EXPECT_FALSE(message->visible);
}

TEST_F(RaceHudTexts, FinishTimeAgreesToTheHundredth) {
  startRace();
  std::vector<Passed> passed;
  ASSERT_TRUE(drive(0.0f, passed));
  const float t = canvas->raceTime();
  const os::WString shown = raceTimeText(t);
  // The HUD stops on the finish, not on the last whole second before it.
  EXPECT_EQ(canvas->findSprite(u"sptProgressGauge")->text(), shown);
  for (int i = 0; i < 80; ++i) frame();
  EXPECT_EQ(canvas->findSprite(u"sptProgressGauge")->text(), shown);
  EXPECT_EQ(canvas->noted->lastId, u"FINISH_RACE");
  EXPECT_NE(canvas->noted->lastText.find(u"Total time: " + shown), os::WString::npos)
      << os::toUtf8(canvas->noted->lastText);
  EXPECT_EQ(raceEvents("clock"), (std::vector<std::vector<std::string>>{{os::toUtf8(shown)}}));
  // The file: the same milliseconds in its "%8.3f" field, read back to the same text.
  std::ifstream in(scratch.path() + "KS.racescore.txt");
  std::stringstream file;
  file << in.rdbuf();
  char field[24];
  formatScoreFileTime(t, field);
  EXPECT_NE(file.str().find(std::string("time:") + field), std::string::npos) << file.str();
  RaceScoreList list;
  std::unique_ptr<RaceScore> latest;
  ASSERT_TRUE(readRaceScores(list, &latest, u"KS.", folder));
  ASSERT_NE(latest, nullptr);
  EXPECT_EQ(raceTimeText(latest->time), shown);
  // The event "race finish" names the same time.
  const auto finish = raceEvents("finish");
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_EQ(raceMilliseconds(std::strtof(finish[0][0].c_str(), nullptr)), raceMilliseconds(t));
}

TEST_F(RaceHudTexts, SplitsAgainstTheBestWithAndWithoutTheGhostCar) {
  startRace();
  std::vector<Passed> best;
  ASSERT_TRUE(drive(0.0f, best));
  for (bool ghostOn : {true, false}) {
    SCOPED_TRACE(ghostOn ? "ghost on" : "ghost off");
    startRace(ghostOn);
    EXPECT_EQ(canvas->ghostEnabled(), ghostOn);
    EXPECT_EQ(canvas->hasGhost(), ghostOn);
    EXPECT_EQ(canvas->ghostModel() != nullptr, ghostOn);
    ASSERT_EQ(canvas->bestSplits().size(), 10u);
    std::vector<Passed> passed;
    ASSERT_TRUE(drive(2.0f, passed));  // two seconds later than the best everywhere
    ASSERT_EQ(passed.size(), 10u);
    for (size_t i = 0; i < passed.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_TRUE(passed[i].splitShown);
      EXPECT_FLOAT_EQ(passed[i].split, passed[i].clock - canvas->bestSplits()[i]);
    }
    EXPECT_GT(passed[0].split, 1.0f);  // the wait after GO shows at the first checkpoint
    EXPECT_EQ(raceEvents("split").size(), 10u);
    EXPECT_EQ(raceEvents("ghost").size(), ghostOn ? 1u : 0u);
  }
}

TEST_F(RaceHudTexts, WithoutAGhostFileOnlyTheFinishShowsTheDifference) {
  startRace();
  std::vector<Passed> best;
  ASSERT_TRUE(drive(0.0f, best));
  const float bestTime = canvas->raceTime();
  ASSERT_EQ(std::remove((scratch.path() + os::toUtf8(ghostFileName(u"KS.", app->tracks[0]))).c_str()), 0);
  startRace();
  EXPECT_TRUE(canvas->bestSplits().empty());
  std::vector<Passed> passed;
  ASSERT_TRUE(drive(1.0f, passed));
  ASSERT_EQ(passed.size(), 10u);
  for (size_t i = 0; i + 1 < passed.size(); ++i) EXPECT_FALSE(passed[i].splitShown) << i + 1;
  EXPECT_TRUE(passed.back().splitShown);
  // Against the best as the score file keeps it (to the millisecond).
  EXPECT_NEAR(passed.back().split, canvas->raceTime() - bestTime, 0.001f);
}

}  // namespace
