// Native windows: classes, the window tree, focus and activation, visibility, update
// rectangles and painting. Windows have no frames: the client area is the whole window.
// A call on a window of another process is forwarded through WindowRequests.cpp's
// counterpart in that process; the queue and input routing live in WindowMessages.cpp.
#include "platform/NativeWindows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Device.h"
#include "platform/Gdi.h"
#include "platform/ProcessLink.h"
#include "platform/System.h"
#include "platform/WindowState.h"

namespace os {

using namespace detail;

namespace detail {

// Handed to the exit handler below, which takes no captures and so cannot reach the local in ws().
static WindowsState* g_windows = nullptr;  // set once by ws()

// The shared window state is made on the first call, once for the process. The same first call
// registers an exit handler that logs the end of each remaining top-level window and then
// unpublishes the process.
WindowsState& ws() {
  static WindowsState* s = [] {
    g_windows = new WindowsState;  // never destroyed: windows outlive static destructors
    std::atexit([] {
      // The system destroys what is left of our windows when the process ends.
      WindowsState& w = *g_windows;
      // Only top-level windows that are not already being destroyed are logged, so no window is
      // logged twice with destroyWindow.
      for (auto& entry : w.windows) {
        Win& win = *entry.second;
        if (win.parent == 0 && !win.destroying) logEvent("window-destroyed", win.className, win.title);
      }
      detail::unpublishProcess();
    });
    return g_windows;
  }();
  return *s;
}

int32_t selfPid() { return int32_t(::getpid()); }
// A handle's high 32 bits hold the pid of the process that made it (see createWindowEx). A zero
// handle is never remote.
bool isRemote(HWND hwnd) { return hwnd != 0 && int32_t(hwnd >> 32) != selfPid(); }

Win* find(HWND hwnd) {
  // Zero and other processes' handles give null. The low 32 bits are the registry key: pid 1234
  // and number 5 make (1234 << 32) | 5, which is looked up as key 5.
  if (hwnd == 0 || int32_t(hwnd >> 32) != selfPid()) return nullptr;
  WindowsState& s = ws();
  auto it = s.windows.find(uint32_t(hwnd & 0xFFFFFFFFu));
  return it == s.windows.end() ? nullptr : it->second.get();
}

// Walks parent links up to the window with no parent. If a parent in the chain is no longer
// registered, the result is null.
Win* topLevelOf(Win* w) {
  while (w && w->parent) w = find(w->parent);
  return w;
}

// True when inner is outer itself or any of its ancestors is. False for a zero or unknown inner.
bool isInside(HWND inner, HWND outer) {
  for (Win* w = find(inner); w; w = find(w->parent)) {
    if (w->hwnd == outer) return true;
  }
  return false;
}

// Sums the offsets of the window and every ancestor, since each window's x and y are relative to
// its parent. A top-level at (10,20) with a child at (5,5) gives the child (15,25).
POINT screenOrigin(const Win* w) {
  POINT p{0, 0};
  for (const Win* c = w; c; c = find(c->parent)) {
    p.x += c->x;
    p.y += c->y;
  }
  return p;
}

// A window counts as visible only when it and every ancestor carry WS_VISIBLE.
bool visibleChain(const Win* w) {
  for (const Win* c = w; c; c = find(c->parent)) {
    if (!(c->style & WS_VISIBLE)) return false;
  }
  return true;
}

// out is written even when the result is empty. out may be the same object as a, since each field
// is read before it is overwritten.
bool intersect(const RECT& a, const RECT& b, RECT& out) {
  out.left = std::max(a.left, b.left);
  out.top = std::max(a.top, b.top);
  out.right = std::min(a.right, b.right);
  out.bottom = std::min(a.bottom, b.bottom);
  return out.left < out.right && out.top < out.bottom;
}

// Unknown windows and windows without a procedure answer 0.
LRESULT callProc(Win* w, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!w || !w->proc) return 0;
  return w->proc(w->hwnd, message, wParam, lParam);
}

// The call is synchronous and bypasses any queue. Remote or unknown handles answer 0.
LRESULT sendLocal(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  return callProc(find(hwnd), message, wParam, lParam);
}

// Adds a client rectangle to a window's update area and, unless the window clips its
// children, to the children it covers.
void addUpdate(Win* w, const RECT& client, bool erase) {
  // The area is first clipped to the window; an empty clip adds nothing. The update area is one
  // bounding rectangle: {0,0,10,10} then {20,20,30,30} leaves {0,0,30,30}.
  RECT whole{0, 0, w->width, w->height}, r;
  if (!intersect(whole, client, r)) return;
  if (w->hasUpdate) {
    w->update.left = std::min(w->update.left, r.left);
    w->update.top = std::min(w->update.top, r.top);
    w->update.right = std::max(w->update.right, r.right);
    w->update.bottom = std::max(w->update.bottom, r.bottom);
  } else {
    w->update = r;
    w->hasUpdate = true;
  }
  // The erase request stays set until beginPaint takes it.
  w->eraseUpdate = w->eraseUpdate || erase;
  if (w->style & WS_CLIPCHILDREN) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) {
    if (Win* cw = find(c)) {
      // Moves the rectangle into child coordinates, and the recursive call clips it to the child.
      // r {10,10,50,50} over a child at (20,30) gives {-10,-20,30,20}, clipped to {0,0,30,20}.
      RECT inChild{r.left - cw->x, r.top - cw->y, r.right - cw->x, r.bottom - cw->y};
      addUpdate(cw, inChild, erase);
    }
  }
}

