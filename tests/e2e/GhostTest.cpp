// Racing one's own ghost through the real game, on the virtual clock: a first race on a
// track leaves its ghost file beside the score list; the next race there shows the ghost
// car and the split at the first checkpoint; a slower race leaves the file as it was, a
// faster one replaces it; a ghost file cut short, or "Ghost" off on the options page, gives a
// plain race. The driver is the race tests' scripted newcomer, its presses delayed to make
// a run slower by exactly that much. Pictures are kept in <build>/e2e-screens/ghost/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "PngRead.h"
#include "RaceJournal.h"

namespace {

namespace fs = std::filesystem;

const char kTitle[] = "Kestrune - Daduze";

// What a ghost file says of its race: the finish time and the race clock at each
// checkpoint, read as the game writes them (little-endian, after the magic, the version,
// the track's and the vehicle's names and the interval). Empty splits when unreadable.
struct GhostFacts {
  std::string vehicle;
  float finish = 0;
  std::vector<float> splits;
};

GhostFacts readGhost(const std::string& bytes) {
  GhostFacts facts;
  size_t at = 8 + 2;
  auto u16 = [&](uint32_t& v) {
    if (at + 2 > bytes.size()) return false;
    v = uint8_t(bytes[at]) | uint32_t(uint8_t(bytes[at + 1])) << 8;
    at += 2;
    return true;
  };
  auto u32 = [&](uint32_t& v) {
    if (at + 4 > bytes.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    at += 4;
    return true;
  };
  auto f32 = [&](float& f) {
    uint32_t v = 0;
    if (!u32(v)) return false;
    std::memcpy(&f, &v, 4);
    return true;
  };
  uint32_t length = 0, splits = 0, frames = 0;
  float interval = 0;
  if (bytes.compare(0, 7, "KSGHOST") != 0 || !u16(length)) return facts;
  at += length;  // the track
  if (!u16(length) || at + length > bytes.size()) return facts;
  facts.vehicle = bytes.substr(at, length);
  at += length;
  if (!f32(interval) || !f32(facts.finish) || !u32(splits) || !u32(frames) || splits > 64) return facts;
  for (uint32_t i = 0; i < splits; ++i) {
    float s = 0;
    if (!f32(s)) return GhostFacts{};
    facts.splits.push_back(s);
  }
  return facts;
}

class GhostRaces : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recordNewcomerJournal(run.dir() + "/newcomer.txt", 0));
    journal = readFile(run.dir() + "/newcomer.txt");
    copyGame(run.dir() + "/game");
    run.env["KESTRUNE_DEVICE"] = "240x320";
    run.env["KESTRUNE_SEED"] = "1";
    fs::create_directories(shots);
  }

  // One race on Alberta in the Cheetah: the newcomer's presses delayed by delayMs, with
  // screenshots at the given milliseconds after GO (up to a second past the finish).
  // Returns the finish time (0 when the race did not finish); the window is closed over
  // the finish box.
  float race(int delayMs, const std::vector<std::pair<int, std::string>>& screenshots = {}) {
    std::string script = delayJournal(journal, delayMs);
    for (const auto& [ms, file] : screenshots) {
      fs::remove(file);  // a picture the game did not take is no old one read again
      script = insertScriptLine(script, ms, "screenshot " + file);
    }
    const std::string scriptFile = run.dir() + "/script-" + std::to_string(++races) + ".txt";
    if (!writeFile(scriptFile, script)) return 0;
    run.env["KESTRUNE_SCRIPT"] = scriptFile;
    const size_t finishesBefore = finishEvents().size();
    const pid_t game = run.start(run.dir() + "/game/bin/game", {"ARG:race /Level:0, Racer:0,PlayerName:Eve, useOpenGL:0"});
    if (run.ctl({"wait-window", kTitle, "--timeout", "60"}) != 0) return 0;
    for (int i = 0; i < 2000 && finishEvents().size() == finishesBefore; ++i) usleep(50000);
    const auto finishes = finishEvents();
    // A second of the game's time for the script's lines just past the finish.
    run.ctl({"wait-ms", "1000"});
    run.ctl({"close"});
    EXPECT_EQ(run.wait(game, 60), 0);
    if (finishes.size() == finishesBefore) return 0;
    return float(std::atof(finishes.back()[2].c_str()));
  }

  std::vector<std::vector<std::string>> finishEvents() const { return raceEvents("finish"); }
  std::vector<std::vector<std::string>> raceEvents(const std::string& what) const {
    std::vector<std::vector<std::string>> out;
    for (auto& e : run.eventsNamed("race"))
      if (e.size() > 2 && e[1] == what) out.push_back(e);
    return out;
  }
  std::string ghostBytes() const { return readFile(ghostFile); }

  GameRun run;
  std::string journal;
  int races = 0;
  const std::string ghostFile = run.dir() + "/game/resources/GUI/KS.ghost-Alberta.dat";
  const std::string shots = std::string(KS_BUILD_DIR) + "/e2e-screens/ghost/";
};

