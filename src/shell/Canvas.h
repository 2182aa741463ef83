// The page window that runs frames and holds a page. A canvas registers itself as the
// main loop's frame target while it runs; each frame is paced (FramePacing: the shell's
// frame timer measures it and sleeps), updates, draws the scenes into the back buffer,
// paints the components and presents the result. Its page (template, scenes, named sounds
// and fonts, caches, widget focus, input pad) is a PageContent the canvas owns and hosts;
// it is released with the window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/PageContent.h"
#include "shell/Runnable.h"
#include "shell/Window.h"

class Canvas;
class FrameTimer;

// How a canvas paces its frames; a new canvas runs Unpaced.
enum class FramePacing {
  Unpaced,      // every frame as soon as it can, measured over 2 s
  Race40Fps,    // 40 frames a second: each frame sleeps the average surplus of the last
                // second (before the first second closes, what its predecessor left of 25 ms)
  RaceUnpaced,  // the race with its frame rate shown: no sleep, measured each second
  Menu10Fps,    // each frame sleeps what it left of 100 ms and counts at most 100 ms of
                // game time (a stall never makes an animation jump); ticks every 200 ms
};

// Called with the frame time at the start or the end of every frame.
class FrameListener {
 public:
  virtual ~FrameListener() = default;
  virtual void onFrame(Canvas* canvas, float frameTime) = 0;
};

// Something that runs on a canvas and returns when it is done (the replay's fade).
class Transition {
 public:
  virtual ~Transition() = default;
  virtual void run(Canvas* canvas, bool reverse, bool redraw) = 0;
};

class PageSurround;

class Canvas : public Window, public Runnable, public PageHost {
 public:
  Canvas(const char16_t* ownerTitle, bool backBuffer);
  ~Canvas() override;

  // Window slots filled by the canvas.
  void onPaint(const os::PAINTSTRUCT& paint) override;
  void onMouse(uint32_t message, uint32_t keyState, int x, int y, int phase) override;
  void onKey(uint32_t message, uint32_t virtualKey) override;
  void onActivate(bool active) override;
  void onDestroyed() override;
  // Follows the screen (see Window), then gives the page the new back buffer: scenes
  // that covered the whole page cover it again, and everything is drawn anew.
  void onScreenResized(int width, int height) override;
  // Presents the back buffer; a whole page that does not fill the screen also has the
  // screen around it painted with its background (PageSurround).
  void present(const os::RECT* rect) override;

  // The canvas's operations, after the window's and before those of a page type.
  virtual void runFrame();
  virtual void drawScenes();
  virtual void update(float /*frameTime*/) {}
  virtual void afterDraw(float /*frameTime*/) {}
  virtual void onTick(float /*periodSeconds*/) {}
  void onPageLoaded() override {}
  void onPageUnload() override {}
  void createCustomObject(TemplateFile& /*pageTemplate*/, const os::WString& /*key*/) override {}
  // Default: loads the named template from the page folder with the current suffix
  // flag, replacing the page.
  void gotoPage(const os::WString& pageName) override;
  // The race page builds its race here (vehicle and track indices), while suspended;
  // other canvases have nothing to start.
  virtual void start(int /*racer*/, int /*level*/) {}

  // Runnable: one frame for the main loop.
  void run(const os::MSG& message, Window* mainWindow) override;

  void resume();
  void suspend();
  bool isRunning() const { return running_; }
  void renderNow(bool force);
  void refresh();
  void runTransition(Transition* transition, bool reverse, bool redraw);

  void addPreFrameListener(FrameListener* listener);
  void addPostFrameListener(FrameListener* listener);
  void removePreFrameListener(FrameListener* listener);
  void removePostFrameListener(FrameListener* listener);

  // Quiet frames: a frame whose page would show nothing new draws and presents nothing
  // (see PageContent::drawChangedScenes); the menus run this way.
  void setQuietFrames(bool quiet) { quietFrames_ = quiet; }
  bool quietFrames() const { return quietFrames_; }
  // Whether the last frame drew its scenes (false only for a quiet frame that skipped),
  // and whether it drew (and presents) only a band of the page.
  bool frameDrawn() const { return frameDrawn_; }
  bool framePartial() const { return framePartial_; }

  // Frame pacing (see FramePacing). The measured rate is that of the last closed measuring
  // period, in frames a second; restarting the timing starts a fresh measurement from now,
  // so a frame is not charged with what happened before it (a page's loading).
  void setPacing(FramePacing pacing);
  FramePacing pacing() const { return pacing_; }
  float measuredFrameRate() const;
  void restartFrameTiming();

