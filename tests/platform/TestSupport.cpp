// Test support: private runtime folder, queue pumping and helper processes.
#include "TestSupport.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace kstest {

namespace {

// Callback for the post-order walk below. FTW_DP marks a directory whose contents have already
// been visited, so rmdir can succeed; every other entry is unlinked. Returning 0 keeps the walk
// going even when a removal fails.
int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP) ::rmdir(path);
  else ::unlink(path);
  return 0;
}

// Paths handed out by makeTempFolder, in creation order; only the exit handler reads them.
std::vector<std::string> createdFolders;

// Folders made by makeTempFolder, removed when the program ends. (The runtime folder
// itself is made private to the program by the unit-test harness.)
const bool cleanupReady = [] {
  // Registered during static initialisation, so it runs when the program ends. FTW_DEPTH visits
  // children before their parent. FTW_PHYS removes symbolic links instead of following them. 16
  // caps the descriptors nftw keeps open.
  std::atexit([] {
    for (const std::string& f : createdFolders) ::nftw(f.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  });
  return true;
}();

}  // namespace

const std::string& runtimeFolder() {
  // Read once, on the first call. An unset variable gives an empty string for the rest of the run.
  static const std::string dir = std::getenv("KESTRUNE_RUNTIME_DIR") ? std::getenv("KESTRUNE_RUNTIME_DIR") : "";
  return dir;
}

std::string makeTempFolder() {
  char pattern[] = "/tmp/ks-platform-files-XXXXXX";
  // mkdtemp fills in the six X characters in place, so pattern must be a writable array. On
  // failure an empty string is returned and nothing is recorded for removal.
  char* dir = ::mkdtemp(pattern);
  if (!dir) return std::string();
  createdFolders.push_back(dir);
  return dir;
}

void pumpAll() {
  os::MSG msg;
  // guard stops after 10000 messages, so a handler that keeps posting cannot hang the test.
  // WM_QUIT is removed and dropped instead of ending the loop.
  for (int guard = 0; guard < 10000 && os::peekMessage(msg, true); ++guard) {
    if (msg.message == os::WM_QUIT) continue;
    os::dispatchMessage(msg);
  }
}

bool startProgram(Helper& h, const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The dup2 onto fd 1 gives the child its stdout
  // without that flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.push_back(*e);
  for (const std::string& extra : env) {
    // The key keeps its '=': "KS_X=1" gives "KS_X=", so "KS_XY=2" survives. With no '=', npos + 1
    // wraps to 0, and the empty key matches and erases every entry gathered so far.
    std::string key = extra.substr(0, extra.find('=') + 1);
    for (auto it = envStrings.begin(); it != envStrings.end();) {
      it = it->compare(0, key.size(), key) == 0 ? envStrings.erase(it) : it + 1;
    }
    envStrings.push_back(extra);
  }
  std::vector<char*> envp;
  // envp points into envStrings, which must not change until posix_spawn has returned.
  for (std::string& s : envStrings) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  pid_t pid = -1;
  int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (r != 0) {
    ::close(fds[0]);
    return false;
  }
  h.pid = pid;
  h.out = fds[0];
  return true;
}

bool startHelper(Helper& h, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return startProgram(h, helperPath(), args, env);
}

bool waitLine(Helper& h, const std::string& prefix, std::string& line, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t nl;
    // Complete lines that do not start with prefix are discarded. A partial last line stays in
    // buffer for the next call.
    while ((nl = h.buffer.find('\n')) != std::string::npos) {
      line = h.buffer.substr(0, nl);
      h.buffer.erase(0, nl + 1);
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0 || h.out < 0) return false;
    // Keep our own queue serviced: a helper may be asking this process something.
    os::MSG msg;
    os::peekMessage(msg, false);
    pollfd p{h.out, POLLIN, 0};
    // Each wait is at most 20 ms, so the message queue is peeked between reads.
    if (::poll(&p, 1, std::min(left, 20)) > 0) {
      char chunk[4096];
      ssize_t n = ::read(h.out, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(h.out);
        h.out = -1;
        // On EOF or a read error the pipe is closed. The loop then scans any buffered lines once
        // more before returning false.
        continue;
      }
      h.buffer.append(chunk, size_t(n));
    }
  }
}

int waitExit(Helper& h, int timeoutMs) {
  if (h.pid < 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(h.pid, &status, WNOHANG);
    if (r == h.pid) break;
    // After the deadline the child is killed and reaped so that no zombie remains.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(h.pid, SIGKILL);
      ::waitpid(h.pid, &status, 0);
      h.pid = -1;
      return -1;
    }
    os::MSG msg;
    os::peekMessage(msg, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  h.pid = -1;
  if (h.out >= 0) ::close(h.out);
  h.out = -1;
  // A child ended by a signal also gives -1, the same as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void killHelper(Helper& h) {
  if (h.pid > 0) {
    ::kill(h.pid, SIGKILL);
    int status;
    ::waitpid(h.pid, &status, 0);
  }
  h.pid = -1;
  if (h.out >= 0) ::close(h.out);
  h.out = -1;
}

int runProgram(const std::string& program, const std::vector<std::string>& args, std::string* output, int timeoutMs) {
  Helper h;
  if (!startProgram(h, program, args)) return -1;
  std::string line, all;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Output is collected until EOF or the deadline. A child still running then gets up to 5000 ms
  // more in waitExit before it is killed.
  while (h.out >= 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{h.out, POLLIN, 0};
    os::MSG msg;
    os::peekMessage(msg, false);
    if (::poll(&p, 1, 20) > 0) {
      char chunk[4096];
      ssize_t n = ::read(h.out, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(h.out);
        h.out = -1;
      } else {
        all.append(chunk, size_t(n));
      }
    }
  }
  if (output) *output = all;
  return waitExit(h, 5000);
}

std::string helperPath() { return std::string(KS_BUILD_DIR) + "/tests/platform_helper"; }
std::string ctlPath() { return std::string(KS_BUILD_DIR) + "/bin/kestrune-ctl"; }

}  // namespace kstest