void invalidateWhole(Win* w, bool erase) { addUpdate(w, RECT{0, 0, w->width, w->height}, erase); }

// The new active window is stored before either message is sent, so handlers already see it. The
// old window's message carries the new handle and the new window's message carries the old one.
// Zero or unknown handles get no message.
void activate(HWND hwnd) {
  WindowsState& s = ws();
  if (s.active == hwnd) return;
  HWND old = s.active;
  s.active = hwnd;
  if (find(old)) sendLocal(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
  if (find(hwnd)) sendLocal(hwnd, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
}

// A top-level window that is visible, other than `except`, newest first; 0 when none.
HWND otherVisibleTopLevel(HWND except) {
  WindowsState& s = ws();
  for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
    Win& w = *it->second;
    if (w.parent == 0 && w.hwnd != except && !w.destroying && (w.style & WS_VISIBLE)) return w.hwnd;
  }
  return 0;
}

// Later children are tested first, as they lie on top, and the deepest window under the point
// wins. Destroying or hidden windows hide their whole subtree from hits.
HWND hitTest(Win* w, int32_t x, int32_t y) {  // x, y in w's parent coordinates
  if (!(w->style & WS_VISIBLE) || w->destroying) return 0;
  if (x < w->x || y < w->y || x >= w->x + w->width || y >= w->y + w->height) return 0;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    if (Win* c = find(*it)) {
      if (HWND hit = hitTest(c, x - w->x, y - w->y)) return hit;
    }
  }
  return w->hwnd;
}

// After the active window, top-level windows are tried newest first. Children are reached only
// through their top-level's hitTest.
HWND topLevelAt(int32_t x, int32_t y) {
  WindowsState& s = ws();
  // The active window lies above the others.
  if (Win* a = find(s.active)) {
    if (HWND hit = hitTest(a, x, y)) return hit;
  }
  for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it) {
    Win& w = *it->second;
    if (w.parent != 0) continue;
    if (HWND hit = hitTest(&w, x, y)) return hit;
  }
  return 0;
}

// The oldest visible top-level window that is not being destroyed. Its title is the one given to
// the backend.
HWND mainTopLevelWindow() {
  for (auto& entry : ws().windows) {
    const Win& w = *entry.second;
    if (w.parent == 0 && !w.destroying && (w.style & WS_VISIBLE)) return w.hwnd;
  }
  return 0;
}

// Drops every window with no WM_DESTROY and no log entry, and resets focus, activation, capture
// and click state. Registered classes and the handle counter are kept. The posted queue and quit
// flag are changed under s.lock.
void forgetWindowsOfEndedRun() {
  WindowsState& s = ws();
  s.windows.clear();
  s.focus = s.active = s.deactivated = s.capture = s.clickWindow = 0;
  s.stylusDown = s.clickArmed = false;
  std::lock_guard<std::mutex> hold(s.lock);
  s.posted.clear();
  s.quitPosted = false;
}

}  // namespace detail

