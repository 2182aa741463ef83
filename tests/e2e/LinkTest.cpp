// The game's process link under attack and under accidents, end to end: malformed,
// truncated, oversized and pointer-carrying requests and silent clients on the real
// socket; a stale registry entry whose process id now belongs to another process; a
// runtime folder someone else made first; SIGTERM; and games killed while another
// relaunches. The game keeps running, keeps its clock moving and answers kestrune-ctl.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "ProcessStat.h"

namespace {

const char kTitle[] = "Kestrune - Daduze";

#pragma pack(push, 1)
struct RequestHeader {
  uint32_t magic = 0x5153534B;
  uint32_t op = 0;
  uint64_t hwnd = 0;
  uint64_t a = 0;
  uint64_t b = 0;
  uint32_t length = 0;
};
struct ReplyHeader {
  uint32_t magic;
  uint32_t ok;
  int64_t result;
  uint32_t length;
};
#pragma pack(pop)

enum Op : uint32_t { SendMessage = 1, PostMessage, DestroyWindow, SetText, GetText, SetForeground, IsWindow, Key,
                     Pointer, Screenshot, TickCount };

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

int connectTo(const std::string& socketPath) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  timeval wait{1, 0};  // every answer within a second, or the game was stalled
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  return fd;
}

// Sends bytes on a connection of their own and closes it without reading.
void sendAndHangUp(const std::string& socketPath, const std::string& bytes) {
  int fd = connectTo(socketPath);
  if (fd < 0) return;
  ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  (void)sent;
  ::close(fd);
}

std::string request(uint32_t op, uint64_t hwnd, uint64_t a, uint64_t b, const std::string& body) {
  RequestHeader h;
  h.op = op;
  h.hwnd = hwnd;
  h.a = a;
  h.b = b;
  h.length = uint32_t(body.size());
  return std::string(reinterpret_cast<const char*>(&h), sizeof h) + body;
}

// One request and its answer within a second; false when there was none.
bool ask(const std::string& socketPath, const std::string& bytes, ReplyHeader& reply, std::string* data = nullptr) {
  int fd = connectTo(socketPath);
  if (fd < 0) return false;
  bool ok = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()) &&
            ::recv(fd, &reply, sizeof reply, MSG_WAITALL) == ssize_t(sizeof reply) && reply.magic == 0x5053534B;
  if (ok && data) {
    data->assign(reply.length, '\0');
    ok = reply.length == 0 || ::recv(fd, &(*data)[0], reply.length, MSG_WAITALL) == ssize_t(reply.length);
  }
  ::close(fd);
  return ok;
}

// The handle of the first window a process published in the registry folder.
uint64_t publishedWindow(const std::string& registry, pid_t pid) {
  std::string entry = readFile(registry + "/" + std::to_string(pid) + ".windows");
  size_t line = entry.find('\n');
  if (line == std::string::npos) return 0;
  return std::strtoull(entry.c_str() + line + 1, nullptr, 16);
}

