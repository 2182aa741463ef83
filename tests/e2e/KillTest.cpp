// Killed while saving: the game (SIGKILL) at random moments while the player switches
// an option back and forth (every switch saves the options page), and the game's score
// code at random moments while it rewrites a score list of hundreds of records. After
// every kill the file must be the old one or the new one, whole, and the next start
// must work. KS_KILL_ROUNDS sets the rounds (default 20 for the score list and 4 for
// the game, whose start takes long on a loaded machine; 100 is the full check).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <cstring>

#include "GameProcess.h"

namespace fs = std::filesystem;

namespace {

const char kTitle[] = "Kestrune - Daduze";

int rounds(int fallback = 20) {
  const char* text = std::getenv("KS_KILL_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t temporariesIn(const fs::path& folder) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().find(".~save") != std::string::npos;
  return n;
}

// A whole options page: every line of the shipped page, complete and in order (blanks
// after '=' aside, which a save changes), with the sound switch in one consistent
// state: "On" chosen (selected:0, On 1, Off 0) or "Off" chosen (selected:1, On 0, Off 1).
bool isWholePage(const std::string& text, const std::string& shipped) {
  auto normalise = [](const std::string& page, std::string& state) {
    std::istringstream in(page);
    std::string line, out;
    while (std::getline(in, line)) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) {
        std::string value = line.substr(eq + 1);
        value.erase(0, value.find_first_not_of(' '));
        line = line.substr(0, eq + 1) + value;
      }
      for (const char* field : {"selected:", "status:"}) {
        const size_t at = line.find(field);
        if ((line.rfind("soundEffect=", 0) == 0 || line.rfind("rdoSound", 0) == 0) && at != std::string::npos) {
          state += line[at + std::strlen(field)];
          line[at + std::strlen(field)] = '?';
        }
      }
      out += line + "\n";
    }
    return out;
  };
  if (text.empty() || text.back() != '\n') return false;
  std::string state, shippedState;
  return normalise(text, state) == normalise(shipped, shippedState) && (state == "010" || state == "101");
}

void killAfter(pid_t pid, int microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  kill(pid, SIGKILL);
}

}  // namespace

TEST(Kill, OptionsPageIsOldOrNewAfterAKillAtAnyMoment) {
  GameRun run;
  const std::string game = copyGame(run.dir() + "/game");
  const fs::path gui = run.dir() + "/game/resources/GUI";
  const fs::path settings = gui / "KS.gsetting.properties";

  // The player's walk: the welcome note closed, "Options", then the sound effects
  // switched off and on again and again; every switch saves the page.
  std::ostringstream script;
  script << "1500 key ESCAPE\n1800 key DOWN\n2100 key RETURN\n";
  int at = 2400;
  for (int i = 0; i < 400; ++i) {
    for (const char* key : {"RIGHT", "RETURN", "LEFT", "RETURN"}) {
      script << at << " key " << key << "\n";
      at += 100;
    }
  }
  { std::ofstream(run.dir() + "/walk.txt") << script.str(); }

  const std::string shipped = readAll(settings);
  ASSERT_FALSE(shipped.empty());
  ASSERT_TRUE(isWholePage(shipped, shipped));
  std::mt19937 random(std::random_device{}());
  run.env["KESTRUNE_SCRIPT"] = run.dir() + "/walk.txt";
  int cutWhileWriting = 0, saves = 0;
  for (int round = 0; round < rounds(4); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t before = temporariesIn(gui);
    std::remove((run.dir() + "/events.log").c_str());
    pid_t pid = run.start(game, {"ARG:intro"});
    // Once the options page is up the switching goes on for a long while: kill in it.
    ASSERT_TRUE(waitForPageEvent(run, "KS.gsetting.properties", 300));
    killAfter(pid, 2000000 + int(random() % 8000000));
    run.wait(pid, 30);
    cutWhileWriting += temporariesIn(gui) > before;
    const std::string now = readAll(settings);
    saves += now != shipped;
    ASSERT_TRUE(isWholePage(now, shipped)) << "a cut or mixed options page:\n" << now;
  }
  // The next start reads the page, saves it again and clears the dead savers' leftovers.
  {
    std::ofstream once(run.dir() + "/once.txt");
    once << "1500 key ESCAPE\n1800 key DOWN\n2100 key RETURN\n3600 key RIGHT\n3700 key RETURN\n4500 close\n";
  }
  run.env["KESTRUNE_SCRIPT"] = run.dir() + "/once.txt";
  ASSERT_EQ(run.wait(run.start(game, {"ARG:intro"}), 300), 0);
  EXPECT_TRUE(isWholePage(readAll(settings), shipped));
  EXPECT_NE(readAll(settings), shipped) << "the next start saved nothing";
  EXPECT_EQ(temporariesIn(gui), 0u);
  EXPECT_GT(saves, 0) << "no kill came after a save";
  std::printf("%d of %d kills left a temporary behind (killed while writing)\n", cutWhileWriting, rounds(4));
}

