// Killed while saving: the game (SIGKILL) at random moments while the player switches
// an option back and forth (every switch saves the options page); the real game at
// random moments around the score write of a race it really finished (the newcomer's
// recorded keys played in); and the game's score code alone, many times faster, while it
// rewrites a score list of hundreds of records. After every kill the file must be the old
// one or the new one, whole, and the next start must work. KS_KILL_ROUNDS sets the
// rounds (by default 4 for the options page, 2 for the finished race, whose race takes
// half a minute on a loaded machine, and 20 for the score code; 100 is the full check).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "GameProcess.h"
#include "RaceJournal.h"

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

std::set<std::string> temporaryNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".~save") != std::string::npos) names.insert(e.path().filename().string());
  return names;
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

// Waits, looking at the event log every 100 µs, until the race logs its finish (the
// score write follows at once); the finish time as logged, or empty when the game
// ended first or the time ran out.
std::string waitForFinish(const GameRun& run, pid_t pid, int seconds) {
  const std::string log = run.dir() + "/events.log";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  off_t seen = -1;
  for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
    struct stat info;
    if (::stat(log.c_str(), &info) == 0 && info.st_size != seen) {
      seen = info.st_size;
      for (auto& e : run.eventsNamed("race"))
        if (e.size() > 2 && e[1] == "finish") return e[2];
    }
    if (i % 1000 == 0) {
      siginfo_t ended{};
      if (waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) return "";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return "";
}

std::string localDate() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%Y/%m/%d", std::localtime(&now));
  return text;
}

