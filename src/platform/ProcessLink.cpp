// The per-user window registry and the request sockets between game processes. Each
// process that shows a top-level window writes <pid>.windows (written whole to a fresh
// temporary and renamed) and listens on <pid>.sock in the runtime folder. Requests are
// served from the UI thread's message pump without ever blocking it: each connection's
// bytes are read and written as they come, between frames; one request per connection,
// and a client that does not send or read in time is dropped.
#include "platform/ProcessLink.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/BackendDriver.h"

namespace os {
namespace detail {

namespace {

constexpr uint32_t kRequestMagic = 0x5153534B;  // "KSSQ"
constexpr uint32_t kReplyMagic = 0x5053534B;    // "KSSP"
constexpr uint32_t kMaxData = 64u << 20;         // a screenshot of the largest profile fits
constexpr int kMaxConnections = 32;               // more at once are turned away
constexpr int kRequestDeadlineMs = 2000;          // to send a whole request
constexpr int kAnswerDeadlineMs = 5000;           // to read a whole answer
// A registry file holds a few short lines; however big one grows, no more is read.
constexpr size_t kMaxEntryFile = 16u << 20;

#pragma pack(push, 1)
struct RequestHeader {
  uint32_t magic;
  uint32_t op;
  uint64_t hwnd;
  uint64_t a;
  uint64_t b;
  uint32_t length;
};
struct ReplyHeader {
  uint32_t magic;
  uint32_t ok;
  int64_t result;
  uint32_t length;
};
#pragma pack(pop)

// One accepted connection: the request as far as it came, then the answer as far as
// it went out.
struct Connection {
  int fd = -1;
  std::string in;
  std::string out;
  size_t sent = 0;
  bool answering = false;   // the request is whole; `out` is being sent
  bool busy = false;        // being carried out (requests may nest): not to be touched
  int64_t deadline = 0;
};

struct LinkState {
  int serverFd = -1;
  bool serverTried = false;
  int depth = 0;
  std::vector<std::unique_ptr<Connection>> connections;
};

LinkState& link() {
  static LinkState* s = new LinkState;
  return *s;
}

int64_t monotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string pidPath(int32_t pid, const char* suffix) {
  return runtimeDir() + "/" + std::to_string(pid) + suffix;
}

// Waits until fd is ready for events or the deadline passes.
bool waitFd(int fd, short events, int64_t deadline) {
  for (;;) {
    int64_t left = deadline - monotonicMs();
    if (left < 0) return false;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, int(std::min<int64_t>(left, 1000)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

bool writeAll(int fd, const void* data, size_t size, int64_t deadline) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n > 0) { p += n; size -= size_t(n); continue; }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFd(fd, POLLOUT, deadline)) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool readAll(int fd, void* data, size_t size, int64_t deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::recv(fd, p, size, 0);
    if (n > 0) { p += n; size -= size_t(n); continue; }
    if (n == 0) return false;  // the peer went away
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitFd(fd, POLLIN, deadline)) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::string escapeField(WStringView text) {
  std::string utf8 = toUtf8(text), out;
  for (char c : utf8) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

WString unescapeField(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char c = text[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += text[i];
    }
  }
  return fromUtf8(out);
}

void removeEntry(int32_t pid) {
  ::unlink(pidPath(pid, ".windows").c_str());
  ::unlink(pidPath(pid, ".sock").c_str());
}

WString cutTitle(WString title) {
  if (title.size() > kMaxPublishedTitle) title.resize(kMaxPublishedTitle);
  return title;
}

// Reads one registry file; false when it is not one of ours. Lines too long to be ours
// are skipped as they stream past (never held, never taken as the end of the file).
bool readEntry(int32_t pid, uint64_t& startTime, std::vector<PublishedWindow>& out) {
  int fd = ::open(pidPath(pid, ".windows").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    return false;
  }
  // An escaped title may take up to two bytes per UTF-8 byte, three per UTF-16 unit.
  const size_t longestLine = 64 + 12 * kMaxPublishedTitle;
  bool first = true, header = false, skipping = false;
  std::string line;
  auto takeLine = [&]() {
    if (first) {
      first = false;
      unsigned long long written = 0;
      header = std::sscanf(line.c_str(), "kestrune-windows 1 %llu", &written) == 1;
      startTime = written;
      return;
    }
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) return;
    PublishedWindow w;
    w.hwnd = std::strtoull(line.substr(0, t1).c_str(), nullptr, 16);
    w.pid = pid;
    w.className = cutTitle(unescapeField(line.substr(t1 + 1, t2 - t1 - 1)));
    w.title = cutTitle(unescapeField(line.substr(t2 + 1)));
    if (int32_t(w.hwnd >> 32) == pid) out.push_back(std::move(w));
  };
  char buffer[4096];
  size_t total = 0;
  ssize_t n;
  while (total < kMaxEntryFile && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
    total += size_t(n);
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (c == '\n') {
        if (!skipping) takeLine();
        if (!first && !header) break;
        line.clear();
        skipping = false;
      } else if (!skipping) {
        line += c;
        if (line.size() > longestLine) {
          skipping = true;  // far longer than anything we write: not a window of ours
          line.clear();
          if (first) {
            first = false;  // a header line this long is no header
          }
        }
      }
    }
    if (!first && !header) break;
  }
  ::close(fd);
  // A last line without its end is not trusted.
  return !first && header;
}

// Whether an entry's process still runs and is the one that wrote it. A process id
// taken over by another process (of any user) after the writer died makes it stale.
bool entryAlive(int32_t pid, uint64_t writtenStartTime) {
  if (!processAlive(pid)) return false;
  return writtenStartTime == processStartTime(pid);
}

// The longest runtime folder path a socket name <pid>.sock still fits behind.
bool fitsSocket(const std::string& dir) {
  sockaddr_un addr;
  return dir.size() + 1 + 10 + 5 < sizeof addr.sun_path;
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool startServer() {
  LinkState& s = link();
  if (s.serverFd >= 0 || s.serverTried) return s.serverFd >= 0;
  s.serverTried = true;
  if (runtimeDir().empty()) return false;
#ifdef __EMSCRIPTEN__
  return false;  // a page is the only process: nobody could ever connect
#endif
  std::string path = pidPath(int32_t(::getpid()), ".sock");
  sockaddr_un addr;
  if (!fillAddress(path, addr)) {
    std::fprintf(stderr, "kestrune: runtime folder path too long for a socket: %s\n", path.c_str());
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(path.c_str());  // left by an earlier process that had our id
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    std::fprintf(stderr, "kestrune: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
    ::close(fd);
    return false;
  }
  s.serverFd = fd;
  return true;
}

void closeConnection(Connection& c) {
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
}

// Moves one connection on as far as it goes without waiting. False when it is done
// (answered, dropped or failed) and can be forgotten.
bool advanceConnection(Connection& c) {
  if (c.fd < 0) return false;
  if (monotonicMs() > c.deadline) return false;  // too slow: dropped
  if (!c.answering) {
    const size_t header = sizeof(RequestHeader);
    for (;;) {
      size_t want = header;
      if (c.in.size() >= header) {
        RequestHeader h;
        std::memcpy(&h, c.in.data(), header);
        if (h.magic != kRequestMagic || h.length > kMaxRequestData) return false;
        want = header + h.length;
      }
      if (c.in.size() >= want) break;
      char buffer[4096];
      ssize_t n = ::recv(c.fd, buffer, std::min(sizeof buffer, want - c.in.size()), 0);
      if (n > 0) { c.in.append(buffer, size_t(n)); continue; }
      if (n == 0) return false;  // the client went away
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;  // the rest comes later
    }
    c.busy = true;
    std::string answer;
    bool ok = serveRequestBytes(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), answer);
    c.busy = false;
    if (!ok) return false;
    std::string().swap(c.in);
    c.out = std::move(answer);
    c.sent = 0;
    c.answering = true;
    c.deadline = monotonicMs() + kAnswerDeadlineMs;
  }
  while (c.sent < c.out.size()) {
    ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n > 0) { c.sent += size_t(n); continue; }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return false;  // all sent
}

}  // namespace

size_t requestHeaderSize() { return sizeof(RequestHeader); }

bool serveRequestBytes(const uint8_t* bytes, size_t size, std::string& answer) {
  if (size < sizeof(RequestHeader)) return false;
  RequestHeader h;
  std::memcpy(&h, bytes, sizeof h);
  if (h.magic != kRequestMagic || h.length > kMaxRequestData || size != sizeof h + h.length) return false;
  std::string data(reinterpret_cast<const char*>(bytes) + sizeof h, h.length);
  Reply reply;
  bool ok = handleRequest(RequestOp(h.op), h.hwnd, h.a, h.b, data, reply);
  if (reply.data.size() > kMaxData) {
    ok = false;
    reply = Reply();
  }
  ReplyHeader r{kReplyMagic, ok ? 1u : 0u, ok ? reply.result : 0, uint32_t(ok ? reply.data.size() : 0)};
  answer.assign(reinterpret_cast<const char*>(&r), sizeof r);
  if (ok) answer += reply.data;
  return true;
}

bool ensurePrivateDirectory(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  // Never loosened or tightened here: a folder others may use is refused, not changed.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

namespace {

// Reads the state letter and the start time of a process from /proc; false when gone.
bool readProcessStat(int32_t pid, char& state, uint64_t& startTime) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[1024];
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  const char* p = std::strrchr(buffer, ')');  // the name may hold spaces and brackets
  if (!p || p[1] != ' ') return false;
  state = p[2];
  // Fields after the name, counted from 1: the state is field 3, the start time 22.
  constexpr int kStartTimeField = 22;
  int field = 2;
  for (++p; *p && field < kStartTimeField; ++p) {
    if (*p == ' ') ++field;
  }
  if (field != 22) return false;
  startTime = std::strtoull(p, nullptr, 10);
  return true;
}

// A folder of this user that nobody else may use, found but never created.
bool existingPrivateDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

bool usableRuntimeDir(const std::string& dir) { return fitsSocket(dir) && ensurePrivateDirectory(dir); }

// A private folder under the user's cache folder, or empty.
std::string cacheRuntimeDir() {
  std::string base;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (cache && cache[0] == '/') base = cache;
  else if (home && home[0] == '/') base = std::string(home) + "/.cache";
  else return std::string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  // The cache folder need not be private, but no one else may write into it.
  struct stat st;
  if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 022) != 0) {
    return std::string();
  }
  std::string dir = base + "/kestrune-runtime";
  return usableRuntimeDir(dir) ? dir : std::string();
}

// A folder named <asked>-run-XXXXXX beside the asked one: the first such folder of this
// user that nobody else may use, made with mkdtemp when there is none yet.
std::string besideRuntimeDir(const std::string& asked) {
  size_t slash = asked.rfind('/');
  if (slash == std::string::npos || slash + 1 >= asked.size()) return std::string();
  std::string parent = slash == 0 ? std::string("/") : asked.substr(0, slash);
  std::string prefix = asked.substr(slash + 1) + "-run-";
  auto findExisting = [&]() -> std::string {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(parent.c_str())) {
      while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
      }
      ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string path = (parent == "/" ? "" : parent) + "/" + name;
      if (fitsSocket(path) && existingPrivateDirectory(path)) return path;
    }
    return std::string();
  };
  std::string found = findExisting();
  if (!found.empty()) return found;
  std::string pattern = (parent == "/" ? "" : parent) + "/" + prefix + "XXXXXX";
  if (!fitsSocket(pattern) || !::mkdtemp(&pattern[0])) return std::string();
  // Two processes starting at once may each have made one: all take the first.
  found = findExisting();
  if (found != pattern) ::rmdir(pattern.c_str());
  return found;
}

