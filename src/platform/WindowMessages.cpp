// The message queue of the UI thread: posted messages, WM_QUIT, paint requests made
// from update rectangles, and host input (keys, characters, stylus, activation, close)
// turned into messages for the focus window or the window under the stylus. Other
// threads may post and queue input; everything else runs on the UI thread.
#include "platform/NativeWindows.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Device.h"
#include "platform/ProcessLink.h"
#include "platform/Screen.h"
#include "platform/System.h"
#include "platform/WindowState.h"

namespace os {

using namespace detail;

namespace {

// SIGINT and SIGTERM (Ctrl-C, kill) end the game the way closing its window does, so
// its registry entry, socket and temporary folder go with it. A second signal, or one
// that comes while nothing reads the queue, ends the process at once as before.
volatile sig_atomic_t g_stopSignal = 0;

void onStopSignal(int number) {
  g_stopSignal = number;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
}

void postLocked(WindowsState& s, HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = getTickCount();
  m.pt = s.stylusPoint;
  s.posted.push_back(m);
}

// Turns queued input into messages; called on the UI thread with the lock not held.
void drainInput() {
  WindowsState& s = ws();
  for (;;) {
    InputEvent e;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.input.empty()) return;
      e = s.input.front();
      s.input.pop_front();
    }
    switch (e.kind) {
      case InputEvent::Key: {
        HWND target = find(s.focus) ? s.focus : (find(s.active) ? s.active : 0);
        if (!target) break;
        uint32_t flags = 1;  // repeat count
        if (e.repeat || !e.down) flags |= 1u << 30;
        if (!e.down) flags |= 1u << 31;
        std::lock_guard<std::mutex> guard(s.lock);
        postLocked(s, target, e.down ? WM_KEYDOWN : WM_KEYUP, e.key, LPARAM(flags));
        break;
      }
      case InputEvent::Char: {
        HWND target = find(s.focus) ? s.focus : (find(s.active) ? s.active : 0);
        if (!target) break;
        std::lock_guard<std::mutex> guard(s.lock);
        postLocked(s, target, WM_CHAR, e.key, LPARAM(1));
        break;
      }
      case InputEvent::Pointer: {
        {
          std::lock_guard<std::mutex> guard(s.lock);  // other threads read it when posting
          s.stylusPoint = POINT{e.x, e.y};
        }
        if (e.phase == PointerPhase::Down) {
          if (s.stylusDown) {
            // The lift of the last press was lost (the host window lost the mouse):
            // finish that press where it is, then take this one.
            s.stylusDown = false;
            if (Win* held = find(s.capture)) {
              POINT o = screenOrigin(held);
              std::lock_guard<std::mutex> guard(s.lock);
              postLocked(s, held->hwnd, WM_LBUTTONUP, 0, makeLParam(e.x - o.x, e.y - o.y));
            }
            s.capture = 0;
          }
          HWND target = topLevelAt(e.x, e.y);
          Win* w = find(target);
          if (!w || (w->style & WS_DISABLED)) break;
          s.stylusDown = true;
          s.capture = target;
          uint32_t now = getTickCount();
          bool dbl = s.clickArmed && s.clickWindow == target && now - s.clickTime <= DOUBLE_CLICK_TIME_MS &&
                     std::abs(e.x - s.clickPoint.x) <= 4 && std::abs(e.y - s.clickPoint.y) <= 4;
          s.clickArmed = !dbl;  // a third click starts over
          s.clickWindow = target;
          s.clickTime = now;
          s.clickPoint = POINT{e.x, e.y};
          POINT o = screenOrigin(w);
          std::lock_guard<std::mutex> guard(s.lock);
          postLocked(s, target, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(e.x - o.x, e.y - o.y));
        } else if (s.stylusDown) {
          Win* w = find(s.capture);
          bool up = e.phase == PointerPhase::Up;
          if (up) {
            s.stylusDown = false;
            s.capture = 0;
          }
          if (!w) break;
          POINT o = screenOrigin(w);
          std::lock_guard<std::mutex> guard(s.lock);
          postLocked(s, w->hwnd, up ? WM_LBUTTONUP : WM_MOUSEMOVE, up ? WPARAM(0) : WPARAM(MK_LBUTTON),
                     makeLParam(e.x - o.x, e.y - o.y));
        }
        break;
      }
      case InputEvent::Activation:
        if (!e.down) {
          if (!s.hostActive) break;
          s.hostActive = false;
          s.deactivated = s.active;
          if (Win* top = find(s.active)) top->lastFocus = s.focus;
          activate(0);
          setFocus(0);
        } else {
          if (s.hostActive) break;
          s.hostActive = true;
          HWND again = find(s.deactivated) ? s.deactivated : otherVisibleTopLevel(0);
          activate(again);
          Win* top = find(again);
          if (top && !s.focus && find(top->lastFocus)) setFocus(top->lastFocus);
        }
        break;
      case InputEvent::Close: {
        HWND target = find(s.active) ? s.active : detail::mainTopLevelWindow();
        if (target) postMessage(target, WM_CLOSE, 0, 0);
        else postQuitMessage(0);  // nothing to close: the program ends all the same
        break;
      }
    }
  }
}