namespace {

// Does nothing when the visibility already matches. Showing sets WS_VISIBLE before WM_SHOWWINDOW;
// hiding sends it while the window is still visible and clears the flag afterwards.
void showInternal(Win* w, bool show) {
  bool was = (w->style & WS_VISIBLE) != 0;
  if (was == show) return;
  WindowsState& s = ws();
  const HWND hwnd = w->hwnd;  // handlers may destroy the window: look it up again after each
  if (show) {
    w->style |= WS_VISIBLE;
    sendLocal(hwnd, WM_SHOWWINDOW, 1, 0);
    if ((w = find(hwnd)) == nullptr) return;
    invalidateWhole(w, true);
    if (w->parent == 0) {
      detail::backend().topLevelShown(hwnd);
      if (hwnd == detail::mainTopLevelWindow()) detail::backend().setTitle(w->title);
      // A shown top-level window takes activation only while the host window itself is active.
      if (s.hostActive) activate(hwnd);
    }
  } else {
    sendLocal(hwnd, WM_SHOWWINDOW, 0, 0);
    if ((w = find(hwnd)) == nullptr) return;
    w->style &= ~WS_VISIBLE;
    HWND parent = w->parent;
    // The area is in the parent's coordinates, ready for addUpdate on the parent.
    RECT area{w->x, w->y, w->x + w->width, w->y + w->height};
    // Hiding a window drops the focus if it lies inside that window; a hidden active top-level
    // hands activation to another visible one.
    if (s.focus && isInside(s.focus, hwnd)) s.focus = 0;
    if (parent == 0 && s.active == hwnd) activate(otherVisibleTopLevel(hwnd));
    // What the window covered shows its parent again.
    if (Win* p = find(parent)) addUpdate(p, area, true);
  }
}

// Gathers the window before its children (pre-order). Handles no longer registered are skipped
// along with anything below them.
void collectSubtree(HWND hwnd, std::vector<HWND>& out) {
  Win* w = find(hwnd);
  if (!w) return;
  out.push_back(hwnd);
  for (HWND c : w->children) collectSubtree(c, out);
}

// WM_DESTROY to the window, then to its children (a handler may destroy some itself).
void sendDestroyTree(Win* w) {
  const HWND hwnd = w->hwnd;
  // Marked before WM_DESTROY so that a destroyWindow from the handler returns early instead of
  // starting over.
  w->destroying = true;
  sendLocal(hwnd, WM_DESTROY, 0, 0);
  w = find(hwnd);
  if (!w) return;
  // Copied because handlers may destroy children and change the vector while it is walked.
  std::vector<HWND> children = w->children;
  for (HWND c : children) {
    Win* cw = find(c);
    if (cw && !cw->destroying) sendDestroyTree(cw);
  }
}

}  // namespace

// Fails with EINVAL on an empty name or a missing procedure, and keeps the first registration when
// a name repeats.
bool registerClass(const WNDCLASS& windowClass) {
  if (windowClass.className.empty() || !windowClass.windowProc) {
    setLastError(EINVAL);
    return false;
  }
  WindowsState& s = ws();
  if (s.classes.count(windowClass.className)) {
    setLastError(EEXIST);  // like the class-already-exists failure
    return false;
  }
  s.classes[windowClass.className] = windowClass;
  return true;
}

bool isClassRegistered(WStringView className) { return ws().classes.count(WString(className)) != 0; }