TEST(Kill, ScoreListKeepsEveryRecordAfterAKillAtAnyMoment) {
  GameRun run;
  const fs::path folder = run.dir() + "/GUI";
  fs::create_directories(folder);
  const std::string gameFolder = folder.string() + "/";
  const fs::path list = folder / "KS.racescore.txt";
  const std::regex line(
      R"(-?[0-9]+=track:Track [0-9]+, racer:Racer [0-9]+, vehicle:Snow Cat, date:2026/12/11, time: *[0-9]+\.000, speed:0)");

  // Counts the kept records; fails the test unless every line is a whole record, the
  // keys run 0..n-1 and the latest record is there.
  auto check = [&](size_t& records) {
    std::ifstream in(list);
    std::string text;
    records = 0;
    bool latest = false;
    while (std::getline(in, text)) {
      ASSERT_TRUE(std::regex_match(text, line)) << "cut record: " << text;
      if (text.rfind("-1=", 0) == 0) {
        latest = true;
        continue;
      }
      ASSERT_EQ(text.substr(0, text.find('=')), std::to_string(records)) << text;
      ++records;
    }
    EXPECT_TRUE(latest);
  };

  // 300 races first: sixty tracks of five to six records.
  ASSERT_EQ(run.wait(run.start(KS_SCORE_WRITER_PATH, {gameFolder, "0", "300"}), 120), 0);
  size_t records = 0;
  check(records);
  ASSERT_EQ(records, 300u);

  std::mt19937 random(std::random_device{}());
  int next = 300;
  int cutWhileWriting = 0, changed = 0;
  std::string lastLatest;
  for (int round = 0; round < rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t pid = run.start(KS_SCORE_WRITER_PATH, {gameFolder, std::to_string(next), "1000"});
    killAfter(pid, 10000 + int(random() % 250000));
    run.wait(pid, 30);
    next += 1000;
    cutWhileWriting += temporariesIn(folder) > 0;
    const std::string latest = readAll(list).substr(0, readAll(list).find('\n'));
    changed += latest != lastLatest;
    lastLatest = latest;
    size_t now = 0;
    check(now);
    // Sixty tracks keep six records each at most, and none is ever lost.
    ASSERT_GE(now, records);
    ASSERT_LE(now, 360u);
    records = now;
  }
  // The next writer starts from the list as it is, and clears the dead one's leftover.
  ASSERT_EQ(run.wait(run.start(KS_SCORE_WRITER_PATH, {gameFolder, std::to_string(next), "60"}), 60), 0);
  check(records);
  EXPECT_EQ(records, 360u);
  EXPECT_EQ(temporariesIn(folder), 0u);
  EXPECT_GT(changed, 0) << "no writer got as far as a record before its kill";
  std::printf("%d of %d kills left a temporary behind (killed while writing); the list changed in %d rounds\n",
              cutWhileWriting, rounds(), changed);
}