// The split's colours on the HUD, as the 16-bit screen shows them: red behind, green ahead.
const uint8_t kBehind[3] = {255, 105, 74}, kAhead[3] = {90, 230, 107};

// How many pixels of the split's place on the HUD (80 x 26 at 80, 98) are near colour.
int splitPixels(const RgbPicture& picture, const uint8_t* colour) {
  int n = 0;
  for (int y = 98; y < 124 && y < picture.height; ++y)
    for (int x = 80; x < 160 && x < picture.width; ++x) {
      const uint8_t* p = picture.at(x, y);
      n += std::abs(p[0] - colour[0]) < 12 && std::abs(p[1] - colour[1]) < 12 && std::abs(p[2] - colour[2]) < 12;
    }
  return n;
}

// How many pixels inside the box are yellow (the cars' bodies, seen through or not).
int yellowPixels(const RgbPicture& picture, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1 && y < picture.height; ++y)
    for (int x = x0; x < x1 && x < picture.width; ++x) {
      const uint8_t* p = picture.at(x, y);
      n += p[0] > p[2] + 40 && p[1] > p[2] + 20;
    }
  return n;
}

}  // namespace

// A first race leaves its ghost; a second one, a second slower from GO, races it: the
// ghost car drives ahead, the first checkpoint shows "+1.00", and the ghost file is left
// byte for byte as it was.
TEST_F(GhostRaces, TheNextRaceChasesTheGhostAndASlowerOneLeavesIt) {
  // The player still waits at the start line, with no ghost yet (GO's plate gone).
  const float first = race(1000, {{1300, shots + "0-no-ghost.png"}});
  ASSERT_GT(first, 0) << "the first race did not finish";
  const std::string ghost = ghostBytes();
  ASSERT_FALSE(ghost.empty()) << "no ghost beside the score list";
  const GhostFacts facts = readGhost(ghost);
  EXPECT_EQ(facts.vehicle, "Cheetah");
  EXPECT_NEAR(facts.finish, first, 0.0015f);
  ASSERT_EQ(facts.splits.size(), 10u);  // five checkpoints a lap, two laps
  EXPECT_TRUE(raceEvents("ghost").empty());
  EXPECT_TRUE(raceEvents("split").empty());

  // The ghost car starts at GO while the player waits two seconds: 1.8 s after GO it is
  // ahead on the road. Half a second past the first checkpoint its split is on the HUD.
  const int splitShotMs = int((facts.splits[0] + 1.0f + 0.5f) * 1000.0f);
  // The finish box, half a second after the finish, tells the difference to the best.
  const int finishShotMs = int((first + 1.0f + 0.5f) * 1000.0f);
  const float second = race(2000, {{1800, shots + "1-ghost-ahead.png"},
                                   {splitShotMs, shots + "2-split-behind.png"},
                                   {finishShotMs, shots + "6-finish-behind.png"}});
  ASSERT_GT(second, 0) << "the second race did not finish";
  const auto loaded = raceEvents("ghost");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0][2], "Cheetah");
  ASSERT_GT(loaded[0].size(), 3u);
  EXPECT_NEAR(std::atof(loaded[0][3].c_str()), first, 0.0015);
  EXPECT_FALSE(raceEvents("ghost-shown").empty());
  const auto splits = raceEvents("split");
  ASSERT_EQ(splits.size(), 10u);
  for (auto& split : splits) EXPECT_EQ(split[2], "+1.00");  // the same line, a second later
  EXPECT_NEAR(second, first + 1.0f, 0.03f);
  EXPECT_EQ(ghostBytes(), ghost) << "a slower race replaced the ghost";

  // The pictures: the ghost car ahead of the player's, and the red split under the clock.
  RgbPicture alone, ahead, split;
  ASSERT_TRUE(readRgbPng(shots + "0-no-ghost.png", alone));
  ASSERT_TRUE(readRgbPng(shots + "1-ghost-ahead.png", ahead));
  ASSERT_TRUE(readRgbPng(shots + "2-split-behind.png", split));
  // The waiting player's car from behind and the road just ahead of it (above its roof
  // on the screen): there the ghost drives off, its see-through yellow body over the road.
  const int alonePixels = yellowPixels(alone, 40, 100, 200, 140), ghostPixels = yellowPixels(ahead, 40, 100, 200, 140);
  std::printf("[ NOTE ] yellow pixels ahead of the waiting car: %d alone, %d with the ghost\n", alonePixels, ghostPixels);
  EXPECT_GT(ghostPixels, alonePixels + 100) << "no ghost car on the road ahead";
  EXPECT_GT(splitPixels(split, kBehind), 20) << "no red split on the HUD";
  EXPECT_EQ(splitPixels(alone, kBehind), 0);
  EXPECT_TRUE(fs::exists(shots + "6-finish-behind.png"));
}