// One pass of the pump: host input, peer requests, and the screen shown when it changed.
void pump() {
  detail::BackendOps& b = detail::backend();
  b.pumpEvents();
  if (g_stopSignal != 0) {
    g_stopSignal = 0;
    detail::queueCloseRequest();
  }
  detail::serviceRequests(0);
  detail::presentScreen(true);
  drainInput();
}

void queueInput(const InputEvent& e) {
  WindowsState& s = ws();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.input.size() < 4096) s.input.push_back(e);  // a stuck program must not eat all memory
}

}  // namespace

namespace detail {

void installStopSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int number : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (::sigaction(number, nullptr, &old) != 0) continue;
    // Whoever set a disposition of their own (nohup, a test runner) keeps it.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    ::sigaction(number, &stop, nullptr);
  }
}

void queueKey(uint32_t virtualKey, bool down, bool repeat) {
  queueInput(InputEvent{InputEvent::Key, virtualKey, down, repeat});
}

void queueStickKey(double value, double press, double release, uint32_t negative, uint32_t positive,
                   uint32_t& held) {
  uint32_t wanted = held;
  if (value < -press) wanted = negative;
  else if (value > press) wanted = positive;
  else if (value > -release && value < release) wanted = 0;
  if (wanted == held) return;
  if (held) queueKey(held, false, false);
  held = wanted;
  if (held) queueKey(held, true, false);
}

void queueChar(uint32_t character) { queueInput(InputEvent{InputEvent::Char, character}); }

void queuePointer(int32_t x, int32_t y, PointerPhase phase) {
  queueInput(InputEvent{InputEvent::Pointer, 0, false, false, x, y, phase});
}

void queueActivation(bool active) { queueInput(InputEvent{InputEvent::Activation, 0, active}); }

void queueCloseRequest() { queueInput(InputEvent{InputEvent::Close}); }

}  // namespace detail

bool peekMessage(MSG& msg, bool remove) {
  WindowsState& s = ws();
  pump();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.posted.empty()) {
      msg = s.posted.front();
      if (remove) s.posted.pop_front();
      return true;
    }
    if (s.quitPosted) {
      msg = MSG();
      msg.message = WM_QUIT;
      msg.wParam = WPARAM(s.quitCode);
      msg.time = getTickCount();
      if (remove) s.quitPosted = false;
      return true;
    }
  }
  // Paint requests come last and stay until the window validates itself.
  for (auto& entry : s.windows) {
    Win& w = *entry.second;
    if (w.hasUpdate && !w.destroying && visibleChain(&w)) {
      msg = MSG();
      msg.hwnd = w.hwnd;
      msg.message = WM_PAINT;
      msg.time = getTickCount();
      msg.pt = s.stylusPoint;
      return true;
    }
  }
  return false;
}