// The process another instance started with "ARG:second" in this run (its runtime
// folder tells runs apart), or 0.
pid_t relaunchedInstance(const std::string& runtimeFolder, const std::vector<pid_t>& except) {
  pid_t found = 0;
  if (DIR* dir = ::opendir("/proc")) {
    while (dirent* e = ::readdir(dir)) {
      char* end = nullptr;
      long pid = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != 0 || std::find(except.begin(), except.end(), pid) != except.end()) continue;
      std::string base = std::string("/proc/") + e->d_name;
      std::string line = readFile(base + "/cmdline");
      std::string environment = readFile(base + "/environ");
      if (line.find("ARG:second") != std::string::npos &&
          environment.find("KESTRUNE_RUNTIME_DIR=" + runtimeFolder + '\0') != std::string::npos) {
        found = pid_t(pid);
      }
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace

TEST(Link, HostileRequestsNeitherCrashNorStallTheGame) {
  GameRun run;
  pid_t game = run.start(KS_GAME_PATH);
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  const std::string socketPath = run.dir() + "/" + std::to_string(game) + ".sock";
  const uint64_t window = publishedWindow(run.dir(), game);
  ASSERT_NE(window, 0u);
  ReplyHeader reply{};
  ASSERT_TRUE(ask(socketPath, request(TickCount, window, 0, 0, ""), reply));

  // Clients that connect and then say nothing, or half a header, or never read.
  std::vector<int> silent;
  for (int i = 0; i < 8; ++i) silent.push_back(connectTo(socketPath));
  silent.push_back(connectTo(socketPath));
  ::send(silent.back(), "KSSQ\x01", 5, MSG_NOSIGNAL);
  for (int i = 0; i < 3; ++i) {
    silent.push_back(connectTo(socketPath));
    std::string shot = request(Screenshot, window, 0, 0, "");
    ::send(silent.back(), shot.data(), shot.size(), MSG_NOSIGNAL);
  }

  // Malformed, truncated and oversized requests, and messages whose parameter would be
  // taken as a pointer by the window procedure.
  std::vector<std::string> hostile = {
      "garbage that is not a request at all",
      request(GetText, window, 0, 0, "").substr(0, 20),
      request(SetText, window, 0, 0, "abc").substr(0, 37),
      [&] { std::string r = request(SetText, window, 0, 0, ""); r[32] = r[33] = r[34] = r[35] = char(0xFF); return r; }(),
      request(SetText, window, 0, 0, std::string(1 << 20, 'K')),
      request(SendMessage, window, 1 /* WM_CREATE */, 0, "4096"),
      request(PostMessage, window, 1, 0, "4096"),
      request(PostMessage, window, 0x0C /* WM_SETTEXT */, 0, "16"),
      request(PostMessage, window, 0x0D /* WM_GETTEXT */, 260, "3735928559"),
      request(SendMessage, window, 0x0F /* WM_PAINT */, 0, "16"),
      request(SendMessage, window, 0x81 /* WM_NCCREATE */, 0, "16"),
      request(0xFFFF, window, 0, 0, ""),
  };
  for (const std::string& bytes : hostile) sendAndHangUp(socketPath, bytes);
  // And a few hundred requests of random shape (never the ones that end or steer the
  // game: destroy, close, quit, activation, keys, taps, retitling).
  std::mt19937 random(23);
  auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
  for (int i = 0; i < 300; ++i) {
    const uint32_t ops[] = {SendMessage, PostMessage, GetText, SetForeground, IsWindow, Screenshot, TickCount, 0, 12, 99};
    uint32_t op = ops[pick(10)];
    uint32_t message;
    do message = pick(0x400);
    while (message == 2 || message == 6 || message == 0x0C || message == 0x10 || message == 0x12 || (message >= 0x100 && message <= 0x10F) ||
           (message >= 0x200 && message <= 0x20F));
    std::string body;
    for (uint32_t n = pick(24); n > 0; --n) body += char(pick(256));
    if (pick(2)) body = std::to_string(int64_t(random()) << 16);
    std::string bytes = request(op, pick(4) ? window : (uint64_t(random()) << 32 | random()), message, random(), body);
    if (pick(8) == 0) bytes.resize(pick(uint32_t(bytes.size())));          // cut short
    if (pick(8) == 0) bytes[pick(uint32_t(bytes.size() ? bytes.size() : 1)) % (bytes.size() ? bytes.size() : 1)] ^= 0x5A;
    sendAndHangUp(socketPath, bytes);
  }

  // Still there, still answering at once, its clock still running.
  uint32_t last = 0;
  for (int i = 0; i < 8; ++i) {
    ReplyHeader ticks{};
    ASSERT_TRUE(ask(socketPath, request(TickCount, window, 0, 0, ""), ticks)) << "sample " << i;
    if (i > 0) {
      EXPECT_GT(uint32_t(ticks.result), last) << "the game's frames stopped";
    }
    last = uint32_t(ticks.result);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(kstest::processRunning(game));
  std::string title;
  ASSERT_TRUE(ask(socketPath, request(GetText, window, 0, 0, ""), reply, &title));
  EXPECT_EQ(title, kTitle);
  for (int fd : silent) ::close(fd);
  // The control tool works as before.
  const std::string shot = run.dir() + "/after.png";
  EXPECT_EQ(run.ctl({"screenshot", shot}), 0);
  EXPECT_GT(readFile(shot).size(), 1000u);
  EXPECT_EQ(run.ctl({"wait-ms", "100"}), 0);
  ASSERT_EQ(run.ctl({"close"}), 0);
  EXPECT_EQ(run.wait(game, 30), 0);
}

TEST(Link, AStaleEntryWhoseProcessIdWasTakenOverDoesNotStopTheGame) {
  // Entries as a killed game left them: one of a game that recorded no start time, one
  // that recorded its own, earlier than the process that has the id now.
  for (int round = 0; round < 2; ++round) {
    GameRun run;
    pid_t other = run.start("/bin/sleep", {"60"});
    for (int i = 0; i < 500 && readFile("/proc/" + std::to_string(other) + "/comm") != "sleep\n"; ++i) usleep(2000);
    unsigned long long started = kstest::processStartTime(other);
    ASSERT_NE(started, 0u);
    const std::string stale = run.dir() + "/" + std::to_string(other) + ".windows";
    {
      std::ofstream entry(stale);
      char handle[32];
      std::snprintf(handle, sizeof handle, "%llx", (static_cast<unsigned long long>(other) << 32) | 1);
      entry << "kestrune-windows 1 " << (round == 0 ? 0 : started - 1) << "\n"
            << handle << "\tPavlet_WINDOW\t" << kTitle << "\n";
    }
    pid_t game = run.start(KS_GAME_PATH);
    ASSERT_TRUE(run.waitForEvent("window-created", "Pavlet_WINDOW", 60)) << "round " << round;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(kstest::processRunning(game)) << "the game took itself for a second copy";
    EXPECT_FALSE(exists(stale)) << "the stale entry is cleaned";
    ASSERT_EQ(run.ctl({"close"}), 0);
    EXPECT_EQ(run.wait(game, 30), 0);
  }
}

TEST(Link, ARuntimeFolderSomeoneElseMadeFirstStillJoinsTheCopies) {
  GameRun run;
  // No chosen folder and no XDG runtime folder: the default lies in $TMPDIR, where
  // another user made it first.
  run.env["KESTRUNE_RUNTIME_DIR"] = "";
  run.env["XDG_RUNTIME_DIR"] = "";
  run.env["XDG_CACHE_HOME"] = run.dir() + "/cache";
  const std::string taken = run.dir() + "/kestrune-" + std::to_string(::getuid());
  ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
  } else {
    ASSERT_EQ(::chmod(taken.c_str(), 0777), 0);
  }

  pid_t first = run.start(KS_GAME_PATH);
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  // A second copy finds the first and leaves.
  pid_t second = run.start(KS_GAME_PATH);
  EXPECT_EQ(run.wait(second, 30), 0);
  EXPECT_TRUE(kstest::processRunning(first));
  EXPECT_EQ(run.eventsNamed("window-created").size(), 1u);
  EXPECT_TRUE(exists(run.dir() + "/cache/kestrune-runtime/" + std::to_string(first) + ".windows"));
  EXPECT_FALSE(exists(taken + "/" + std::to_string(first) + ".windows"));
  ASSERT_EQ(run.ctl({"close"}), 0);
  EXPECT_EQ(run.wait(first, 30), 0);

  // A relaunch finds the instance it replaces, which ends.
  const size_t exitsBefore = run.eventsNamed("exit").size();
  pid_t old = run.start(KS_PROBE_PATH);
  EXPECT_EQ(run.wait(old, 60), 0) << "the old instance was never told to go";
  ASSERT_EQ(run.ctl({"wait-window", "Relaunch Probe", "--timeout", "30"}), 0);
  ASSERT_EQ(run.ctl({"close"}), 0);
  for (int i = 0; i < 500 && run.eventsNamed("exit").size() < exitsBefore + 2; ++i) usleep(20000);
  EXPECT_EQ(run.eventsNamed("exit").size(), exitsBefore + 2) << "both instances end through their shut-down";
}

TEST(Link, SigtermAndCtrlCEndTheGameAsClosingItDoes) {
  for (int number : {SIGTERM, SIGINT}) {
    GameRun run;
    const std::string xdg = run.dir() + "/xdg";
    ASSERT_EQ(::mkdir(xdg.c_str(), 0700), 0);
    run.env["XDG_RUNTIME_DIR"] = xdg;
    pid_t game = run.start(KS_GAME_PATH);
    ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
    const std::string temp = xdg + "/kestrune-tmp/" + std::to_string(game);
    EXPECT_TRUE(exists(temp));
    ASSERT_EQ(::kill(game, number), 0);
    EXPECT_EQ(run.wait(game, 30), 0) << "signal " << number;
    EXPECT_EQ(run.eventsNamed("window-destroyed").size(), 1u);
    EXPECT_FALSE(exists(run.dir() + "/" + std::to_string(game) + ".windows"));
    EXPECT_FALSE(exists(run.dir() + "/" + std::to_string(game) + ".sock"));
    EXPECT_FALSE(exists(temp)) << "the temporary folder goes with it";
  }
}

TEST(Link, GamesKilledWhileAnotherRelaunchesLeaveEverythingUsable) {
  GameRun run;
  const std::string xdg = run.dir() + "/xdg";
  ASSERT_EQ(::mkdir(xdg.c_str(), 0700), 0);
  run.env["XDG_RUNTIME_DIR"] = xdg;
  const int delaysMs[] = {0, 30, 150};
  std::vector<pid_t> seen;  // instances of earlier rounds, which may still be ending
  for (int delay : delaysMs) {
    SCOPED_TRACE("kill after " + std::to_string(delay) + " ms");
    size_t relaunches = run.eventsNamed("relaunch").size();
    pid_t old = run.start(KS_PROBE_PATH);
    seen.push_back(old);
    for (int i = 0; i < 3000 && run.eventsNamed("relaunch").size() == relaunches; ++i) usleep(2000);
    ASSERT_GT(run.eventsNamed("relaunch").size(), relaunches);
    // Killed once the new instance exists, at some moment of its start-up.
    pid_t next = 0;
    for (int i = 0; i < 2500 && next == 0; ++i) {
      next = relaunchedInstance(run.dir(), seen);
      if (next == 0) usleep(2000);
    }
    ASSERT_NE(next, 0) << "the relaunch started no process";
    seen.push_back(next);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(old, SIGKILL);
    run.wait(old, 30);
    // The relaunched instance comes up whatever moment the old one died at.
    ASSERT_EQ(run.ctl({"wait-window", "Relaunch Probe", "--timeout", "30"}), 0);
    // A second copy started now finds it and leaves; then the game is closed.
    pid_t copy = run.start(KS_PROBE_PATH, {"ARG:second"});
    seen.push_back(copy);
    EXPECT_EQ(run.wait(copy, 30), 0);
    ASSERT_EQ(run.ctl({"close"}), 0);
    for (int i = 0; i < 500 && run.ctl({"wait-window", "Relaunch Probe", "--timeout", "0"}) == 0; ++i) usleep(20000);
    // What the killed one left is cleaned by the next look at the registry and the next
    // start: no entry, socket or temporary folder of a dead process stays.
    EXPECT_NE(run.ctl({"wait-window", "Relaunch Probe", "--timeout", "0"}), 0);
    EXPECT_FALSE(exists(run.dir() + "/" + std::to_string(old) + ".windows"));
    EXPECT_FALSE(exists(run.dir() + "/" + std::to_string(old) + ".sock"));
  }
  // One more start cleans the temporary folders of the killed instances.
  pid_t last = run.start(KS_GAME_PATH);
  ASSERT_EQ(run.ctl({"wait-window", kTitle, "--timeout", "60"}), 0);
  int folders = 0;
  if (DIR* dir = ::opendir((xdg + "/kestrune-tmp").c_str())) {
    while (dirent* e = ::readdir(dir)) folders += e->d_name[0] != '.';
    ::closedir(dir);
  }
  EXPECT_EQ(folders, 1) << "only the running game's own temporary folder is left";
  ASSERT_EQ(run.ctl({"close"}), 0);
  EXPECT_EQ(run.wait(last, 30), 0);
}
