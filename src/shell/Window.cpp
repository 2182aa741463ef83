// The framework window: creation with the instance handshake, the shared window
// procedure, children, components and the back buffer.
#include "shell/Window.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "image/Imaging.h"
#include "platform/Backend.h"
#include "platform/Gdi.h"
#include "platform/Handover.h"
#include "platform/System.h"
#include "shell/Display.h"
#include "shell/ShellState.h"
#include "shell/SystemServices.h"

namespace {

const char16_t kWindowClassName[] = u"Pavlet_WINDOW";
// Title that create searches for to find a predecessor's window; a handed-over handle is accepted
// only if its window has this title.
const char16_t kDoomedTitle[] = u"_QX_FLAG_TOBEDESTROYED_";
// Hand-over key under which a relaunched instance finds the window of the one before.
const char kPredecessorKey[] = "predecessor";
// The handheld's default system colours for windows: black text on white.
constexpr os::COLORREF kSystemWindowText = os::rgb(0, 0, 0);
constexpr os::COLORREF kSystemWindow = os::rgb(255, 255, 255);

}  // namespace

// Every framework window shares one class and windowProc; the brush made here is owned and is
// replaced or deleted by setBackgroundColour and the destructor.
Window::Window(const char16_t* title, os::HWND parent, bool backBuffer)
    : parentHandle_(parent), backBufferFlag_(backBuffer), title_(title ? title : u"") {
  windowClass_.style = os::CS_GLOBALCLASS | os::CS_HREDRAW | os::CS_VREDRAW;
  windowClass_.windowProc = &Window::windowProc;
  windowClass_.className = kWindowClassName;
  windowClass_.background = os::getStockObject(os::WHITE_BRUSH);
  textColour_ = kSystemWindowText;
  backgroundColour_ = kSystemWindow;
  brush_ = os::createSolidBrush(backgroundColour_);
}

Window::~Window() {
  // A native window that outlives its object must not reach it any more.
  if (hwnd_ && os::isWindow(hwnd_)) os::setWindowLong(hwnd_, os::GWL_USERDATA, 0);
  releaseDeviceContexts();
  delete backBuffer_;
  backBuffer_ = nullptr;
  // Children are owned: destroy their objects (their native windows went with ours).
  std::vector<Window*> children;
  // Swapping empties children_ before any child is deleted, so the loop works on a local list that
  // nothing else changes.
  children.swap(children_);
  for (Window* child : children) {
    child->parentObject_ = nullptr;
    delete child;
  }
  components_.clear();
  if (brush_) os::deleteObject(brush_);
}

bool Window::create(int x, int y, int width, int height) {
  // Only a top-level window (created without a parent handle) does the single-instance check and
  // the predecessor search.
  if (!parentHandle_) {
    // One instance at a time; and a relaunched instance ends the one that started it,
    // though only once its own first picture is drawn (endPredecessor): until then the
    // old window stays in view, so the player never sees an empty window between pages.
    os::HWND same = os::findWindow(windowClass_.className, title_);
    // A window of the same class and title means another instance is running: it is brought
    // forward and creation fails.
    if (same) {
      os::setForegroundWindow(same);
      return false;
    }
    // The instance that started this one names its window, as another may still be
    // on its way out under the same title; a window by that title serves otherwise.
    os::HWND doomed = 0;
    if (std::optional<std::string> named = os::takeOver(kPredecessorKey)) {
      // The handed-over value is read as hexadecimal; a handle that parses to zero, or whose
      // window no longer carries the doomed title, is ignored.
      const os::HWND handle = os::HWND(std::strtoull(named->c_str(), nullptr, 16));
      if (handle && os::getWindowText(handle) == kDoomedTitle) doomed = handle;
    }
    if (!doomed) doomed = os::findWindow(windowClass_.className, kDoomedTitle);
    // The stored handle is ended later by present, once a whole picture has been shown
    // (endPredecessor).
    if (doomed) shellState().predecessor = doomed;
  }
  // The class is registered once and then reused by every later window.
  if (!os::isClassRegistered(windowClass_.className) && !os::registerClass(windowClass_)) {
    showSystemError();
    return false;
  }
  uint32_t id = (style_ & os::WS_CHILD) ? controlId_ : 0;
  // Passing this as the creation parameter lets windowProc bind the object at WM_CREATE, so hwnd_
  // is set during this call, before it returns.
  os::HWND created = os::createWindowEx(exStyle_, windowClass_.className, title_, style_, x, y, width,
                                        height, parentHandle_, id, this);
  if (!created) {
    showSystemError();
    return false;
  }
  return true;
}