std::string chooseRuntimeDir() {
  const char* env = std::getenv("KESTRUNE_RUNTIME_DIR");
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  bool chosen = env && *env;
  std::string asked;
  if (chosen) {
    asked = env;
  } else if (xdg && *xdg && existingPrivateDirectory(xdg) && fitsSocket(std::string(xdg) + "/kestrune")) {
    asked = std::string(xdg) + "/kestrune";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    asked = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp");
    while (asked.size() > 1 && asked.back() == '/') asked.pop_back();
    asked += "/kestrune-" + std::to_string(::getuid());
  }
  while (asked.size() > 1 && asked.back() == '/') asked.pop_back();
  if (usableRuntimeDir(asked)) return asked;
  // Someone else holds the name, or it is open to others: never go without a registry,
  // or a second copy would start beside the first and a relaunch would wait forever.
  std::string other;
  if (!chosen) other = cacheRuntimeDir();  // a folder the caller named keeps its runs apart
  if (other.empty()) other = besideRuntimeDir(asked);
  if (other.empty()) {
    std::fprintf(stderr, "kestrune: runtime folder %s is not a private folder of this user and no other "
                 "can be had; windows are not shared with other processes\n", asked.c_str());
  } else {
    std::fprintf(stderr, "kestrune: runtime folder %s is not a private folder of this user; using %s\n",
                 asked.c_str(), other.c_str());
  }
  return other;
}

}  // namespace

