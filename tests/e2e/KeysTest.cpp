// The game with the keyboard alone, as a desktop player meets it: Esc in a race asks
// the quit question (the race paused) and Esc answers it with No; a player goes from
// the cover to a race under their own typed name in eight presses, drives it with the
// arrow keys, leaves the replay with Esc and finds the time on the score board.
// Pictures of the way are kept in <build>/e2e-screens/keys/ for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "GameProcess.h"
#include "RaceJournal.h"

namespace {

namespace fs = std::filesystem;

const char kTitle[] = "Kestrune - Daduze";

std::string shotsFolder() {
  const std::string shots = std::string(KS_BUILD_DIR) + "/e2e-screens/keys/";
  fs::create_directories(shots);
  return shots;
}

size_t raceEvents(const GameRun& run, const std::string& what) {
  size_t n = 0;
  for (auto& e : run.eventsNamed("race")) n += e.size() > 1 && e[1] == what;
  return n;
}

// A 16-bit stereo capture: its header's rate, and how many of its 0.1 s stretches are
// audible, and whether left and right ever differ (the music's channels are panned).
struct CaptureLook {
  uint32_t rate = 0;
  int channels = 0, bits = 0;
  size_t stretches = 0, audible = 0;
  bool leftRightDiffer = false;
};

CaptureLook lookAt(const std::string& wave) {
  CaptureLook look;
  if (wave.size() < 44) return look;
  auto le = [&wave](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(wave[at + size_t(i)])) << (8 * i);
    return v;
  };
  look.channels = int(le(22, 2));
  look.rate = le(24, 4);
  look.bits = int(le(34, 2));
  if (look.channels != 2 || look.bits != 16 || look.rate == 0) return look;
  const size_t frames = (wave.size() - 44) / 4, stretch = look.rate / 10;
  for (size_t start = 0; start + stretch <= frames; start += stretch) {
    double energy = 0;
    for (size_t f = start; f < start + stretch; ++f) {
      const int16_t l = int16_t(le(44 + 4 * f, 2)), r = int16_t(le(44 + 4 * f + 2, 2));
      energy += double(l) * l + double(r) * r;
      look.leftRightDiffer = look.leftRightDiffer || std::abs(l - r) > 256;
    }
    ++look.stretches;
    look.audible += energy / double(2 * stretch) > 200.0 * 200.0;  // louder than -44 dB
  }
  return look;
}