// A race that beats the ghost's time replaces it: "−1.00" at the first checkpoint, and
// the file keeps the new race.
TEST_F(GhostRaces, AFasterRaceReplacesTheGhost) {
  const float first = race(1000);
  ASSERT_GT(first, 0) << "the first race did not finish";
  const std::string ghost = ghostBytes();
  ASSERT_FALSE(ghost.empty());

  const int splitShotMs = int((readGhost(ghost).splits.at(0) - 1.0f + 0.5f) * 1000.0f);
  const float second = race(0, {{splitShotMs, shots + "3-split-ahead.png"}});
  ASSERT_GT(second, 0) << "the second race did not finish";
  RgbPicture split;
  ASSERT_TRUE(readRgbPng(shots + "3-split-ahead.png", split));
  EXPECT_GT(splitPixels(split, kAhead), 20) << "no green split on the HUD";
  EXPECT_EQ(splitPixels(split, kBehind), 0);
  ASSERT_EQ(raceEvents("ghost").size(), 1u);
  const auto splits = raceEvents("split");
  ASSERT_FALSE(splits.empty());
  EXPECT_EQ(splits[0][2], "\u22121.00");
  EXPECT_NEAR(second, first - 1.0f, 0.03f);
  const std::string replaced = ghostBytes();
  EXPECT_NE(replaced, ghost);
  const GhostFacts facts = readGhost(replaced);
  EXPECT_NEAR(facts.finish, second, 0.0015f);
  ASSERT_FALSE(facts.splits.empty());
  EXPECT_NEAR(facts.splits[0], readGhost(ghost).splits.at(0) - 1.0f, 0.03f);
}

