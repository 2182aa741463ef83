// The process link under hostile or careless use: requests that carry pointers, clients
// that connect and never speak or never read, registry entries left by killed processes
// whose ids were taken over, huge titles, links planted where the game writes files,
// sockets that are not ours, SIGTERM, and a runtime folder someone else holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/Audio.h"
#include "platform/Automation.h"
#include "platform/NativeWindows.h"
#include "platform/PngWriter.h"
#include "platform/ProcessLink.h"
#include "platform/System.h"

using namespace os;

namespace {

struct Started {
  kstest::Helper helper;
  HWND hwnd = 0;
  int pid = 0;
};

bool startWindow(Started& s, const char* className, const char* title, const std::vector<std::string>& env = {}) {
  if (!kstest::startHelper(s.helper, {"window", className, title}, env)) return false;
  std::string line;
  if (!kstest::waitLine(s.helper, "ready ", line)) return false;
  unsigned long long handle = 0;
  if (std::sscanf(line.c_str(), "ready %llx %d", &handle, &s.pid) != 2) return false;
  s.hwnd = HWND(handle);
  return true;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A connection to a process's socket that the test holds open.
int connectTo(int pid) {
  std::string path = kstest::runtimeFolder() + "/" + std::to_string(pid) + ".sock";
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A child process that sleeps until killed (a process id that someone else now holds).
int startSleeper() {
  int pid = ::fork();
  if (pid == 0) {
    ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

void endSleeper(int pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::string entryPath(int pid) { return kstest::runtimeFolder() + "/" + std::to_string(pid) + ".windows"; }

std::string entryLine(int pid, const std::string& className, const std::string& title, unsigned number = 1) {
  char handle[32];
  std::snprintf(handle, sizeof handle, "%llx", (static_cast<unsigned long long>(pid) << 32) | number);
  return std::string(handle) + "\t" + className + "\t" + title + "\n";
}

TEST(LinkSafetyTest, MessagesCarryingPointersAreRefusedAndTextTravelsByValue) {
  Started s;
  ASSERT_TRUE(startWindow(s, "Pavlet_WINDOW", "Kestrune - Daduze"));
  using detail::RequestOp;
  struct Case {
    RequestOp op;
    uint32_t message;
    const char* lParam;
  };
  // Each would hand the window procedure a pointer taken from the request.
  const Case cases[] = {
      {RequestOp::SendMessage, WM_CREATE, "4096"},     {RequestOp::PostMessage, WM_CREATE, "4096"},
      {RequestOp::PostMessage, WM_SETTEXT, "16"},      {RequestOp::PostMessage, WM_GETTEXT, "3735928559"},
      {RequestOp::SendMessage, WM_PAINT, "16"},        {RequestOp::PostMessage, WM_ERASEBKGND, "16"},
      {RequestOp::SendMessage, WM_USER - 1, "16"},     {RequestOp::SendMessage, 0x8000, "16"},
      {RequestOp::SendMessage, WM_USER + 2, "12abc"},
  };
  for (const Case& c : cases) {
    detail::Reply reply;
    EXPECT_FALSE(detail::sendRequest(s.pid, c.op, s.hwnd, c.message, 260, c.lParam, reply, 5000))
        << "message " << c.message << " was accepted";
  }
  // Text by value: in through the request, out through the answer.
  detail::Reply reply;
  ASSERT_TRUE(detail::sendRequest(s.pid, RequestOp::SendMessage, s.hwnd, WM_SETTEXT, 0, "by value", reply, 5000));
  EXPECT_EQ(reply.result, 1);
  ASSERT_TRUE(detail::sendRequest(s.pid, RequestOp::SendMessage, s.hwnd, WM_GETTEXT, 260, "16", reply, 5000));
  EXPECT_EQ(reply.data, "by value");
  // The helper lives on and still takes what the game really sends.
  EXPECT_TRUE(kstest::processRunning(s.pid));
  EXPECT_EQ(getWindowText(s.hwnd), u"by value");
  EXPECT_EQ(sendMessage(s.hwnd, WM_USER + 2, 41, -5), 42);
  EXPECT_TRUE(remotePostMessage(s.hwnd, WM_KEYDOWN, 37, 1));
  std::string line;
  EXPECT_TRUE(kstest::waitLine(s.helper, "key down 37", line));
  sendMessage(s.hwnd, WM_DESTROY, 0, 0);
  EXPECT_EQ(kstest::waitExit(s.helper), 0);
}

TEST(LinkSafetyTest, ClientsThatNeverSpeakOrNeverReadDoNotStallThePeer) {
  Started s;
  ASSERT_TRUE(startWindow(s, "STALL", "stall"));
  std::vector<int> held;
  for (int i = 0; i < 6; ++i) held.push_back(connectTo(s.pid));  // connect, say nothing
  int half = connectTo(s.pid);                                      // half a header, then nothing
  ASSERT_GE(half, 0);
  ASSERT_EQ(::send(half, "KSSQ", 4, MSG_NOSIGNAL), 4);
  held.push_back(half);
  // Screenshots asked for and never read.
  for (int i = 0; i < 3; ++i) {
    int fd = connectTo(s.pid);
    ASSERT_GE(fd, 0);
    struct __attribute__((packed)) {
      uint32_t magic = 0x5153534B, op = uint32_t(detail::RequestOp::Screenshot);
      uint64_t hwnd, a = 0, b = 0;
      uint32_t length = 0;
    } request;
    request.hwnd = s.hwnd;
    ASSERT_EQ(::send(fd, &request, sizeof request, MSG_NOSIGNAL), ssize_t(sizeof request));
    held.push_back(fd);
  }
  for (int fd : held) ASSERT_GE(fd, 0);
  // Each of those once held the peer's UI thread for seconds; now the peer answers at
  // once and its clock keeps running.
  uint32_t first = 0, later = 0;
  ASSERT_TRUE(remoteTickCount(s.hwnd, first, 1500));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(remoteTickCount(s.hwnd, later, 1500));
  EXPECT_GT(later, first);
  // The silent ones are dropped after their deadline.
  char byte;
  for (int i = 0; i < 7; ++i) {
    timeval wait{6, 0};
    ::setsockopt(held[size_t(i)], SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(::recv(held[size_t(i)], &byte, 1, 0), 0) << "connection " << i << " stays open";
  }
  for (int fd : held) ::close(fd);
  EXPECT_EQ(getWindowText(s.hwnd), u"stall");
  kstest::killHelper(s.helper);
}

TEST(LinkSafetyTest, StartTimesAreReadAndAnEntryWhoseIdWasTakenOverIsStale) {
  EXPECT_NE(detail::processStartTime(int32_t(::getpid())), 0u);
  EXPECT_EQ(detail::processStartTime(int32_t(::getpid())), kstest::processStartTime(::getpid()));
  int sleeper = startSleeper();
  ASSERT_GT(sleeper, 0);
  for (int i = 0; i < 200 && kstest::processStartTime(sleeper) == 0; ++i) usleep(5000);
  unsigned long long started = kstest::processStartTime(sleeper);
  ASSERT_NE(started, 0u);
  EXPECT_FALSE(detail::processAlive(sleeper, started + 1));
  EXPECT_TRUE(detail::processAlive(sleeper, started));

  // An entry written by a process that had this id before: the id lives, the writer not.
  writeFile(entryPath(sleeper), "kestrune-windows 1 " + std::to_string(started - 1) + "\n" +
                                    entryLine(sleeper, "Pavlet_WINDOW", "Kestrune - Daduze"));
  EXPECT_EQ(findWindow(u"Pavlet_WINDOW", u"Kestrune - Daduze"), 0u);
  EXPECT_NE(::access(entryPath(sleeper).c_str(), F_OK), 0) << "the stale entry is removed";
  // The same entry with the process's own start time stands.
  writeFile(entryPath(sleeper), "kestrune-windows 1 " + std::to_string(started) + "\n" +
                                    entryLine(sleeper, "Pavlet_WINDOW", "Kestrune - Daduze"));
  EXPECT_EQ(findWindow(u"Pavlet_WINDOW", u"Kestrune - Daduze"), (HWND(sleeper) << 32) | 1);
  ::unlink(entryPath(sleeper).c_str());
  endSleeper(sleeper);
}

TEST(LinkSafetyTest, HugeTitlesAreCutAndLeaveTheRestOfAnEntryReadable) {
  int sleeper = startSleeper();
  ASSERT_GT(sleeper, 0);
  for (int i = 0; i < 200 && kstest::processStartTime(sleeper) == 0; ++i) usleep(5000);
  std::string huge(1 << 20, 'x');
  writeFile(entryPath(sleeper), "kestrune-windows 1 " + std::to_string(kstest::processStartTime(sleeper)) + "\n" +
                                    entryLine(sleeper, "Pavlet_WINDOW", huge, 1) +
                                    entryLine(sleeper, "Pavlet_WINDOW", "Kestrune - Daduze", 2));
  EXPECT_EQ(findWindow(u"Pavlet_WINDOW", u"Kestrune - Daduze"), (HWND(sleeper) << 32) | 2);
  ::unlink(entryPath(sleeper).c_str());
  endSleeper(sleeper);

  // What this process publishes of a huge title is short.
  WNDCLASS c;
  c.className = u"HUGETITLE";
  c.windowProc = defWindowProc;
  ASSERT_TRUE(registerClass(c));
  HWND w = createWindowEx(0, u"HUGETITLE", WString(1 << 20, u'y'), WS_VISIBLE, 0, 0, 10, 10, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  std::string entry = readFile(entryPath(::getpid()));
  EXPECT_LT(entry.size(), 4096u);
  EXPECT_NE(entry.find(std::string(detail::kMaxPublishedTitle, 'y')), std::string::npos);
  destroyWindow(w);
}

TEST(LinkSafetyTest, FilesTheGameWritesNeverFollowPlantedLinks) {
  std::string folder = kstest::makeTempFolder();
  std::string victim = folder + "/victim";
  writeFile(victim, "precious");
  auto plant = [&](const std::string& at) {
    ::unlink(at.c_str());
    ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0) << at;
  };
  // Screenshots (control tool and input script): the old temporary name and the target.
  std::string shot = folder + "/shot.png";
  plant(shot + ".tmp");
  plant(shot);
  std::vector<uint8_t> rgb(4 * 3 * 3, 200);
  ASSERT_TRUE(writePng(shot, rgb, 4, 3));
  struct stat st;
  ASSERT_EQ(::lstat(shot.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the picture replaces the link, not its target";
  EXPECT_EQ(readFile(victim), "precious");

  // The event log.
  std::string events = folder + "/events.log";
  plant(events);
  ::setenv("KESTRUNE_EVENTS", events.c_str(), 1);
  logEvent("planted", u"a", u"b");
  ::unsetenv("KESTRUNE_EVENTS");
  EXPECT_EQ(readFile(victim), "precious");

  // The audio capture.
  std::string capture = folder + "/capture.wav";
  plant(capture + ".part");
  ::setenv("KESTRUNE_AUDIO_CAPTURE", capture.c_str(), 1);
  WaveFormat f;
  f.channels = 1;
  f.samplesPerSec = 8000;
  f.bitsPerSample = 8;
  f.blockAlign = 1;
  f.avgBytesPerSec = 8000;
  WaveOut* device = nullptr;
  ASSERT_EQ(waveOutOpenOn(headlessAudioBackend(), &device, f, nullptr, nullptr), MMSYSERR_NOERROR);
  waveOutClose(device);
  ::unsetenv("KESTRUNE_AUDIO_CAPTURE");
  EXPECT_EQ(readFile(victim), "precious");

  // The registry's own temporary.
  plant(entryPath(::getpid()) + ".tmp");
  WNDCLASS c;
  c.className = u"PLANTED";
  c.windowProc = defWindowProc;
  ASSERT_TRUE(registerClass(c));
  HWND w = createWindowEx(0, u"PLANTED", u"planted", WS_VISIBLE, 0, 0, 10, 10, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_NE(readFile(entryPath(::getpid())).find("planted"), std::string::npos);
  destroyWindow(w);
}

TEST(LinkSafetyTest, ASocketOfAnotherUserIsNeverSpokenTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a socket away";
  // A listening socket under a game's name, owned by someone else.
  const int fakePid = 4194000;
  std::string path = kstest::runtimeFolder() + "/" + std::to_string(fakePid) + ".sock";
  ::unlink(path.c_str());
  int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
  detail::Reply reply;
  EXPECT_FALSE(detail::sendRequest(fakePid, detail::RequestOp::TickCount, HWND(fakePid) << 32 | 1, 0, 0, {}, reply, 2000));
  EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "nothing may have connected";
  ::close(server);
  ::unlink(path.c_str());
}

TEST(LinkSafetyTest, SigtermEndsAGameProcessTheWayClosingItsWindowDoes) {
  for (int number : {SIGTERM, SIGINT}) {
    Started s;
    ASSERT_TRUE(startWindow(s, "SIGNALLED", "signalled"));
    ASSERT_EQ(::kill(s.pid, number), 0);
    std::string line;
    EXPECT_TRUE(kstest::waitLine(s.helper, "close top", line));
    EXPECT_EQ(kstest::waitExit(s.helper), 0) << "signal " << number;
    EXPECT_NE(::access(entryPath(s.pid).c_str(), F_OK), 0) << "its entry went with it";
  }
}

TEST(LinkSafetyTest, ARefusedRuntimeFolderStillGivesEveryProcessTheSameRegistry) {
  std::string base = kstest::makeTempFolder();
  std::string open = base + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  std::vector<std::string> env{"KESTRUNE_RUNTIME_DIR=" + open};
  Started s;
  ASSERT_TRUE(startWindow(s, "MOVED", "moved registry", env));
  // Another process with the same settings finds it, as a second game copy would.
  std::string output;
  kstest::Helper ctl;
  ASSERT_TRUE(kstest::startProgram(ctl, kstest::ctlPath(), {"wait-window", "moved registry", "--timeout", "10"}, env));
  EXPECT_EQ(kstest::waitExit(ctl, 15000), 0);
  EXPECT_EQ(readFile(open + "/" + std::to_string(s.pid) + ".windows"), "") << "nothing goes into the refused one";
  kstest::killHelper(s.helper);
}

}  // namespace