// One line of the score list as the game writes it.
std::string scoreLine(int key, const std::string& track, const std::string& racer, const std::string& vehicle,
                      const std::string& date, double time) {
  char line[256];
  std::snprintf(line, sizeof line, "%d=track:%s, racer:%s, vehicle:%s, date:%s, time:%8.3f, speed:0\n", key,
                track.c_str(), racer.c_str(), vehicle.c_str(), date.c_str(), time);
  return line;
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

// The real game finishes a race (the newcomer's keys played in from GO) and writes its
// score into a list of 300 records, which takes tens of milliseconds: it is killed at a
// random moment of that write, from the logged finish to well past the rename. The list
// must then be the old one or the new one to the byte (the new one is known in advance:
// the old records, the new race last among Alberta's slower times and as the latest),
// and the next start, the score board, reads it. A last race, not killed, starts from
// the old list among the dead writers' leftovers and must write the new list and clear
// them.
TEST(Kill, ScoreOfARealFinishedRaceIsOldOrNewAfterAKillAroundItsWrite) {
  GameRun run;
  run.env["KESTRUNE_DEVICE"] = "240x320";
  run.env["KESTRUNE_SEED"] = "1";
  const std::string journal = run.dir() + "/newcomer.txt";
  ASSERT_TRUE(recordNewcomerJournal(journal)) << "the newcomer's keys were not recorded";
  const std::string game = copyGame(run.dir() + "/game");
  const fs::path gui = run.dir() + "/game/resources/GUI";
  const fs::path list = gui / "KS.racescore.txt";
  { std::ofstream(run.dir() + "/board.txt") << "1500 close\n"; }

  // The old list: 300 races on sixty other tracks around two faster Alberta races, and
  // the latest race before this one.
  std::string old = scoreLine(-1, "Track 7", "Racer 299", "Snow Cat", "2026/12/01", 77.0);
  int key = 0;
  for (int i = 0; i < 300; ++i) {
    if (i == 0 || i == 150) old += scoreLine(key++, "Alberta", i ? "Hal" : "Fay", "Rocky", "2026/12/01", 40.0 + i / 100.0);
    old += scoreLine(key++, "Track " + std::to_string(i % 60), "Racer " + std::to_string(i), "Snow Cat", "2026/12/01",
                     50.0 + i % 97);
  }
  auto newList = [&](const std::string& finish, const std::string& date) {
    const double time = std::stod(finish);
    return scoreLine(-1, "Alberta", "Eve", "Cheetah", date, time) + old.substr(old.find('\n') + 1) +
           scoreLine(key, "Alberta", "Eve", "Cheetah", date, time);
  };
  auto writeOld = [&] {
    std::ofstream out(list, std::ios::binary | std::ios::trunc);
    out << old;
  };
  auto startRace = [&] {
    std::remove((run.dir() + "/events.log").c_str());
    run.env["KESTRUNE_SCRIPT"] = journal;
    return run.start(game, {"ARG:race /Level:0, Racer:0,PlayerName:Eve, useOpenGL:0"});
  };

  // How long a score write of this list takes here: the game's score code adding one
  // record to a copy (its start included, which stands for the race's reading). The
  // kills are spread over twice that from the finish at first; a kill that came after
  // the rename shows the write is over by then, and the window narrows to one and a half
  // times that moment, so most kills land in the write and some after it.
  fs::create_directories(run.dir() + "/timing");
  { std::ofstream(run.dir() + "/timing/KS.racescore.txt", std::ios::binary) << old; }
  const auto timingStart = std::chrono::steady_clock::now();
  ASSERT_EQ(run.wait(run.start(KS_SCORE_WRITER_PATH, {run.dir() + "/timing/", "0", "1"}), 60), 0);
  const long writeMicros =
      long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timingStart).count());
  long window = std::max(20000L, 2 * writeMicros);

  std::mt19937 random(std::random_device{}());
  int keptOld = 0, cutWhileWriting = 0, tookNew = 0;
  const int n = rounds(2);
  for (int round = 0; round < n; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    writeOld();
    const std::set<std::string> before = temporaryNames(gui);
    const pid_t pid = startRace();
    const std::string finish = waitForFinish(run, pid, 600);
    ASSERT_FALSE(finish.empty()) << "the newcomer's keys did not finish the race";
    const std::string dateAtFinish = localDate();
    const long delay = long(random() % unsigned(window));
    killAfter(pid, int(delay));
    run.wait(pid, 30);

    const std::string now = readAll(list);
    if (now == old) {
      ++keptOld;
      for (const std::string& name : temporaryNames(gui)) cutWhileWriting += before.count(name) == 0;
    } else {
      ASSERT_TRUE(now == newList(finish, dateAtFinish) || now == newList(finish, localDate()))
          << "neither the old list nor the new one:\n"
          << now;
      ++tookNew;
      window = std::min(window, std::max(2000L, delay * 3 / 2));
    }
    // The next start: the score board reads the list as the kill left it.
    std::remove((run.dir() + "/events.log").c_str());
    run.env["KESTRUNE_SCRIPT"] = run.dir() + "/board.txt";
    ASSERT_EQ(run.wait(run.start(game, {"ARG:scoreboard"}), 120), 0);
    ASSERT_TRUE(waitForPageEvent(run, "KS.scoreboard.properties", 1));
    EXPECT_TRUE(run.eventsNamed("msgbox").empty());
    ASSERT_EQ(readAll(list), now) << "the score board changed the list";
  }
  std::printf("%d kills (at last within %.1f ms of the finish; the score code alone took %.1f ms): %d kept the old "
              "list (%d of them while writing), %d the new one\n",
              n, window / 1000.0, writeMicros / 1000.0, keptOld, cutWhileWriting, tookNew);
  // Enough rounds must have hit both sides of the rename, or the window misses the write.
  if (n >= 20) {
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(tookNew, 0);
  }

  // A race that is not killed, among whatever the killed ones left behind.
  writeOld();
  const pid_t pid = startRace();
  const std::string finish = waitForFinish(run, pid, 600);
  ASSERT_FALSE(finish.empty());
  const std::string date = localDate();
  for (int i = 0; i < 600 && readAll(list) == old; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGKILL);
  run.wait(pid, 30);
  const std::string now = readAll(list);
  EXPECT_TRUE(now == newList(finish, date) || now == newList(finish, localDate())) << now;
  EXPECT_EQ(temporariesIn(gui), 0u) << "the dead writers' temporaries were not cleared";
}