bool Window::destroy() {
  // Unlinks this window from its parent's list but does not delete the object; it returns false
  // when there is no native window.
  if (parentObject_) {
    auto& siblings = parentObject_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  return hwnd_ ? os::destroyWindow(hwnd_) : false;
}

bool Window::addChild(Window* child) {
  const DisplayLayout& layout = displayLayout();
  int x = 0, y = 0;
  // A window with no native handle yet, or a top-level one, places the child at the layout's page
  // offsets; a nested window places it at its own origin.
  if (!hwnd_ || !os::getParent(hwnd_)) {
    x = layout.offsetX;
    y = layout.offsetY;
  }
  return addChildAt(child, x, y, layout.pageWidth, layout.pageHeight);
}

bool Window::addScreenChild(Window* child) {
  if (!child || !raceFillsScreen()) return addChild(child);
  const DisplayLayout& layout = displayLayout();
  // The flag makes onScreenResized later move the child over the whole new screen instead of
  // re-centring it.
  child->fillsScreen_ = true;
  return addChildAt(child, 0, 0, layout.screenWidth, layout.screenHeight);
}

bool Window::addChildAt(Window* child, int x, int y, int width, int height) {
  // Null and duplicate children are refused. The hook runs before the child is listed and created;
  // the child stays listed even if its create fails.
  if (!child || std::find(children_.begin(), children_.end(), child) != children_.end()) return false;
  onChildAdded(child, x, y, width, height);
  children_.push_back(child);
  // The parent handle must be set before create, so the native child window is made under this
  // one.
  child->parentHandle_ = hwnd_;
  child->parentObject_ = this;
  return child->create(x, y, width, height);
}

void Window::removeChild(Window* child) {
  onChildRemoved(child);
  // The object is only unlisted, not deleted; ownership passes to the caller.
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
  // The child keeps its parent object, so its WM_DESTROY knows it is no top-level window.
  if (child->hwnd_) os::destroyWindow(child->hwnd_);
}

void Window::show(bool visible) {
  os::showWindow(hwnd_, visible ? os::SW_SHOW : os::SW_HIDE);
  os::updateWindow(hwnd_);
}

void Window::redraw(bool erase, const os::RECT* rect) {
  os::invalidateRect(hwnd_, rect, erase);
  // updateWindow paints at once, while invalidate below only posts WM_PAINT, so its painting waits
  // for the message loop.
  os::updateWindow(hwnd_);
}

void Window::invalidate(bool erase, const os::RECT* rect) {
  os::invalidateRect(hwnd_, rect, erase);
  os::postMessage(hwnd_, os::WM_PAINT, 0, 0);
}

void Window::move(int x, int y, int width, int height) {
  if (!os::moveWindow(hwnd_, x, y, width, height, true)) showSystemError();
  // Rebuilding the contexts picks up the new client size, so a window with a back buffer gets a
  // fresh, black buffer of that size.
  createDeviceContexts();
}

void Window::addComponent(Component* component) {
  // Components need a back buffer, so they can be added only to windows made with one and only
  // after WM_CREATE has built it; otherwise the call is ignored.
  if (!backBuffer_ || !component) return;
  component->attachSurface(backBuffer_);
  components_.push_back(component);
  component->onAttached(this);
}

void Window::removeComponent(Component* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  component->onDetached(this);
  components_.erase(it);
}

void Window::paint(const os::RECT* rect) {
  if (!backBuffer_ || shellState().relaunching) return;
  // Components draw into the back buffer in insertion order, then present copies the result;
  // nothing is shown while another instance is starting.
  for (Component* component : components_) component->draw();
  present(rect);
}

void Window::present(const os::RECT* rect) {
  if (!backBuffer_ || !windowDC_) return;
  int width = backBuffer_->width(), height = backBuffer_->height();
  // A band of a page (a loading bar's step) is no picture to show a new window with.
  const bool whole = !rect || (rect->left <= 0 && rect->top <= 0 && rect->right >= width && rect->bottom >= height);
  if (isDirectDisplayOpen()) {
    os::RECT clamped;
    os::RECT* part = nullptr;
    if (rect) {
      clamped = *rect;
      part = &clamped;
    }
    presentDirect(*backBuffer_, part);
  } else if (!rect) {
    os::bitBlt(windowDC_, 0, 0, width, height, drawingDC_, 0, 0, os::SRCCOPY);
  } else {
    // The part is clipped to the buffer: {-5,10,300,50} on a 240-wide buffer copies x 0..240, and
    // a part with nothing left is skipped.
    int left = std::max(0, int(rect->left)), top = std::max(0, int(rect->top));
    int right = std::min(width, int(rect->right)), bottom = std::min(height, int(rect->bottom));
    if (right > left && bottom > top)
      os::bitBlt(windowDC_, left, top, right - left, bottom - top, drawingDC_, left, top, os::SRCCOPY);
  }
  if (whole && shellState().predecessor) endPredecessor();
}

void Window::endPredecessor() {
  ShellState& state = shellState();
  const os::HWND predecessor = state.predecessor;
  // Cleared first, so a second whole present does not repeat the hand-over.
  state.predecessor = 0;
  // Ours first, so the two windows overlap for a moment instead of leaving a gap.
  os::revealHostWindow();
  // sendMessage delivers WM_DESTROY synchronously to the old window, after ours is revealed.
  if (predecessor) os::sendMessage(predecessor, os::WM_DESTROY, 0, 0);
}

void Window::onScreenResized(int width, int height) {
  if (!parentHandle_) {
    setScreenSize(width, height);
    // The new size is the screen's own now, not a turned display waiting to be restored.
    shellState().startupScreenWidth = width;
    shellState().startupScreenHeight = height;
    // Direct drawing goes to the new frame buffer.
    if (isDirectDisplayOpen()) {
      // Direct input is reopened only if it was open before; the display is always reopened.
      const bool input = isDirectInputOpen();
      closeDirect();
      openDirect(hwnd_, true, input);
    }
    move(0, 0, width, height);
    for (Window* child : children_) child->onScreenResized(width, height);
    return;
  }
  const DisplayLayout& layout = displayLayout();
  // Screen-filling children follow the new size; the others keep their client size at the layout's
  // offsets.
  if (fillsScreen_) move(0, 0, width, height);
  else move(layout.offsetX, layout.offsetY, clientWidth_, clientHeight_);
}

os::RECT Window::windowRect() const {
  os::RECT rect{0, 0, 0, 0};
  os::getWindowRect(hwnd_, rect);
  return rect;
}

void Window::setTextColour(int r, int g, int b) { textColour_ = os::rgb(r, g, b); }

void Window::setBackgroundColour(int r, int g, int b) {
  backgroundColour_ = os::rgb(r, g, b);
  if (brush_) os::deleteObject(brush_);
  brush_ = os::createSolidBrush(backgroundColour_);
}

void Window::enable(bool on) { os::enableWindow(hwnd_, on); }
void Window::setFocus() { os::setFocus(hwnd_); }
void Window::setFont(os::HFONT font) { os::sendMessage(hwnd_, os::WM_SETFONT, os::WPARAM(font), 1); }

os::WString Window::text() const { return os::getWindowText(hwnd_); }

Window* Window::childById(uint32_t id) const {
  for (Window* child : children_)
    if (child->controlId_ == id) return child;
  return nullptr;
}

Window* Window::childByTitle(os::WStringView title) const {
  for (Window* child : children_)
    if (child->title_ == title) return child;
  return nullptr;
}

void Window::createDeviceContexts() {
  // Releasing first means a call after move does not leave the previous window DC held.
  releaseDeviceContexts();
  windowDC_ = os::getDC(hwnd_);
  os::setBkMode(windowDC_, os::TRANSPARENT);
  os::setTextColor(windowDC_, os::rgb(255, 255, 255));
  drawingDC_ = windowDC_;
  os::RECT client{0, 0, 0, 0};
  os::getClientRect(hwnd_, client);
  clientWidth_ = client.right - client.left;
  clientHeight_ = client.bottom - client.top;
  if (backBufferFlag_) {
    delete backBuffer_;
    backBuffer_ = new Image(clientWidth_, clientHeight_, true);  // 16-bit, as the display
    backBuffer_->clear(0);
    drawingDC_ = backBuffer_->dc();
    os::setBkMode(drawingDC_, os::TRANSPARENT);
    os::setTextColor(drawingDC_, os::rgb(255, 255, 255));
    // The old buffer was deleted above, so every component is pointed at the new one.
    for (Component* component : components_) component->attachSurface(backBuffer_);
  }
}

void Window::releaseDeviceContexts() {
  if (windowDC_) os::releaseDC(hwnd_, windowDC_);
  windowDC_ = 0;
  drawingDC_ = 0;
}

os::LRESULT Window::windowProc(os::HWND hwnd, uint32_t message, os::WPARAM wParam, os::LPARAM lParam) {
  Window* window = nullptr;
  // Messages that arrive before WM_CREATE find no object in the user data and go to defWindowProc.
  if (message == os::WM_CREATE) {
    auto* create = reinterpret_cast<const os::CREATESTRUCT*>(lParam);
    window = static_cast<Window*>(create->createParams);
    os::setWindowLong(hwnd, os::GWL_USERDATA, intptr_t(window));
    window->hwnd_ = hwnd;
  } else {
    window = reinterpret_cast<Window*>(os::getWindowLong(hwnd, os::GWL_USERDATA));
  }
  if (!window) return os::defWindowProc(hwnd, message, wParam, lParam);
  return window->handleMessage(message, wParam, lParam);
}

os::LRESULT Window::handleMessage(uint32_t message, os::WPARAM wParam, os::LPARAM lParam) {
  ShellState& state = shellState();
  switch (message) {
    case os::WM_CREATE:
      createDeviceContexts();
      onCreate();
      onCreated();
      return 0;
    case os::WM_DESTROY: {
      onDestroy();
      onDestroyed();
      releaseDeviceContexts();
      // Only a window without a parent object ends the message loop; this is why removeChild
      // leaves parentObject_ set.
      if (!parentObject_) os::postQuitMessage(0);
      return 0;
    }
    case os::WM_SIZE:
      // A restored size on a screen whose metrics differ from start-up pauses rendering until a
      // WM_SETTINGCHANGE reset restores the orientation.
      if (wParam == 0 && (os::getSystemMetrics(os::SM_CXSCREEN) != state.startupScreenWidth ||
                          os::getSystemMetrics(os::SM_CYSCREEN) != state.startupScreenHeight))
        state.renderingPaused = true;
      return 0;
    case os::WM_ACTIVATE: {
      // The low word of wParam holds the activation state; children hear of it before this
      // window's own hooks.
      bool active = (wParam & 0xFFFF) != 0;
      for (Window* child : children_) child->onActivate(active);
      // Only the top-level window suspends or resumes direct access and toggles full screen.
      if (!parentHandle_) {
        if (isDirectDisplayOpen() || isDirectInputOpen()) {
          if (active) {
            resumeDirect();
            beginDraw();
          } else {
            suspendDirect();
            endDraw();
          }
        }
        setFullScreen(hwnd_, active);
      }
      onActivate(active);
      onActivated(active);
      return 0;
    }
    case os::WM_SETFOCUS:
      onSetFocus();
      return 0;
    case os::WM_KILLFOCUS:
      onKillFocus();
      return 0;
    case os::WM_PAINT: {
      os::PAINTSTRUCT ps;
      os::beginPaint(hwnd_, ps);
      onPaint(ps);
      // The whole back buffer is repainted between beginPaint and endPaint, whatever region was
      // invalid.
      paint(nullptr);
      os::endPaint(hwnd_, ps);
      return 0;
    }
    case os::WM_CLOSE:
      // Returning 0 without defWindowProc swallows the close request.
      if (!canClose()) return 0;
      return os::defWindowProc(hwnd_, message, wParam, lParam);
    case os::WM_ERASEBKGND:
      onEraseBackground();
      return os::defWindowProc(hwnd_, message, wParam, lParam);
    case os::WM_SHOWWINDOW:
      onShow(wParam == 1, int(lParam));
      return 0;
    case os::WM_DISPLAYCHANGE:
      // The low word of lParam holds the new width and the high word the new height.
      if (!parentHandle_) onScreenResized(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF));
      return 0;
    case os::WM_SETTINGCHANGE:
      if (wParam == os::SETTINGCHANGE_RESET &&
          (os::getSystemMetrics(os::SM_CXSCREEN) != state.startupScreenWidth ||
           os::getSystemMetrics(os::SM_CYSCREEN) != state.startupScreenHeight)) {
        bool display = isDirectDisplayOpen(), input = isDirectInputOpen();
        closeDirect();
        restoreOrientation();
        // Direct access is reopened with the same display and input choices that were open before
        // the reset.
        if (display || input) openDirect(hwnd_, display, input);
        state.renderingPaused = false;
        ++state.displayResets;  // what the screen showed is gone: the next frame presents
      }
      return 0;
    case os::WM_KEYDOWN:
    case os::WM_KEYUP:
    case os::WM_CHAR:  // typed text; onKey tells it from the key messages by the message
      onKey(message, uint32_t(wParam));
      if (keyListener_) keyListener_->onKeyMessage(this, message, uint32_t(wParam));
      return 0;
    case os::WM_CTLCOLOREDIT:
    case os::WM_CTLCOLORLISTBOX:
    case os::WM_CTLCOLORBTN:
    case os::WM_CTLCOLORSCROLLBAR:
    case os::WM_CTLCOLORSTATIC: {
      os::HDC dc = os::HDC(wParam);
      os::setTextColor(dc, textColour_);
      os::setBkColor(dc, backgroundColour_);
      // The window's own brush is returned, and it stays valid until setBackgroundColour or the
      // destructor replaces it.
      return os::LRESULT(brush_);
    }
    case os::WM_MOUSEMOVE:
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONUP:
    case os::WM_RBUTTONDOWN:
    case os::WM_RBUTTONUP:
    case os::WM_MBUTTONDOWN:
    case os::WM_MBUTTONUP: {
      int x = os::loWord(uintptr_t(lParam)), y = os::hiWord(uintptr_t(lParam));
      uint32_t keys = uint32_t(wParam);
      // onMouse runs twice for each message, with phase 0 before the listener and phase 1 after
      // it, so a window can act on either side.
      onMouse(message, keys, x, y, 0);
      if (mouseListener_) mouseListener_->onMouseMessage(this, message, keys, x, y);
      onMouse(message, keys, x, y, 1);
      return 0;
    }
    default:
      return os::defWindowProc(hwnd_, message, wParam, lParam);
  }
}