// A ghost file cut in half on disk gives a plain race: no ghost car, no split but the
// finish's against the score list's best, no message; and that race, the best, writes a
// sound ghost again. (Every other way a ghost
// file can be spoilt is tried on the race page alone, much faster than real races.)
TEST_F(GhostRaces, ACutGhostFileGivesAPlainRace) {
  ASSERT_GT(race(1000), 0);
  const std::string ghost = ghostBytes();
  ASSERT_GT(ghost.size(), 100u);
  ASSERT_TRUE(writeFile(ghostFile, ghost.substr(0, ghost.size() / 2)));
  const float second = race(0);
  ASSERT_GT(second, 0);
  EXPECT_TRUE(raceEvents("ghost").empty());
  const auto splits = raceEvents("split");
  ASSERT_EQ(splits.size(), 1u);
  EXPECT_EQ(splits[0][2], "\u22121.00");  // a second faster than the first race
  EXPECT_TRUE(run.eventsNamed("msgbox").empty());
  EXPECT_NEAR(readGhost(ghostBytes()).finish, second, 0.0015f);
}

// "Ghost" switched off on the real options page: the next race shows no ghost car and no
// split, yet, being the best, it still becomes the track's ghost for when it is on again.
TEST_F(GhostRaces, WithTheGhostOffTheRaceIsPlainButStillKeepsTheBest) {
  const float first = race(1000);
  ASSERT_GT(first, 0) << "the first race did not finish";
  const std::string ghost = ghostBytes();
  ASSERT_FALSE(ghost.empty());

  run.env.erase("KESTRUNE_SCRIPT");
  const pid_t menus = run.start(run.dir() + "/game/bin/game", {"ARG:intro"});
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(waitForPageEvent(run, "KS.intro.properties"));
  ASSERT_EQ(run.ctl({"key", "ESCAPE"}), 0);  // closes the welcome note
  ASSERT_EQ(run.ctl({"key", "DOWN"}), 0);    // "Options"
  ASSERT_EQ(run.ctl({"key", "RETURN"}), 0);
  ASSERT_TRUE(waitForPageEvent(run, "KS.gsetting.properties"));
  ASSERT_EQ(run.ctl({"wait-ms", "600"}), 0);
  ASSERT_EQ(run.ctl({"tap", "160", "231"}), 0);  // the "Ghost" box (96 x 18 at 124, 222)
  ASSERT_EQ(run.ctl({"wait-ms", "300"}), 0);
  ASSERT_EQ(run.ctl({"screenshot", shots + "4-options-ghost-off.png"}), 0);
  ASSERT_EQ(run.ctl({"key", "ESCAPE"}), 0);  // back; the page keeps its settings
  ASSERT_EQ(run.ctl({"wait-ms", "600"}), 0);
  const std::string settings = readFile(run.dir() + "/game/resources/GUI/KS.gsetting.properties");
  const size_t line = settings.find("\nchkGhost=");
  ASSERT_NE(line, std::string::npos);
  EXPECT_NE(settings.substr(line, settings.find('\n', line + 1) - line).find("status:0"), std::string::npos)
      << settings.substr(line, 200);
  EXPECT_EQ(run.ctl({"close"}), 0);
  EXPECT_EQ(run.wait(menus, 60), 0);

  const int splitShotMs = int((readGhost(ghost).splits.at(0) - 1.0f + 0.5f) * 1000.0f);
  const float second = race(0, {{splitShotMs, shots + "5-ghost-off.png"}});
  ASSERT_GT(second, 0) << "the race did not finish";
  // No ghost car, but the splits against the best race stay (read from its file).
  EXPECT_TRUE(raceEvents("ghost").empty());
  EXPECT_TRUE(raceEvents("ghost-shown").empty());
  EXPECT_EQ(raceEvents("split").size(), 10u);
  RgbPicture picture;
  ASSERT_TRUE(readRgbPng(shots + "5-ghost-off.png", picture));
  EXPECT_GT(splitPixels(picture, kAhead), 20);
  EXPECT_LT(second, first);
  EXPECT_NEAR(readGhost(ghostBytes()).finish, second, 0.0015f) << "the best race kept no ghost";
}
