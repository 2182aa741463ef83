// The cross-process half of top-level windows: publishing ours in the runtime folder,
// listing and finding those of every game process of the user, answering what another
// process asks of our windows (only messages whose parameters are plain values), and
// the control tool's keys, taps, screenshots and clock readings sent to a peer.
#include "platform/NativeWindows.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Automation.h"
#include "platform/ProcessLink.h"
#include "platform/Screen.h"
#include "platform/System.h"
#include "platform/WindowState.h"

namespace os {

using namespace detail;

namespace detail {

void publishTopLevel() {
  installStopSignals();
  std::vector<detail::PublishedWindow> list;
  for (auto& entry : ws().windows) {
    const Win& w = *entry.second;
    if (w.parent == 0 && !w.destroying) list.push_back({w.hwnd, selfPid(), w.className, w.title});
  }
  detail::publishWindows(list);
}

// What another process may ask of our windows: the relaunch protocol (find, retitle,
// bring to the front, WM_DESTROY), closing, activation and the control tool's keys and
// taps. Everything arrives by value: no message whose parameters are pointers is ever
// taken from outside, and text travels in the request and is copied in.
bool remoteMessageAllowed(uint32_t message, bool posted) {
  switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_ACTIVATE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return true;
    case WM_GETTEXTLENGTH:
      return !posted;
    default:
      // The range programs keep for themselves carries numbers only between our processes.
      return message >= WM_USER && message < 0x8000;
  }
}

// A top-level window of this process (only those are published to others).
Win* requestTarget(HWND hwnd) {
  Win* w = find(hwnd);
  return w && w->parent == 0 && !w->destroying ? w : nullptr;
}

bool handleRequest(RequestOp op, HWND hwnd, uint64_t a, uint64_t b, const std::string& data, Reply& reply) {
  switch (op) {
    case RequestOp::SendMessage:
    case RequestOp::PostMessage: {
      if (!requestTarget(hwnd) || a > 0xFFFFFFFFu) return false;
      const uint32_t message = uint32_t(a);
      const bool posted = op == RequestOp::PostMessage;
      if (!posted && message == WM_SETTEXT) {
        reply.result = setWindowText(hwnd, fromUtf8(data)) ? 1 : 0;
        return true;
      }
      if (!posted && message == WM_GETTEXT) {
        reply.data = toUtf8(getWindowText(hwnd));
        reply.result = LRESULT(getWindowText(hwnd).size());
        return true;
      }
      if (!remoteMessageAllowed(message, posted)) return false;
      char* end = nullptr;
      errno = 0;
      long long number = data.empty() ? 0 : std::strtoll(data.c_str(), &end, 10);
      if (!data.empty() && (errno != 0 || end != data.c_str() + data.size())) return false;
      LPARAM lParam = LPARAM(number);
      if (posted) {
        reply.result = postMessage(hwnd, message, WPARAM(b), lParam) ? 1 : 0;
      } else {
        reply.result = sendMessage(hwnd, message, WPARAM(b), lParam);
      }
      return true;
    }
    case RequestOp::DestroyWindow:
      if (!requestTarget(hwnd)) return false;
      reply.result = destroyWindow(hwnd) ? 1 : 0;
      return find(hwnd) == nullptr;
    case RequestOp::SetText: {
      if (!requestTarget(hwnd)) return false;
      WString title = fromUtf8(data);
      reply.result = setWindowText(hwnd, title) ? 1 : 0;
      return true;
    }
    case RequestOp::GetText:
      if (!requestTarget(hwnd)) return false;
      reply.data = toUtf8(getWindowText(hwnd));
      return true;
    case RequestOp::SetForeground:
      if (!requestTarget(hwnd)) return false;
      reply.result = setForegroundWindow(hwnd) ? 1 : 0;
      return true;
    case RequestOp::IsWindow:
      reply.result = find(hwnd) ? 1 : 0;
      return true;
    case RequestOp::Key:
      if (a > 0xFF || b > 1) return false;  // virtual key codes are bytes
      injectKey(uint32_t(a), b != 0);
      return true;
    case RequestOp::Pointer:
      if (a > 2) return false;
      injectStylus(int32_t(uint32_t(b)), int32_t(uint32_t(b >> 32)), StylusPhase(a));
      return true;
    case RequestOp::TickCount:
      reply.result = int64_t(getTickCount());
      return true;
    case RequestOp::Screenshot: {
      std::vector<uint8_t> rgb;
      int32_t w = 0, h = 0;
      captureScreen(rgb, w, h);
      reply.data.resize(8 + rgb.size());
      uint32_t dims[2] = {uint32_t(w), uint32_t(h)};
      std::memcpy(&reply.data[0], dims, 8);
      std::memcpy(&reply.data[8], rgb.data(), rgb.size());
      return true;
    }
  }
  return false;
}

}  // namespace detail

