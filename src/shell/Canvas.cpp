// The canvas frame: timer, listeners, update, scenes, components, presentation; and
// starting and stopping frames as the canvas resumes, suspends and loses activation.
// Also the canvas's side of its page: key and stylus messages handed to the page's
// widgets, the input pad's hold on the stylus, and the page released with the window.
// The first canvas of a process seeds the C library's random generator, once.
#include "shell/Canvas.h"

#include <algorithm>

#include "gui/Gui.h"
#include "platform/Backend.h"
#include "platform/Gdi.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/System.h"
#include "shell/Display.h"
#include "shell/FrameTimer.h"
#include "shell/PageSurround.h"
#include "shell/ShellState.h"
#include "sound/SoundSystem.h"

namespace {

const char16_t kCanvasClassName[] = u"CANVAS";
constexpr int kIdleResetMilliseconds = 45000;

}  // namespace

Canvas::Canvas(const char16_t* ownerTitle, bool backBuffer)
    : Window(ownerTitle, 0, backBuffer), timer_(std::make_unique<FrameTimer>()) {
  windowClass_.className = kCanvasClassName;
  windowClass_.background = os::getStockObject(backBuffer ? os::NULL_BRUSH : os::BLACK_BRUSH);
  style_ = os::WS_CHILD | os::WS_VISIBLE;
  ShellState& state = shellState();
  previousFrameTarget_ = state.frameTarget;
  // The first page seeds the generator the scenery and the vehicle's shake draw from:
  // KESTRUNE_SEED when set (tests, replays of a bug), else the tick count.
  if (!state.randomSeeded) {
    os::seedRandom(os::randomSeed());
    state.randomSeeded = true;
  }
  page_ = std::make_unique<PageContent>(*this);
}

Canvas::~Canvas() {
  ShellState& state = shellState();
  if (state.frameTarget == this) state.frameTarget = previousFrameTarget_;
  // A canvas whose window never existed (or was never destroyed) still owns its page,
  // which goes with it; the pad's hold on the stylus goes first.
  dropPadStylus();
}

void Canvas::run(const os::MSG& /*message*/, Window* /*mainWindow*/) {
  // A display reopened after a change of its geometry shows nothing of ours any more.
  if (shellState().displayResets != displayResets_) {
    displayResets_ = shellState().displayResets;
    page_->invalidate();
  }
  runFrame();
  // A quiet frame that drew nothing leaves the screen as it is; one that drew a band of
  // the page presents that band.
  if (frameDrawn_) paint(framePartial_ ? &frameDrawnPart_ : nullptr);
  // A steadily paced frame waits for its moment once it is drawn, and is shown then, not
  // after the main loop's nap: however long the drawing took, the showing keeps time.
  timer_->waitForMoment();
  if (frameDrawn_) os::showScreen();
}

void Canvas::present(const os::RECT* rect) {
  Window::present(rect);
  // Only a page canvas of the main window, at the page's place on the screen.
  if (rect != nullptr || fillsScreen() || parentObject_ == nullptr || parentObject_->parentObject() != nullptr) return;
  const DisplayLayout& layout = displayLayout();
  if (layout.offsetX <= 0 && layout.offsetY <= 0) return;
  if (!surround_) surround_ = std::make_unique<PageSurround>();
  surround_->paint(*page_, clientWidth_, clientHeight_);
}

void Canvas::onScreenResized(int width, int height) {
  const int oldWidth = clientWidth_, oldHeight = clientHeight_;
  Window::onScreenResized(width, height);
  for (Scene* scene : page_->scenes()) {
    scene->parentSurface = backBuffer_;
    if (scene->x == 0 && scene->y == 0 && scene->width == oldWidth && scene->height == oldHeight) {
      scene->width = clientWidth_;
      scene->height = clientHeight_;
      if (scene->buffered) {
        scene->surface.reset();
        scene->ensureSurface();
      }
    }
  }
  ++shellState().displayResets;
  page_->invalidate();
  if (!running_) refresh();
}