// The window is registered and linked to its parent before WM_CREATE, so handlers can already use
// its handle. WM_SIZE, WM_MOVE, publishing and showing follow, each only while the window still
// exists.
HWND createWindowEx(uint32_t exStyle, WStringView className, WStringView title, uint32_t style, int x, int y,
                    int width, int height, HWND parent, uint32_t id, void* createParams) {
  WindowsState& s = ws();
  auto cls = s.classes.find(WString(className));
  if (cls == s.classes.end()) {
    setLastError(kErrorNoClass);
    return 0;
  }
  Win* parentWin = nullptr;
  if (parent) {
    parentWin = find(parent);
    if (!parentWin || parentWin->destroying) {
      setLastError(kErrorInvalidWindow);
      return 0;
    }
  } else if (style & WS_CHILD) {
    setLastError(kErrorInvalidWindow);  // a child needs a parent
    return 0;
  }
  auto owned = std::make_unique<Win>();
  Win* w = owned.get();
  // The counter is not reset by forgetWindowsOfEndedRun, so handles of an ended run are not handed
  // out again.
  uint32_t number = s.nextNumber++;
  w->hwnd = (HWND(uint32_t(selfPid())) << 32) | number;
  w->className = WString(className);
  w->proc = cls->second.windowProc;
  w->background = cls->second.background;
  w->title = WString(title);
  w->style = style & ~WS_VISIBLE;  // shown after WM_CREATE, as the system does
  w->exStyle = exStyle;
  // Only child windows keep an id; top-level windows get 0.
  w->id = (style & WS_CHILD) ? id : 0;
  w->parent = parent;
  w->x = x;
  w->y = y;
  // Negative sizes become 0 in the window, while the CREATESTRUCT below passes the values as
  // given.
  w->width = std::max(0, width);
  w->height = std::max(0, height);
  HWND hwnd = w->hwnd;
  s.windows.emplace(number, std::move(owned));
  if (parentWin) parentWin->children.push_back(hwnd);

  CREATESTRUCT cs;
  cs.createParams = createParams;
  cs.parent = parent;
  cs.x = x;
  cs.y = y;
  cs.width = width;
  cs.height = height;
  cs.style = style;
  // A WM_CREATE answer of -1 refuses creation, and the half-made window is destroyed.
  if (sendLocal(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    destroyWindow(hwnd);
    setLastError(kErrorCreateRefused);
    return 0;
  }
  // The WM_CREATE handler may have destroyed the window itself.
  w = find(hwnd);
  if (!w || w->destroying) {
    setLastError(kErrorCreateRefused);
    return 0;
  }
  sendLocal(hwnd, WM_SIZE, 0, makeLParam(w->width, w->height));
  if ((w = find(hwnd)) == nullptr) return 0;
  sendLocal(hwnd, WM_MOVE, 0, makeLParam(w->x, w->y));
  if ((w = find(hwnd)) == nullptr || w->destroying) return 0;
  // Only top-level windows are published to other processes and logged.
  if (w->parent == 0) {
    publishTopLevel();
    logEvent("window-created", w->className, w->title);
  }
  if (style & WS_VISIBLE) showInternal(w, true);
  w = find(hwnd);
  return w && !w->destroying ? hwnd : 0;
}

// For a remote handle the whole answer is the other process's reply to the forwarded request,
// failing after kCrossProcessTimeoutMs.
bool destroyWindow(HWND hwnd) {
  if (isRemote(hwnd)) {
    detail::Reply reply;
    return detail::sendRequest(int32_t(hwnd >> 32), detail::RequestOp::DestroyWindow, hwnd, 0, 0, {}, reply,
                               kCrossProcessTimeoutMs);
  }
  Win* w = find(hwnd);
  if (!w) {
    setLastError(kErrorInvalidWindow);
    return false;
  }
  if (w->destroying) return true;  // already on its way (destroyed from its own WM_DESTROY)
  WindowsState& s = ws();
  bool topLevel = w->parent == 0;
  // Copied now, because the Win is deleted below while these values are still needed for the log.
  WString className = w->className, title = w->title;
  HWND parent = w->parent;
  RECT area{w->x, w->y, w->x + w->width, w->y + w->height};
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (s.focus && isInside(s.focus, hwnd)) s.focus = 0;
  // Capture inside the destroyed tree is released together with the stylus state.
  if (s.capture && isInside(s.capture, hwnd)) {
    s.capture = 0;
    s.stylusDown = false;
  }
  sendDestroyTree(w);
  std::vector<HWND> subtree;
  // Collected after WM_DESTROY, so windows that handlers already destroyed are not in the list.
  collectSubtree(hwnd, subtree);
  if (Win* p = find(parent)) {
    p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
    // Only a visible window leaves an area of its parent to repaint.
    if (wasVisible) addUpdate(p, area, true);
  }
  for (HWND h : subtree) {
    if (s.focus == h) s.focus = 0;
    if (s.deactivated == h) s.deactivated = 0;
    s.windows.erase(uint32_t(h & 0xFFFFFFFFu));
  }
  if (topLevel) {
    // Logged before it leaves the registry: whoever sees it gone finds the event written.
    logEvent("window-destroyed", className, title);
    publishTopLevel();
    if (s.active == hwnd) {
      s.active = 0;
      // The newest other visible top-level window becomes active, but only while the host window
      // is active.
      if (s.hostActive) activate(otherVisibleTopLevel(0));
    }
  }
  return true;
}

// A window whose WM_DESTROY is under way already counts as gone.
bool isWindow(HWND hwnd) {
  if (isRemote(hwnd)) {
    detail::Reply reply;
    return detail::sendRequest(int32_t(hwnd >> 32), detail::RequestOp::IsWindow, hwnd, 0, 0, {}, reply,
                               kCrossProcessTimeoutMs) &&
           reply.result == 1;
  }
  Win* w = find(hwnd);
  return w && !w->destroying;
}

LRESULT defWindowProc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  Win* w = find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE:
      destroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
      w->title = text ? WString(text) : WString();
      if (w->parent == 0) {
        publishTopLevel();
        if (hwnd == detail::mainTopLevelWindow()) detail::backend().setTitle(w->title);
      }
      return 1;
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->title.size());
    case WM_GETTEXT: {
      char16_t* buffer = reinterpret_cast<char16_t*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam is the buffer size in characters, terminator included. A title of 4 characters with
      // wParam 3 copies 2 characters, writes a 0 and returns 2.
      size_t n = std::min<size_t>(w->title.size(), size_t(wParam) - 1);
      std::memcpy(buffer, w->title.data(), n * sizeof(char16_t));
      buffer[n] = 0;
      return LRESULT(n);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      beginPaint(hwnd, ps);
      endPaint(hwnd, ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // wParam carries the device context. Answering 0 tells beginPaint that nothing was erased.
      if (!w->background || wParam == 0) return 0;
      fillRect(HDC(wParam), RECT{0, 0, w->width, w->height}, w->background);
      return 1;
    case WM_ACTIVATE:
      // The activated window takes the focus unless something inside it has it.
      if (loWord(wParam) != WA_INACTIVE && !isInside(ws().focus, hwnd)) setFocus(hwnd);
      return 0;
    default:
      return 0;
  }
}