  float frameTime() const { return frameTime_; }
  bool tickFlag() const { return tickFlag_; }
  uint32_t keyMask() const { return keyMask_; }
  uint32_t lastReleasedKey() const { return lastReleasedKey_; }
  int idleFrameCount() const { return idleFrameCount_; }

  // The page shown.
  PageContent& page() { return *page_; }
  const PageContent& page() const { return *page_; }
  // The page calls the game's pages make most, on the canvas itself.
  bool loadPage(os::WStringView folder, os::WStringView name, bool layoutSuffix, bool reset) {
    return page_->loadPage(folder, name, layoutSuffix, reset);
  }
  bool savePage() { return page_->savePage(); }
  void reportLayout() const { page_->reportLayout(); }
  const os::WString& pageName() const { return page_->pageName(); }
  void releaseScenes() { page_->releaseScenes(); }
  Scene* findScene(os::WStringView name) const { return page_->findScene(name); }
  Sprite* findSprite(os::WStringView name) const { return page_->findSprite(name); }
  PageObject* findObject(os::WStringView name) const { return page_->findObject(name); }
  Sound* findSound(os::WStringView name) const { return page_->findSound(name); }
  SpriteScene* topScene() const { return page_->topScene(); }
  const std::vector<Scene*>& scenes() const { return page_->scenes(); }
  TemplateFile& pageTemplate() { return page_->pageTemplate(); }
  ImageCache& imageCache() { return page_->imageCache(); }
  Sprite* focusedWidget() const { return page_->focusedWidget(); }
  SpriteScene* hitScene() const { return page_->hitScene(); }
  void pressSprite(SpriteScene* scene, Sprite* sprite, bool down) { page_->pressSprite(scene, sprite, down); }

  // PageHost: redraws the whole page unless frames are running (they will show it).
  void redrawPage() override;
  os::HWND pageWindow() const override { return hwnd_; }
  int pageWidth() const override { return clientWidth_; }
  int pageHeight() const override { return clientHeight_; }
  Image* pageSurface() const override { return backBuffer_; }
  void giveStylusToPad() override;
  bool padHasStylus() const override { return mouseListener_ == &padStylus_; }
  void returnStylusFromPad(Sprite* editBox, bool accepted, int x, int y) override;

 protected:
  bool running_ = false;
  uint32_t keyMask_ = 0;          // held keys, bits of keyMaskBit()
  uint32_t lastReleasedKey_ = 0;  // virtual key of the last key-up
  FramePacing pacing_ = FramePacing::Unpaced;
  std::vector<FrameListener*> preFrameListeners_;
  std::vector<FrameListener*> postFrameListeners_;
  bool resumeAfterActivation_ = false;
  bool tickFlag_ = false;         // the current frame closed a timer period
  float frameTime_ = 0;           // seconds; -1 means redraw everything
  int idleFrameCount_ = 0;        // timer periods since the last idle-timer reset
  Runnable* previousFrameTarget_ = nullptr;
  std::unique_ptr<PageContent> page_;
  bool quietFrames_ = false;
  bool frameDrawn_ = true;
  bool framePartial_ = false;     // the last frame drew only frameDrawnPart_
  os::RECT frameDrawnPart_{};

 private:
  // The window's listener while the input pad is open: every stylus message goes to the
  // pad; the listener it replaced waits in underPad_.
  struct PadStylus : MouseListener {
    explicit PadStylus(Canvas& canvas) : canvas(canvas) {}
    void onMouseMessage(Window* window, uint32_t message, uint32_t keyState, int x, int y) override;
    Canvas& canvas;
  };
  PadStylus padStylus_{*this};
  std::unique_ptr<FrameTimer> timer_;  // paces and measures the frames (shell/FrameTimer.h)
  bool quietPass_ = false;        // drawScenes is the frame's own, and may skip
  uint32_t displayResets_ = 0;    // the shell's count when the last frame ran
  MouseListener* underPad_ = nullptr;
  std::unique_ptr<PageSurround> surround_;  // made when first needed
  void dropPadStylus();
};

// The model cache of a canvas's page (created on first use), as pageModelCache of
// gui/Page3D.h.
class ModelCache;
ModelCache& pageModelCache(Canvas& canvas);