void Canvas::setPacing(FramePacing pacing) {
  // Each use's timer mode, rate and measuring period; changing them keeps the current
  // measurement, so the race's frame-rate button switches between its two paces at once.
  struct Pace {
    FrameTimer::Mode mode;
    int32_t framesPerSecond, periodMs;
  };
  static constexpr Pace kPaces[] = {
      {FrameTimer::Mode::Measure, 30, 2000},       // Unpaced
      {FrameTimer::Mode::AdaptiveSleep, 40, 1000}, // Race40Fps
      {FrameTimer::Mode::Measure, 40, 1000},       // RaceUnpaced
      {FrameTimer::Mode::Clamp, 10, 200},          // Menu10Fps
  };
  const Pace& pace = kPaces[int(pacing)];
  timer_->mode = pace.mode;
  timer_->targetRate = pace.framesPerSecond;
  timer_->interval = 1000 / pace.framesPerSecond;
  timer_->period = pace.periodMs;
  // On a real display a paced frame waits for its own moment of a fixed schedule and is
  // shown in step with the display; a page measuring its rate runs and shows flat out.
  // Headless and virtual-clock runs keep the plain sleeps, frame for frame.
  const bool paced = pace.mode != FrameTimer::Mode::Measure;
  timer_->steady = paced && !os::clockIsVirtual() && !os::backendIsHeadless();
  os::syncScreenToDisplay(paced);
  pacing_ = pacing;
}

float Canvas::measuredFrameRate() const { return timer_->measuredRateExact; }

void Canvas::restartFrameTiming() { timer_->restart(); }

void Canvas::runFrame() {
  tickFlag_ = timer_->tick();
  frameTime_ = timer_->frameTime;
  for (size_t i = preFrameListeners_.size(); i-- > 0;) preFrameListeners_[i]->onFrame(this, frameTime_);
  update(frameTime_);
  frameDrawn_ = true;
  framePartial_ = false;
  // Components (the fade's overlay) draw over the picture every paint: with one, every
  // frame draws.
  quietPass_ = quietFrames_ && backBuffer_ && components_.empty();
  drawScenes();
  quietPass_ = false;
  afterDraw(frameTime_);
  for (size_t i = postFrameListeners_.size(); i-- > 0;) postFrameListeners_[i]->onFrame(this, frameTime_);
  if (tickFlag_) {
    onTick(float(timer_->period) * 0.001f);
    ++idleFrameCount_;
    // Keep the device awake while the game runs.
    if (idleFrameCount_ * timer_->period > kIdleResetMilliseconds) {
      idleFrameCount_ = 0;
      os::systemIdleTimerReset();
    }
  }
}

void Canvas::drawScenes() {
  if (quietPass_) {
    frameDrawn_ = page_->drawChangedScenes(backBuffer_, drawingDC_, frameTime_, frameDrawnPart_);
    framePartial_ = frameDrawn_ && (frameDrawnPart_.left > 0 || frameDrawnPart_.top > 0 ||
                                    frameDrawnPart_.right < backBuffer_->width() ||
                                    frameDrawnPart_.bottom < backBuffer_->height());
    return;
  }
  page_->drawScenes(backBuffer_, drawingDC_, frameTime_, running_);
}

void Canvas::gotoPage(const os::WString& pageName) {
  page_->loadPage(page_->pageFolder(), pageName, page_->layoutSuffix(), true);
}

void Canvas::redrawPage() {
  page_->invalidate();
  if (running_) return;
  refresh();
}

void Canvas::giveStylusToPad() {
  if (padHasStylus()) return;
  underPad_ = mouseListener_;
  mouseListener_ = &padStylus_;
}

void Canvas::returnStylusFromPad(Sprite* editBox, bool accepted, int x, int y) {
  if (!padHasStylus()) return;
  if (underPad_ && editBox) {
    page_->setFocusedWidget(editBox);
    underPad_->onMouseMessage(this, os::WM_LBUTTONUP, accepted ? 1 : 0, x, y);
    page_->setFocusedWidget(nullptr);
  }
  mouseListener_ = underPad_;
  underPad_ = nullptr;
}