// Returns the previous value. An unknown index sets EINVAL and returns 0. A zero GWL_WNDPROC value
// keeps the current procedure. Style changes here send no message and cause no repaint.
intptr_t setWindowLong(HWND hwnd, int index, intptr_t value) {
  Win* w = find(hwnd);
  if (!w) {
    setLastError(kErrorInvalidWindow);
    return 0;
  }
  intptr_t old = 0;
  switch (index) {
    case GWL_USERDATA: old = w->userData; w->userData = value; break;
    case GWL_STYLE: old = intptr_t(w->style); w->style = uint32_t(value); break;
    case GWL_EXSTYLE: old = intptr_t(w->exStyle); w->exStyle = uint32_t(value); break;
    case GWL_ID: old = intptr_t(w->id); w->id = uint32_t(value); break;
    case GWL_WNDPROC:
      old = reinterpret_cast<intptr_t>(w->proc);
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default: setLastError(EINVAL); break;
  }
  return old;
}

intptr_t getWindowLong(HWND hwnd, int index) {
  Win* w = find(hwnd);
  if (!w) {
    setLastError(kErrorInvalidWindow);
    return 0;
  }
  switch (index) {
    case GWL_USERDATA: return w->userData;
    case GWL_STYLE: return intptr_t(w->style);
    case GWL_EXSTYLE: return intptr_t(w->exStyle);
    case GWL_ID: return intptr_t(w->id);
    case GWL_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    default: setLastError(EINVAL); return 0;
  }
}

bool setForegroundWindow(HWND hwnd) {
  if (isRemote(hwnd)) {
    detail::Reply reply;
    return detail::sendRequest(int32_t(hwnd >> 32), detail::RequestOp::SetForeground, hwnd, 0, 0, {}, reply,
                               kCrossProcessTimeoutMs) &&
           reply.result == 1;
  }
  // A child's handle stands for its top-level window.
  Win* top = topLevelOf(find(hwnd));
  if (!top) {
    setLastError(kErrorInvalidWindow);
    return false;
  }
  detail::backend().raise();
  WindowsState& s = ws();
  if (s.hostActive) activate(top->hwnd);
  else s.deactivated = top->hwnd;  // takes effect when the host window gets the focus
  return true;
}

HWND getForegroundWindow() { return ws().active; }