uint64_t processStartTime(int32_t pid) {
  char state = 0;
  uint64_t startTime = 0;
  return readProcessStat(pid, state, startTime) ? startTime : 0;
}

bool processAlive(int32_t pid, uint64_t startTime) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  char state = 0;
  uint64_t now = 0;
  if (readProcessStat(pid, state, now)) {
    if (state == 'Z' || state == 'X') return false;          // ended, not yet reaped
    if (startTime != 0 && now != startTime) return false;     // the id was reused
  }
  return true;
}

const std::string& runtimeDir() {
  // Never destroyed: the exit handler that removes our entry still needs it.
  static const std::string& dir = *new std::string(chooseRuntimeDir());
  return dir;
}

void publishWindows(const std::vector<PublishedWindow>& windows) {
  if (runtimeDir().empty()) return;
  int32_t pid = int32_t(::getpid());
  if (windows.empty()) {
    ::unlink(pidPath(pid, ".windows").c_str());
    return;
  }
  startServer();
  std::string content = "kestrune-windows 1 " + std::to_string(processStartTime(pid)) + "\n";
  for (const PublishedWindow& w : windows) {
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llx", static_cast<unsigned long long>(w.hwnd));
    content += handle;
    content += '\t' + escapeField(cutTitle(w.className)) + '\t' + escapeField(cutTitle(w.title)) + '\n';
  }
  std::string target = pidPath(pid, ".windows");
  // A fresh name of our own: nothing planted under a known name is ever written through.
  std::string temp = target + ".XXXXXX";
  int fd = ::mkstemp(&temp[0]);
  if (fd < 0) return;
  bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) ::unlink(temp.c_str());
}