void Canvas::dropPadStylus() {
  if (padHasStylus()) mouseListener_ = nullptr;
  underPad_ = nullptr;
}

void Canvas::PadStylus::onMouseMessage(Window* /*window*/, uint32_t message, uint32_t /*keyState*/, int /*x*/,
                                       int /*y*/) {
  if (InputPad* pad = canvas.page().inputPad()) pad->onStylus(message);
}

void Canvas::resume() {
  page_->invalidate();
  running_ = true;
  shellState().frameTarget = this;
  timer_->restart();
  idleFrameCount_ = 0;
}

void Canvas::suspend() {
  running_ = false;
  shellState().frameTarget = previousFrameTarget_;
}

void Canvas::renderNow(bool force) {
  if (running_ && !force) {
    runFrame();
    return;
  }
  frameTime_ = -1.0f;
  drawScenes();
}

void Canvas::refresh() {
  if (running_) return;
  renderNow(true);
  paint(nullptr);
}

void Canvas::runTransition(Transition* transition, bool reverse, bool redraw) {
  if (!backBuffer_ || !transition) return;
  transition->run(this, reverse, redraw);
}

void Canvas::addPreFrameListener(FrameListener* listener) { preFrameListeners_.push_back(listener); }
void Canvas::addPostFrameListener(FrameListener* listener) { postFrameListeners_.push_back(listener); }

void Canvas::removePreFrameListener(FrameListener* listener) {
  preFrameListeners_.erase(std::remove(preFrameListeners_.begin(), preFrameListeners_.end(), listener),
                           preFrameListeners_.end());
}

void Canvas::removePostFrameListener(FrameListener* listener) {
  postFrameListeners_.erase(std::remove(postFrameListeners_.begin(), postFrameListeners_.end(), listener),
                            postFrameListeners_.end());
}

void Canvas::onPaint(const os::PAINTSTRUCT& /*paint*/) {
  // Exposed or resized: the frame draws whatever the record says.
  page_->invalidate();
  renderNow(false);
}

void Canvas::onKey(uint32_t message, uint32_t virtualKey) {
  // Typed text only matters to an open input pad; it is no key press of the page.
  if (message == os::WM_CHAR) {
    if (InputPad* pad = page_->inputPad()) pad->takeKey(message, virtualKey);
    return;
  }
  uint32_t bit = keyMaskBit(virtualKey);
  if (message == os::WM_KEYDOWN) {
    keyMask_ |= bit;
  } else if (message == os::WM_KEYUP) {
    keyMask_ &= ~bit;
    lastReleasedKey_ = virtualKey;
  }
  if (page_->dispatchKey(message, virtualKey)) keyMask_ = 0;
}

void Canvas::onMouse(uint32_t message, uint32_t /*keyState*/, int x, int y, int phase) {
  if (phase == 0) {
    page_->stylusPhase0(message, x, y);
  } else if (message == os::WM_LBUTTONDOWN || message == os::WM_LBUTTONUP) {
    page_->stylusPhase1(message);
  }
}

void Canvas::onActivate(bool active) {
  Mixer& mixer = theMixer();  // a mixer that was never started has no output to pause
  if (!active) {
    if (running_) {
      suspend();
      resumeAfterActivation_ = true;
    }
    mixer.pauseOutput();
    return;
  }
  setFocus();
  page_->invalidate();
  if (resumeAfterActivation_) {
    resume();
    resumeAfterActivation_ = false;
  }
  mixer.resumeOutput();
}

void Canvas::onDestroyed() {
  if (running_) suspend();
  dropPadStylus();
  page_->releaseAll();
  preFrameListeners_.clear();
  postFrameListeners_.clear();
}

ModelCache& pageModelCache(Canvas& canvas) { return pageModelCache(canvas.page()); }
