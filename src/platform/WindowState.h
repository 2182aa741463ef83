// Private to the window code of the platform layer: the window records, the queue's
// state and the helpers that NativeWindows.cpp (window tree and painting),
// WindowMessages.cpp (the message queue and input) and WindowRequests.cpp (what other
// processes ask of our windows) share. Everything here runs on the UI thread except
// the queues guarded by WindowsState::lock. Nothing outside those files includes it.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/BackendDriver.h"
#include "platform/NativeWindows.h"

namespace os::detail {

constexpr int kCrossProcessTimeoutMs = 10000;

struct Win {
  HWND hwnd = 0;
  WString className;
  WNDPROC proc = nullptr;
  HBRUSH background = 0;
  WString title;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  uint32_t id = 0;
  HWND parent = 0;
  std::vector<HWND> children;   // in creation order; the last is on top
  int32_t x = 0, y = 0;         // in the parent's client area (top-level: screen)
  int32_t width = 0, height = 0;
  intptr_t userData = 0;
  bool destroying = false;
  bool hasUpdate = false;
  bool eraseUpdate = false;
  RECT update{0, 0, 0, 0};      // client coordinates
  HWND lastFocus = 0;           // focus inside this top-level window when it lost activation
};

struct InputEvent {
  enum Kind { Key, Char, Pointer, Activation, Close } kind;
  uint32_t key = 0;
  bool down = false;
  bool repeat = false;
  int32_t x = 0, y = 0;
  PointerPhase phase = PointerPhase::Down;
};

struct WindowsState {
  std::map<WString, WNDCLASS> classes;
  std::map<uint32_t, std::unique_ptr<Win>> windows;  // by local number: creation order
  uint32_t nextNumber = 1;
  HWND focus = 0;
  HWND active = 0;
  HWND deactivated = 0;          // active window when the host window lost the focus
  bool hostActive = true;

  std::mutex lock;               // guards the queues below and stylusPoint (other threads post)
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  bool quitPosted = false;
  int quitCode = 0;

  HWND capture = 0;              // window that got the stylus-down, while it is held
  bool stylusDown = false;
  POINT stylusPoint{0, 0};
  bool clickArmed = false;       // a first click that a second could complete
  HWND clickWindow = 0;
  uint32_t clickTime = 0;
  POINT clickPoint{0, 0};
};

WindowsState& ws();
int32_t selfPid();
bool isRemote(HWND hwnd);           // a window of another game process
Win* find(HWND hwnd);               // a window of this process, or nullptr
Win* topLevelOf(Win* w);
bool isInside(HWND inner, HWND outer);
POINT screenOrigin(const Win* w);
bool visibleChain(const Win* w);    // the window and all its ancestors are visible
bool intersect(const RECT& a, const RECT& b, RECT& out);

LRESULT callProc(Win* w, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT sendLocal(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam);
void addUpdate(Win* w, const RECT& client, bool erase);
void invalidateWhole(Win* w, bool erase);
void activate(HWND hwnd);
HWND otherVisibleTopLevel(HWND except);
HWND topLevelAt(int32_t x, int32_t y);  // screen coordinates

// Writes this process's top-level windows to the registry other processes read.
void publishTopLevel();
// SIGINT and SIGTERM close the game like its window's close box (once per process).
void installStopSignals();

}  // namespace os::detail