std::vector<PublishedWindow> remoteWindows() {
  std::vector<PublishedWindow> out;
  if (runtimeDir().empty()) return out;
  DIR* dir = ::opendir(runtimeDir().c_str());
  if (!dir) return out;
  std::vector<int32_t> pids;
  std::vector<std::string> leftTemporaries;
  while (dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    char* end = nullptr;
    long pid = std::strtol(name, &end, 10);
    if (end == name || pid <= 0 || pid > 0x7FFFFFFF) continue;
    if (std::strcmp(end, ".windows") == 0) pids.push_back(int32_t(pid));
    else if (std::strncmp(end, ".windows.", 9) == 0 && std::strlen(end) == 15 && !processAlive(int32_t(pid))) {
      leftTemporaries.push_back(name);  // a write cut short by a kill
    }
  }
  ::closedir(dir);
  for (const std::string& name : leftTemporaries) ::unlink((runtimeDir() + "/" + name).c_str());
  std::sort(pids.begin(), pids.end());
  int32_t self = int32_t(::getpid());
  for (int32_t pid : pids) {
    if (pid == self) continue;
    uint64_t startTime = 0;
    std::vector<PublishedWindow> entry;
    bool readable = readEntry(pid, startTime, entry);
    if (readable && !entryAlive(pid, startTime)) {
      removeEntry(pid);  // left behind by a process that was killed
      continue;
    }
    if (!readable && !processAlive(pid)) {
      removeEntry(pid);
      continue;
    }
    if (readable) out.insert(out.end(), entry.begin(), entry.end());
  }
  return out;
}

void unpublishProcess() {
  LinkState& s = link();
  if (runtimeDir().empty()) return;
  int32_t pid = int32_t(::getpid());
  ::unlink(pidPath(pid, ".windows").c_str());
  if (s.serverFd >= 0) {
    ::unlink(pidPath(pid, ".sock").c_str());
    ::close(s.serverFd);
    s.serverFd = -1;
  }
  for (auto& c : s.connections) closeConnection(*c);
}

int requestServerFd() { return link().serverFd; }