bool setWindowText(HWND hwnd, WStringView title) {
  if (isRemote(hwnd)) {
    detail::Reply reply;
    return detail::sendRequest(int32_t(hwnd >> 32), detail::RequestOp::SetText, hwnd, 0, 0, toUtf8(title), reply,
                               kCrossProcessTimeoutMs) &&
           reply.result != 0;
  }
  if (!find(hwnd)) {
    setLastError(kErrorInvalidWindow);
    return false;
  }
  WString text(title);
  // Goes through WM_SETTEXT so the window procedure can act on it. The text copy keeps a
  // zero-terminated buffer alive for the duration of the call.
  return sendLocal(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str())) != 0;
}

WString getWindowText(HWND hwnd) {
  if (isRemote(hwnd)) {
    detail::Reply reply;
    if (!detail::sendRequest(int32_t(hwnd >> 32), detail::RequestOp::GetText, hwnd, 0, 0, {}, reply,
                             kCrossProcessTimeoutMs)) {
      return WString();
    }
    return fromUtf8(reply.data);
  }
  // The local title is read directly, without WM_GETTEXT. A failed remote request gives an empty
  // string.
  Win* w = find(hwnd);
  return w ? w->title : WString();
}

// Only local windows; remote handles give an empty name.
WString getClassName(HWND hwnd) {
  Win* w = find(hwnd);
  return w ? w->className : WString();
}

// Every command other than SW_HIDE shows the window. The result is whether it was visible before.
bool showWindow(HWND hwnd, int command) {
  Win* w = find(hwnd);
  if (!w) return false;
  bool was = (w->style & WS_VISIBLE) != 0;
  showInternal(w, command != SW_HIDE);
  return was;
}

bool isWindowVisible(HWND hwnd) {
  Win* w = find(hwnd);
  return w && visibleChain(w);
}

// The tree is gathered first and each window looked up again, as WM_PAINT handlers may change it.
// Parents paint before children, and only windows with a pending update and a visible chain are
// painted.
bool updateWindow(HWND hwnd) {
  Win* w = find(hwnd);
  if (!w) return false;
  std::vector<HWND> tree;
  collectSubtree(hwnd, tree);
  for (HWND h : tree) {
    Win* c = find(h);
    if (c && c->hasUpdate && !c->destroying && visibleChain(c)) sendLocal(h, WM_PAINT, 0, 0);
  }
  return true;
}

bool invalidateRect(HWND hwnd, const RECT* rect, bool erase) {
  WindowsState& s = ws();
  // A zero handle invalidates every top-level window whole, which reaches children that are not
  // clipped away.
  if (hwnd == 0) {
    for (auto& entry : s.windows) {
      if (entry.second->parent == 0) invalidateWhole(entry.second.get(), erase);
    }
    return true;
  }
  Win* w = find(hwnd);
  if (!w) {
    setLastError(kErrorInvalidWindow);
    return false;
  }
  if (rect) addUpdate(w, *rect, erase);
  else invalidateWhole(w, erase);
  return true;
}

bool moveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  Win* w = find(hwnd);
  if (!w) {
    setLastError(kErrorInvalidWindow);
    return false;
  }
  RECT old{w->x, w->y, w->x + w->width, w->y + w->height};
  bool moved = w->x != x || w->y != y;
  bool sized = w->width != width || w->height != height;
  // The new place is stored before WM_MOVE and WM_SIZE, which carry the requested size even when
  // it is clamped to 0.
  w->x = x;
  w->y = y;
  w->width = std::max(0, width);
  w->height = std::max(0, height);
  if (moved) sendLocal(hwnd, WM_MOVE, 0, makeLParam(x, y));
  if (sized && find(hwnd)) sendLocal(hwnd, WM_SIZE, 0, makeLParam(width, height));
  if (repaint && (w = find(hwnd)) != nullptr) {
    invalidateWhole(w, true);
    // The old rectangle is in the parent's coordinates, so the parent repaints what the window
    // used to cover.
    if (Win* p = find(w->parent)) addUpdate(p, old, true);
  }
  return true;
}

