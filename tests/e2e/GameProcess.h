// Starting the real programs for end-to-end tests: each test gets its own runtime
// folder and event log, and reads the events back as tab-separated fields.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

class GameRun {
 public:
  GameRun() {
    char pattern[] = "/tmp/kestrune-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
    events_ = dir_ + "/events.log";
  }
  ~GameRun() {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    endRelaunched();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::string& dir() const { return dir_; }
  std::map<std::string, std::string> env;

  // Starts program with the arguments; returns the pid.
  pid_t start(const std::string& program, const std::vector<std::string>& args = {}) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("KESTRUNE_BACKEND", "headless", 1);
      setenv("KESTRUNE_CLOCK", "virtual", 1);
      setenv("KESTRUNE_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("KESTRUNE_EVENTS", events_.c_str(), 1);
      setenv("TMPDIR", dir_.c_str(), 1);
      for (auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    children_.push_back(pid);
    return pid;
  }

  // Waits for the process to end; its exit code, or -1 on timeout or a signal.
  int wait(pid_t pid, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        forget(pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // Runs kestrune-ctl against this run's runtime folder; its exit status.
  int ctl(const std::vector<std::string>& args) {
    pid_t pid = start(KS_CTL_PATH, args);
    // Longer than any --timeout the tests give kestrune-ctl.
    return wait(pid, 180);
  }

  std::vector<std::vector<std::string>> events() const {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(events_);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      size_t start = 0;
      for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      out.push_back(fields);
    }
    return out;
  }

  std::vector<std::vector<std::string>> eventsNamed(const std::string& name) const {
    std::vector<std::vector<std::string>> out;
    for (auto& e : events())
      if (!e.empty() && e[0] == name) out.push_back(e);
    return out;
  }

  // Polls the event log until an event with that name (and first field) appears.
  bool waitForEvent(const std::string& name, const std::string& field = "", int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto& e : eventsNamed(name))
        if (field.empty() || (e.size() > 1 && e[1] == field)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  // A game that relaunched itself (the race) is no child of the test: find the processes
  // that registered in this run's runtime folder and still carry it in their environment,
  // so a failed or finished test leaves nothing running.
  void endRelaunched() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
      if (entry.path().extension() != ".sock") continue;
      const std::string stem = entry.path().stem().string();
      if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = pid_t(std::stol(stem));
      std::ifstream environ("/proc/" + stem + "/environ", std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
      if (text.find(std::string("KESTRUNE_RUNTIME_DIR=") + dir_ + '\0') == std::string::npos) continue;
      kill(pid, SIGKILL);
    }
  }
  void forget(pid_t pid) {
    for (size_t i = 0; i < children_.size(); ++i)
      if (children_[i] == pid) children_.erase(children_.begin() + long(i));
  }
  std::string dir_;
  std::string events_;
  std::vector<pid_t> children_;
};

// A private copy of the runnable tree as the build lays it out (program, resources,
// manual), so the pages and scores a test makes the game save stay the test's own.
inline std::string copyGame(const std::string& into) {
  namespace fs = std::filesystem;
  fs::path game(KS_GAME_PATH);
  fs::path root = game.parent_path().parent_path();
  fs::create_directories(fs::path(into) / "bin");
  fs::copy_file(game, fs::path(into) / "bin" / "game");
  fs::copy(root / "resources", fs::path(into) / "resources", fs::copy_options::recursive);
  if (fs::exists(root / "manual")) fs::copy(root / "manual", fs::path(into) / "manual", fs::copy_options::recursive);
  return (fs::path(into) / "bin" / "game").string();
}

// Waits until a page whose template name ends with `name` has been logged as loaded.
inline bool waitForPageEvent(const GameRun& run, const std::string& name, int seconds = 60) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (auto& e : run.eventsNamed("page"))
      if (e.size() > 1 && e[1].size() >= name.size() && e[1].compare(e[1].size() - name.size(), name.size(), name) == 0)
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

#ifdef KS_RACE_TESTS_PATH
// The keys of the race tests' scripted newcomer on track `level` (0 is Alberta), written
// as an input script by running that in-process race with KS_NEWCOMER_JOURNAL. Played
// through KESTRUNE_SCRIPT into the real game (KESTRUNE_SEED=1, the 240x320 handheld,
// "ARG:race /Level:<level>, Racer:0,...") it finishes the race: the script waits for the
// race's GO and replays the same frames' keys. False when the recording failed.
inline bool recordNewcomerJournal(const std::string& journal, int level = 0) {
  GameRun recorder;
  recorder.env["KS_NEWCOMER_JOURNAL"] = journal;
  recorder.env["KESTRUNE_SEED"] = "1";
  const std::string filter = "--gtest_filter=EveryTrack/Newcomer.FinishesTwoLaps*/" + std::to_string(level);
  if (recorder.wait(recorder.start(KS_RACE_TESTS_PATH, {filter}), 300) != 0) return false;
  std::ifstream in(journal);
  return in && in.peek() != std::ifstream::traits_type::eof();
}
#endif