void serviceRequests(int waitMs) {
  LinkState& s = link();
  if (s.serverFd < 0) return;
  if (waitMs > 0) {
    pollfd p{s.serverFd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0 && s.connections.empty()) return;
  }
  if (s.depth > 8) return;  // requests answered inside requests: keep the stack bounded
  ++s.depth;
  // A bounded number per pass, so a flood of clients cannot hold up a frame either.
  for (int accepted = 0; accepted < 2 * kMaxConnections; ++accepted) {
    int fd = ::accept4(s.serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(fd);  // a stranger
      continue;
    }
    if (int(s.connections.size()) >= kMaxConnections) {
      // More clients than anyone needs: the one waiting longest makes room.
      auto oldest = std::find_if(s.connections.begin(), s.connections.end(),
                                 [](const std::unique_ptr<Connection>& c) { return !c->busy; });
      if (oldest == s.connections.end()) {
        ::close(fd);
        continue;
      }
      closeConnection(**oldest);
      s.connections.erase(oldest);
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->deadline = monotonicMs() + kRequestDeadlineMs;
    s.connections.push_back(std::move(c));
  }
  // Requests may be carried out inside requests (a nested call serves this list too):
  // a connection being carried out is left alone, and the list is read afresh each step.
  for (size_t i = 0; i < s.connections.size();) {
    Connection* c = s.connections[i].get();
    if (c->busy) { ++i; continue; }
    if (advanceConnection(*c)) { ++i; continue; }
    // advanceConnection may have run nested services that changed the list.
    auto it = std::find_if(s.connections.begin(), s.connections.end(),
                           [c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
    if (it == s.connections.end()) continue;
    closeConnection(**it);
    i = size_t(it - s.connections.begin());
    s.connections.erase(it);
  }
  --s.depth;
}

bool sendRequest(int32_t pid, RequestOp op, HWND hwnd, uint64_t a, uint64_t b, const std::string& data,
                 Reply& reply, int timeoutMs) {
  if (runtimeDir().empty() || data.size() > kMaxRequestData) return false;
  int64_t deadline = monotonicMs() + timeoutMs;
  std::string path = pidPath(pid, ".sock");
  sockaddr_un addr;
  if (!fillAddress(path, addr)) return false;
  // Only a socket of our own user is ever spoken to.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (!processAlive(pid)) removeEntry(pid);
    return false;
  }
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool connected = false;
  for (;;) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) { connected = true; break; }
    if (errno == EINTR) continue;
    if (errno == EINPROGRESS && waitFd(fd, POLLOUT, deadline)) {
      int error = 0;
      socklen_t len = sizeof error;
      connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
      break;
    }
    if (errno == EAGAIN && monotonicMs() < deadline) {  // its queue is full: retry shortly
      serviceRequests(0);
      ::poll(nullptr, 0, 5);
      continue;
    }
    int error = errno;
    ::close(fd);
    if ((error == ECONNREFUSED || error == ENOENT) && !processAlive(pid)) removeEntry(pid);
    return false;
  }
  ucred cred{};
  socklen_t credLength = sizeof cred;
  if (!connected || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLength) != 0 || cred.uid != ::getuid()) {
    ::close(fd);
    return false;
  }
  RequestHeader h{kRequestMagic, uint32_t(op), hwnd, a, b, uint32_t(data.size())};
  bool ok = writeAll(fd, &h, sizeof h, deadline) && (data.empty() || writeAll(fd, data.data(), data.size(), deadline));
  // Wait for the answer, answering requests made to us meanwhile.
  while (ok) {
    int64_t left = deadline - monotonicMs();
    if (left < 0) { ok = false; break; }
    pollfd p[2] = {{fd, POLLIN, 0}, {link().serverFd, POLLIN, 0}};
    int count = link().serverFd >= 0 ? 2 : 1;
    int r = ::poll(p, nfds_t(count), int(std::min<int64_t>(left, 10)));
    if (r < 0 && errno != EINTR) { ok = false; break; }
    if (count == 2) serviceRequests(0);
    if (p[0].revents) break;
  }
  ReplyHeader r{};
  ok = ok && readAll(fd, &r, sizeof r, deadline) && r.magic == kReplyMagic && r.length <= kMaxData;
  if (ok) {
    reply.result = r.result;
    reply.data.assign(r.length, '\0');
    ok = r.length == 0 || readAll(fd, &reply.data[0], r.length, deadline);
    ok = ok && r.ok != 0;
  }
  ::close(fd);
  if (!ok && !processAlive(pid)) removeEntry(pid);
  return ok;
}

}  // namespace detail
}  // namespace os