std::vector<TopLevelWindow> listTopLevelWindows() {
  std::vector<TopLevelWindow> out;
  for (auto& entry : ws().windows) {
    const Win& w = *entry.second;
    if (w.parent == 0 && !w.destroying) out.push_back({w.hwnd, selfPid(), w.className, w.title});
  }
  for (const detail::PublishedWindow& p : detail::remoteWindows()) out.push_back({p.hwnd, p.pid, p.className, p.title});
  return out;
}

HWND findWindow(WStringView className, WStringView title) {
  for (const TopLevelWindow& w : listTopLevelWindows()) {
    if ((className.empty() || w.className == className) && (title.empty() || w.title == title)) return w.hwnd;
  }
  return 0;
}

bool remoteKey(HWND window, uint32_t virtualKey, bool down, int timeoutMs) {
  if (!isRemote(window)) {
    injectKey(virtualKey, down);
    return true;
  }
  detail::Reply reply;
  return detail::sendRequest(windowProcess(window), detail::RequestOp::Key, window, virtualKey, down ? 1 : 0, {},
                             reply, timeoutMs);
}

bool remoteStylus(HWND window, int32_t x, int32_t y, StylusPhase phase, int timeoutMs) {
  if (!isRemote(window)) {
    injectStylus(x, y, phase);
    return true;
  }
  detail::Reply reply;
  uint64_t packed = uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32);
  return detail::sendRequest(windowProcess(window), detail::RequestOp::Pointer, window, uint64_t(phase), packed, {},
                             reply, timeoutMs);
}

bool remoteScreenshot(HWND window, std::vector<uint8_t>& rgb, int32_t& width, int32_t& height, int timeoutMs) {
  if (!isRemote(window)) {
    captureScreen(rgb, width, height);
    return true;
  }
  detail::Reply reply;
  if (!detail::sendRequest(windowProcess(window), detail::RequestOp::Screenshot, window, 0, 0, {}, reply, timeoutMs) ||
      reply.data.size() < 8) {
    return false;
  }
  uint32_t dims[2];
  std::memcpy(dims, reply.data.data(), 8);
  if (dims[0] == 0 || dims[1] == 0 || dims[0] > 4096 || dims[1] > 4096 ||
      reply.data.size() != 8 + size_t(dims[0]) * dims[1] * 3) {
    return false;
  }
  width = int32_t(dims[0]);
  height = int32_t(dims[1]);
  rgb.assign(reply.data.begin() + 8, reply.data.end());
  return true;
}

bool remoteTickCount(HWND window, uint32_t& ticks, int timeoutMs) {
  if (!isRemote(window)) {
    ticks = getTickCount();
    return true;
  }
  detail::Reply reply;
  if (!detail::sendRequest(windowProcess(window), detail::RequestOp::TickCount, window, 0, 0, {}, reply, timeoutMs)) {
    return false;
  }
  ticks = uint32_t(reply.result);
  return true;
}

bool remotePostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, int timeoutMs) {
  if (!isRemote(window)) return postMessage(window, message, wParam, lParam);
  detail::Reply reply;
  return detail::sendRequest(windowProcess(window), detail::RequestOp::PostMessage, window, message, wParam,
                             std::to_string(lParam), reply, timeoutMs) &&
         reply.result != 0;
}

}  // namespace os