bool getMessage(MSG& msg) {
  constexpr int kSliceMs = 10;
  while (!peekMessage(msg, true)) {
    // Nothing to do: wait a slice for input or requests. On the virtual clock the wait
    // is what moves time on, so a program that waits for a timer still gets there.
    detail::backend().waitEvents(kSliceMs);
    detail::advanceVirtualClock(kSliceMs);
  }
  return msg.message != WM_QUIT;
}

bool postMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (isRemote(hwnd)) {
    detail::Reply reply;
    return detail::sendRequest(int32_t(hwnd >> 32), detail::RequestOp::PostMessage, hwnd, message, wParam,
                               std::to_string(lParam), reply, kCrossProcessTimeoutMs) &&
           reply.result != 0;
  }
  WindowsState& s = ws();
  std::lock_guard<std::mutex> guard(s.lock);
  if (hwnd != 0 && int32_t(hwnd >> 32) != selfPid()) return false;
  if (s.posted.size() >= 100000) return false;  // the queue of a program that stopped reading
  postLocked(s, hwnd, message, wParam, lParam);
  return true;
}

LRESULT sendMessage(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (isRemote(hwnd)) {
    detail::Reply reply;
    int32_t pid = int32_t(hwnd >> 32);
    // Text travels as text; other messages carry plain numbers only.
    if (message == WM_SETTEXT) {
      const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
      return setWindowText(hwnd, text ? WStringView(text) : WStringView()) ? 1 : 0;
    }
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
      WString title = getWindowText(hwnd);
      if (message == WM_GETTEXTLENGTH) return LRESULT(title.size());
      char16_t* buffer = reinterpret_cast<char16_t*>(lParam);
      if (!buffer || wParam == 0) return 0;
      size_t n = std::min<size_t>(title.size(), size_t(wParam) - 1);
      std::memcpy(buffer, title.data(), n * sizeof(char16_t));
      buffer[n] = 0;
      return LRESULT(n);
    }
    if (message == WM_CREATE) return 0;
    if (!detail::sendRequest(pid, detail::RequestOp::SendMessage, hwnd, message, wParam, std::to_string(lParam),
                             reply, kCrossProcessTimeoutMs)) {
      setLastError(kErrorInvalidWindow);
      return 0;
    }
    return LRESULT(reply.result);
  }
  return sendLocal(hwnd, message, wParam, lParam);
}

LRESULT dispatchMessage(const MSG& msg) {
  Win* w = find(msg.hwnd);
  if (!w) return 0;
  return callProc(w, msg.message, msg.wParam, msg.lParam);
}

void postQuitMessage(int exitCode) {
  WindowsState& s = ws();
  std::lock_guard<std::mutex> guard(s.lock);
  s.quitPosted = true;
  s.quitCode = exitCode;
}

void injectKey(uint32_t virtualKey, bool down) {
  // A keyboard also types: letters (lower case unless Shift is held) and digits give
  // their character after the key down, as a desktop's text input does for real keys.
  static std::atomic<bool> shiftHeld{false};
  if (virtualKey == VK_SHIFT) shiftHeld = down;
  detail::queueKey(virtualKey, down, false);
  if (!down) return;
  if (virtualKey >= 'A' && virtualKey <= 'Z') detail::queueChar(shiftHeld ? virtualKey : virtualKey + ('a' - 'A'));
  else if (virtualKey >= '0' && virtualKey <= '9') detail::queueChar(virtualKey);
}

void injectStylus(int32_t x, int32_t y, StylusPhase phase) {
  detail::queuePointer(x, y, phase == StylusPhase::Down ? PointerPhase::Down
                             : phase == StylusPhase::Move ? PointerPhase::Move
                                                          : PointerPhase::Up);
}

}  // namespace os