// The last logged state of a page object with text ("visible", "hidden"), or empty when
// no page reported it.
std::string objectState(const GameRun& run, const std::string& name) {
  std::string state;
  for (auto& e : run.eventsNamed("object"))
    if (e.size() > 2 && e[1] == name) state = e[2].size() > 1 && e[2].back() == '1' ? "visible" : "hidden";
  return state;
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

// Enter during the fly-in skips it: 3, 2, 1 and GO come at short steps and the race
// runs within a second and a half of the press; without a press the fly-in and the
// one-second count stay. The pictures of both starts, the first checkpoint's message and
// the lap counter after the line are kept in <build>/e2e-screens/start/ at the
// landscape 640 x 480 and the portrait 240 x 320 screen (the exercise race drives).
TEST(Keys, EnterAtTheStartSkipsToGo) {
  const std::string shots = std::string(KS_BUILD_DIR) + "/e2e-screens/start/";
  fs::create_directories(shots);
  for (const char* device : {"640x480", "240x320"}) {
    SCOPED_TRACE(device);
    for (bool press : {true, false}) {
      SCOPED_TRACE(press ? "Enter pressed" : "nothing pressed");
      GameRun run;
      run.env["KESTRUNE_DEVICE"] = device;
      const std::string name = shots + device + (press ? "-quick-" : "-slow-");
      for (const char* shot : {"0-flyin", "1-three", "2-two", "3-one", "4-go", "5-checkpoint", "6-lap"})
        fs::remove(name + shot + ".png");  // no old picture is taken for a new one
      // The script's timed lines in the order of their times, then the lines that wait
      // for the race's events.
      std::vector<std::pair<int, std::string>> lines = {{300, "screenshot " + name + "0-flyin.png"}};
      // The count's steps: 0.35 s after a press at 1.2 s, else the ticks from about 4.5 s;
      // GO is taken just after it comes.
      const int first = press ? 1260 : 4500, step = press ? 350 : 1000;
      if (press) lines.push_back({1200, "key RETURN"});
      const char* counts[3] = {"1-three", "2-two", "3-one"};
      for (int i = 0; i < 3; ++i) lines.push_back({first + i * step, "screenshot " + name + counts[i] + ".png"});
      // A marker 1.5 s after the press: Esc asks to quit (the event names the race clock,
      // still 0 before GO) and Esc again answers No.
      lines.push_back({2700, "key ESCAPE"});
      lines.push_back({2800, "key ESCAPE"});
      std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string script;
      for (const auto& [ms, line] : lines) script += std::to_string(ms) + " " + line + "\n";
      script += "0 after race go\n150 screenshot " + name + "4-go.png\n";
      if (press) {
        script += "0 after race checkpoint\n300 screenshot " + name + "5-checkpoint.png\n";
        script += "0 after race lap\n300 screenshot " + name + "6-lap.png\n";
      }
      const std::string scriptFile = run.dir() + "/script.txt";
      ASSERT_TRUE(writeFile(scriptFile, script));
      run.env["KESTRUNE_SCRIPT"] = scriptFile;
      pid_t game = run.start(KS_GAME_PATH, {"ARG:race /Level:0, Racer:0,PlayerName:Ann, useOpenGL:0, exercise"});
      ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
      ASSERT_TRUE(run.waitForEvent("race", "go", 120));
      ASSERT_TRUE(run.waitForEvent("race", "resumed", 120));
      const std::string paused = raceEventValue(run, "paused");
      ASSERT_FALSE(paused.empty());
      if (press) {
        EXPECT_GT(std::atof(paused.c_str()), 0.1) << "GO did not come within 1.5 s of the press";
        ASSERT_TRUE(run.waitForEvent("race", "lap", 240));
      } else {
        EXPECT_EQ(std::atof(paused.c_str()), 0.0) << "the fly-in and the count were cut short";
      }
      ASSERT_EQ(run.ctl({"wait-ms", "1000"}), 0);
      for (const char* shot : {"0-flyin", "1-three", "2-two", "3-one", "4-go", "5-checkpoint", "6-lap"}) {
        if (press || shot[0] < '5') {
          EXPECT_TRUE(fs::exists(name + shot + ".png")) << shot;
        }
      }
      EXPECT_EQ(run.ctl({"close"}), 0);
      EXPECT_EQ(run.wait(game, 60), 0);
    }
  }
}

// Esc and Enter in any order keep the race: the quit question opens on No, so Enter
// answers it as Esc does; Left then Enter would quit.
TEST(Keys, EscapeThenEnterKeepsTheRace) {
  GameRun run;
  run.env["KESTRUNE_DEVICE"] = "240x320";
  pid_t game = run.start(KS_GAME_PATH, {"ARG:race /Level:0, Racer:0,PlayerName:Ann, useOpenGL:0"});
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(run.waitForEvent("race", "go", 120));
  const std::vector<std::vector<std::string>> orders = {{"ESCAPE", "RETURN"}, {"RETURN", "ESCAPE", "RETURN"}};
  size_t resumed = 0;
  for (const auto& keys : orders) {
    for (const std::string& key : keys) {
      ASSERT_EQ(run.ctl({"key", key}), 0);
      ASSERT_EQ(run.ctl({"wait-ms", "300"}), 0);
    }
    ++resumed;
    size_t seen = 0;
    for (auto& e : run.eventsNamed("race")) seen += e.size() > 1 && e[1] == "resumed";
    EXPECT_EQ(seen, resumed);
    EXPECT_TRUE(run.eventsNamed("relaunch").empty());
  }
  ASSERT_EQ(run.ctl({"key", "ESCAPE"}), 0);
  ASSERT_EQ(run.ctl({"wait-ms", "300"}), 0);
  ASSERT_EQ(run.ctl({"screenshot", shotsFolder() + "2-quit-opens-on-no.png"}), 0);
  ASSERT_EQ(run.ctl({"key", "LEFT"}), 0);
  ASSERT_EQ(run.ctl({"key", "RETURN"}), 0);  // Yes: the race is left
  // A slow run (the sanitized build) may have recorded the 5 s a replay needs before the
  // quit: the replay question then comes first, opening on Yes; No declines it.
  if (!run.waitForEvent("relaunch", "", 20)) {
    ASSERT_EQ(run.ctl({"key", "RIGHT"}), 0);
    ASSERT_EQ(run.ctl({"key", "RETURN"}), 0);
    EXPECT_TRUE(run.waitForEvent("relaunch", "", 60));
  }
  run.wait(game, 60);
}

// From the cover to the score board with the keyboard alone: eight presses and the
// letters of the name reach the race; the arrow keys drive it (the race tests' scripted
// newcomer, whose presses on this track, seed and screen are played from GO); the
// finished race's score is on disk before anything is pressed; Esc is the finish box's
// OK, Enter the replay question's Yes, Esc leaves the replay, and the score board shows
// the race. Every process leaves its own desktop-quality capture.
TEST(Keys, AKeyboardPlayerRacesUnderTheirOwnNameToTheScoreBoard) {
  GameRun run;
  const std::string journal = run.dir() + "/newcomer.txt";
  ASSERT_TRUE(recordNewcomerJournal(journal, 0));
  const std::string game = copyGame(run.dir() + "/game");
  const std::string shots = shotsFolder();
  run.env["KESTRUNE_DEVICE"] = "240x320";
  run.env["KESTRUNE_SEED"] = "1";
  // Both processes read it; only the race has the GO it waits for.
  run.env["KESTRUNE_SCRIPT"] = journal;
  run.env["KESTRUNE_AUDIO_RATE"] = "22050";
  run.env["KESTRUNE_AUDIO_CAPTURE"] = run.dir() + "/play.wav";
  int presses = 0;
  auto key = [&](const char* name) {
    ASSERT_EQ(run.ctl({"key", name}), 0) << name;
    ++presses;
  };
  auto shot = [&](const std::string& name) {
    const std::string file = shots + name + ".png";
    EXPECT_EQ(run.ctl({"screenshot", file}), 0);
    return file;
  };

  pid_t first = run.start(game);
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(waitForPageEvent(run, "KS.cover.properties"));
  key("RETURN");  // "Tap to start"
  ASSERT_TRUE(waitForPageEvent(run, "KS.intro.properties"));
  key("RETURN");  // the welcome note's OK
  ASSERT_EQ(run.ctl({"wait-ms", "2000"}), 0);  // the title music plays a while
  key("RETURN");  // "Race"
  ASSERT_TRUE(waitForPageEvent(run, "KS.VehicleMenu.properties"));
  key("RETURN");  // "Next"
  ASSERT_TRUE(waitForPageEvent(run, "KS.TrackMenu.properties"));
  key("RETURN");  // "Next"
  ASSERT_TRUE(waitForPageEvent(run, "KS.PlayerMenu.properties"));
  ASSERT_EQ(run.ctl({"wait-ms", "1500"}), 0);  // the curtain opens
  key("RETURN");  // the name box opens the on-screen keyboard
  ASSERT_EQ(run.ctl({"wait-ms", "300"}), 0);
  for (const char* letter : {"Z", "O", "E"}) ASSERT_EQ(run.ctl({"key", letter}), 0);
  ASSERT_EQ(run.ctl({"wait-ms", "300"}), 0);
  shot("2-typed-name");
  key("RETURN");  // accepts; the focus moves on to "Race!"
  ASSERT_EQ(run.ctl({"wait-ms", "300"}), 0);
  shot("3-name-accepted");
  key("RETURN");  // "Race!"
  EXPECT_LE(presses, 8);
  ASSERT_TRUE(run.waitForEvent("relaunch", "ARG:race /Level:0, Racer:0,PlayerName:zoe, useOpenGL:0", 60));
  EXPECT_EQ(run.wait(first, 60), 0);

  // The race, driven with the arrow keys: the newcomer's presses, played from GO.
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_TRUE(run.waitForEvent("race", "go", 120));
  ASSERT_EQ(run.ctl({"wait-ms", "4000"}), 0);
  shot("4-racing");
  ASSERT_TRUE(run.waitForEvent("race", "finish", 200)) << "the keyboard player did not finish; checkpoints passed: "
                                                        << raceEvents(run, "checkpoint");
  EXPECT_EQ(raceEvents(run, "checkpoint"), 10u);  // five a lap, two laps

  // The score is kept before anything is pressed: closing the window here loses nothing.
  const std::string scoreFile = run.dir() + "/game/resources/GUI/KS.racescore.txt";
  ASSERT_EQ(run.ctl({"wait-ms", "500"}), 0);
  shot("5-finish");
  const std::string finishTime = raceEventValue(run, "finish");
  ASSERT_FALSE(finishTime.empty());
  char time[32];
  std::snprintf(time, sizeof time, "time:%8.3f", std::atof(finishTime.c_str()));
  const std::string scores = readFile(scoreFile);
  EXPECT_NE(scores.find("track:Alberta, racer:zoe, vehicle:Cheetah"), std::string::npos) << scores;
  EXPECT_NE(scores.find(time), std::string::npos) << scores << " / " << time;
  key("ESCAPE");  // OK of the finish box
  ASSERT_EQ(run.ctl({"wait-ms", "500"}), 0);
  key("RETURN");  // Yes: watch the replay
  ASSERT_EQ(run.ctl({"wait-ms", "4000"}), 0);
  shot("6-replay");
  EXPECT_EQ(run.eventsNamed("relaunch").size(), 1u) << "the replay ended by itself";
  key("ESCAPE");  // the replay's Exit
  ASSERT_TRUE(run.waitForEvent("relaunch", "ARG:scoreboard", 60));
  ASSERT_TRUE(waitForPageEvent(run, "KS.scoreboard.properties"));
  ASSERT_EQ(run.ctl({"wait-ms", "2500"}), 0);
  shot("7-scoreboard");
  // Written once: the latest race (-1) and its one place in the list, not doubled by
  // leaving.
  const std::string after = readFile(scoreFile);
  size_t named = 0;
  for (size_t at = after.find("racer:zoe"); at != std::string::npos; at = after.find("racer:zoe", at + 1)) ++named;
  EXPECT_EQ(named, 2u) << after;
  // The board's objects: the latest race's row and one list row carry text (the name is
  // read from the score file above and seen in the picture); "No race recorded" is hidden.
  EXPECT_EQ(objectState(run, "SceneGUI/racer-1"), "visible");
  EXPECT_EQ(objectState(run, "SceneGUI/score-1"), "visible");
  EXPECT_EQ(objectState(run, "SceneGUI/racer0"), "visible");
  EXPECT_EQ(objectState(run, "SceneGUI/racer1"), "");  // the only record on Alberta
  EXPECT_EQ(objectState(run, "SceneGUI/txtNoScores"), "hidden");
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  ASSERT_EQ(run.ctl({"wait-ms", "1500"}), 0);  // the last page's music plays a little
  EXPECT_EQ(run.ctl({"close"}), 0);
  for (int i = 0; i < 500 && run.eventsNamed("exit").size() < 3; ++i) usleep(20000);

  // One capture per process, each at desktop quality, each with sound where the player
  // heard some: the menus' title music, the race's whistles, motor and music, the last
  // page's music.
  std::vector<std::string> captures;
  for (auto& entry : fs::directory_iterator(shots))  // the last run's are replaced
    if (entry.path().filename().string().rfind("play-", 0) == 0) fs::remove(entry.path());
  for (auto& entry : fs::directory_iterator(run.dir()))
    if (entry.path().filename().string().rfind("play-", 0) == 0 && entry.path().extension() == ".wav")
      captures.push_back(entry.path().string());
  EXPECT_EQ(captures.size(), 3u);
  const std::string menusCapture = run.dir() + "/play-" + std::to_string(first) + ".wav";
  bool panned = false;
  for (const std::string& capture : captures) {
    const CaptureLook l = lookAt(readFile(capture));
    SCOPED_TRACE(capture);
    EXPECT_EQ(l.rate, 22050u);
    EXPECT_EQ(l.channels, 2);
    EXPECT_EQ(l.bits, 16);
    EXPECT_GT(l.stretches, 10u);
    // The menu song from the cover on, the race (motor, whistles, music), the score board
    // (the menu song again): sound throughout.
    EXPECT_GT(l.audible * 2, l.stretches);
    panned = panned || l.leftRightDiffer;
    // Kept beside the pictures, to be listened to.
    fs::copy_file(capture, shots + fs::path(capture).filename().string(), fs::copy_options::overwrite_existing);
    std::printf("[ NOTE ] %s: %zu of %zu tenths of a second audible\n", capture.c_str(), l.audible, l.stretches);
  }
  EXPECT_TRUE(panned);

  // The menu song went on where the menus left it: the menus handed its place to the
  // race, the race handed the same on, and the score board resumed it there.
  std::vector<std::string> handed, resumed;
  for (auto& e : run.eventsNamed("music")) {
    if (e.size() > 2 && e[1] == "handover") handed.push_back(e[2]);
    if (e.size() > 2 && e[1] == "resume") resumed.push_back(e[2]);
  }
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_NE(handed[0], "0:0");
  EXPECT_EQ(handed[1], handed[0]);
  EXPECT_EQ(resumed, std::vector<std::string>{handed[0]});
}