// Returns the previous disabled state. Calling with the state it already has sends no WM_ENABLE.
bool enableWindow(HWND hwnd, bool enable) {
  Win* w = find(hwnd);
  if (!w) return false;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    if (ws().focus && isInside(ws().focus, hwnd)) setFocus(0);
  }
  sendLocal(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

// Activating the target's top-level comes first. Its WM_ACTIVATE may already move the focus
// (defWindowProc calls setFocus), so the old focus is read again afterwards.
HWND setFocus(HWND hwnd) {
  WindowsState& s = ws();
  if (hwnd && !find(hwnd)) {
    setLastError(kErrorInvalidWindow);
    return 0;
  }
  HWND old = s.focus;
  if (old == hwnd) return old;
  if (hwnd) {
    Win* top = topLevelOf(find(hwnd));
    if (top && s.hostActive && s.active != top->hwnd) activate(top->hwnd);
    if (s.focus != old) old = s.focus;  // activation moved it already
  }
  s.focus = hwnd;
  if (find(old)) sendLocal(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  // WM_SETFOCUS is skipped if a WM_KILLFOCUS handler moved the focus elsewhere.
  if (hwnd && s.focus == hwnd && find(hwnd)) sendLocal(hwnd, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}

HWND getFocus() { return ws().focus; }

HWND getParent(HWND hwnd) {
  Win* w = find(hwnd);
  return w ? w->parent : 0;
}

bool getClientRect(HWND hwnd, RECT& rect) {
  Win* w = find(hwnd);
  if (!w) {
    setLastError(kErrorInvalidWindow);
    return false;
  }
  // The client rectangle always starts at (0,0), since windows have no frame.
  rect = RECT{0, 0, w->width, w->height};
  return true;
}

bool getWindowRect(HWND hwnd, RECT& rect) {
  Win* w = find(hwnd);
  if (!w) {
    setLastError(kErrorInvalidWindow);
    return false;
  }
  POINT o = screenOrigin(w);
  rect = RECT{o.x, o.y, o.x + w->width, o.y + w->height};
  return true;
}

// The rectangle is clipped to each ancestor's screen rectangle. A 20x10 window at screen (90,0)
// inside a 100x100 parent at (0,0) gives (90,0,100,10).
bool getVisibleWindowRect(HWND hwnd, RECT& rect) {
  Win* w = find(hwnd);
  if (!w || !visibleChain(w)) return false;
  getWindowRect(hwnd, rect);
  for (Win* p = find(w->parent); p; p = find(p->parent)) {
    RECT pr;
    getWindowRect(p->hwnd, pr);
    if (!intersect(rect, pr, rect)) {
      rect = RECT{0, 0, 0, 0};
      return false;
    }
  }
  return rect.left < rect.right && rect.top < rect.bottom;
}

HWND windowFromPoint(POINT screenPoint) { return topLevelAt(screenPoint.x, screenPoint.y); }

// The pending update area is taken and cleared, so a second beginPaint gets an empty rectangle.
// Painting is clipped to that area.
HDC beginPaint(HWND hwnd, PAINTSTRUCT& paint) {
  Win* w = find(hwnd);
  paint = PAINTSTRUCT();
  if (!w) return 0;
  // Erasing is requested only if an update was pending and asked for it.
  bool erase = w->hasUpdate && w->eraseUpdate;
  paint.paint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  w->hasUpdate = false;
  w->eraseUpdate = false;
  w->update = RECT{0, 0, 0, 0};
  paint.hdc = getDC(hwnd);
  if (paint.hdc) {
    intersectClipRect(paint.hdc, paint.paint.left, paint.paint.top, paint.paint.right, paint.paint.bottom);
  }
  // The background is erased now unless the window does it itself (erase stays set then).
  paint.erase = erase && sendLocal(hwnd, WM_ERASEBKGND, WPARAM(paint.hdc), 0) == 0;
  return paint.hdc;
}

bool endPaint(HWND hwnd, const PAINTSTRUCT& paint) {
  if (paint.hdc) releaseDC(hwnd, paint.hdc);
  // Reports whether the window still exists after painting.
  return find(hwnd) != nullptr;
}

// Only screen width and height come from the device profile; every other index gives 0.
int getSystemMetrics(int index) {
  const DeviceProfile& p = deviceProfile();
  switch (index) {
    case SM_CXSCREEN: return p.screenWidth;
    case SM_CYSCREEN: return p.screenHeight;
    default: return 0;
  }
}

}  // namespace os
