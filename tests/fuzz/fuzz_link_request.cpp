// Fuzz harness for the process link's request parser and dispatcher. Each input is one
// request as it could arrive on a game's socket, carried out in-process (no socket)
// against a published top-level window whose procedure is the default one; the queue
// is then run dry so posted messages reach the procedure too. A request that smuggles
// a pointer into a procedure crashes here. Needs nothing but the platform library.
//
// Input: byte 0 = flags (bit 0: aim at the live window instead of the input's handle;
// bit 1: the rest is the raw request bytes as sent, else the rest is op (4 bytes),
// handle, a, b (8 bytes each, little-endian) and the body, its length filled in).
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/NativeWindows.h"
#include "platform/ProcessLink.h"

namespace {

const char16_t kClass[] = u"Pavlet_WINDOW";
const char16_t kTitle[] = u"Kestrune - Daduze";
os::HWND g_window = 0;

int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP) ::rmdir(path);
  else ::unlink(path);
  return 0;
}

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // Headless, on the virtual clock, with a runtime folder of its own unless given one.
  ::setenv("KESTRUNE_BACKEND", "headless", 0);
  ::setenv("KESTRUNE_CLOCK", "virtual", 0);
  if (!::getenv("KESTRUNE_RUNTIME_DIR")) {
    static char folder[] = "/tmp/kestrune-fuzz-XXXXXX";
    if (::mkdtemp(folder)) {
      ::setenv("KESTRUNE_RUNTIME_DIR", folder, 1);
      std::atexit([] { ::nftw(folder, removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    }
  }
  os::WNDCLASS windowClass;
  windowClass.className = kClass;
  windowClass.windowProc = os::defWindowProc;
  os::registerClass(windowClass);
}

os::HWND liveWindow() {
  if (g_window == 0 || !os::isWindow(g_window)) {
    g_window = os::createWindowEx(0, kClass, kTitle, os::WS_VISIBLE, 0, 0, 240, 320, 0, 0, nullptr);
  }
  return g_window;
}

uint64_t take(const uint8_t*& p, size_t& left, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes && left > 0; ++i, --left) v |= uint64_t(*p++) << (8 * i);
  return v;
}

void put(std::string& out, uint64_t v, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out += char(uint8_t(v >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpOnce();
  os::HWND window = liveWindow();
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  std::string request;
  if (flags & 2) {
    request.assign(reinterpret_cast<const char*>(p), left);
  } else {
    uint32_t op = uint32_t(take(p, left, 4));
    uint64_t hwnd = take(p, left, 8);
    uint64_t a = take(p, left, 8);
    uint64_t b = take(p, left, 8);
    if (flags & 1) hwnd = window;
    put(request, 0x5153534B, 4);  // the request mark
    put(request, op, 4);
    put(request, hwnd, 8);
    put(request, a, 8);
    put(request, b, 8);
    put(request, left, 4);
    request.append(reinterpret_cast<const char*>(p), left);
  }
  if ((flags & 3) == 3 && request.size() >= 16) {
    uint64_t hwnd = window;
    std::memcpy(&request[8], &hwnd, 8);
  }
  std::string answer;
  os::detail::serveRequestBytes(reinterpret_cast<const uint8_t*>(request.data()), request.size(), answer);
  // What was posted or queued as input reaches the procedures now.
  os::MSG msg;
  for (int i = 0; i < 256 && os::peekMessage(msg, true); ++i) {
    if (msg.message == os::WM_QUIT) break;
    os::dispatchMessage(msg);
  }
  return 0;
}
