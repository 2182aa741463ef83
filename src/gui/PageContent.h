// A page: its template, scenes, named sounds and fonts, resource caches, widget focus
// and input pad, loaded from a template by the page factory and released with the page.
// The window that shows it is its PageHost (the game's canvas): the page asks the host
// for the window, its size and surface, and tells it about loading, page changes and
// redraws, so the page code never needs the window framework above it. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/PageObject.h"
#include "platform/Text.h"
#include "platform/Types.h"

class BitmapFont;
class CacheSlot;
class Image;
class ImageCache;
class InputPad;
class PropertyTable;
struct PageRecord;
class Scene;
class Sound;
class Sprite;
class SpriteScene;
class TemplateFile;

// Told about the progress of a page load: "Load <key>" and a percentage, then "Load"
// and 100.
class PageLoadListener {
 public:
  virtual ~PageLoadListener() = default;
  virtual void onLoadProgress(os::WStringView text, os::WStringView templateName, int percent) = 0;
};

// What a page needs of the window that shows it. Declared here, below the window
// framework, and implemented by the canvas, so calls go up without an include going up.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual os::HWND pageWindow() const = 0;  // 0 before the window exists
  virtual int pageWidth() const = 0;        // client size in pixels, 0 before the window exists
  virtual int pageHeight() const = 0;
  virtual Image* pageSurface() const = 0;   // the back buffer scenes draw on, or null
  // A template line of a type the page factory does not know.
  virtual void createCustomObject(TemplateFile& pageTemplate, const os::WString& key) = 0;
  virtual void onPageLoaded() = 0;
  virtual void onPageUnload() = 0;
  // A hyperlink's target page.
  virtual void gotoPage(const os::WString& pageName) = 0;
  // Shows the changed page (the host may leave it to its next frame).
  virtual void redrawPage() = 0;
  // While open, the input pad takes the window's stylus messages from the window's own
  // listener (InputPad::onStylus) and gives them back when it closes. With an edit box,
  // the listener first hears a stylus up at (x, y), key state 1 when the box took the
  // pad's text and 0 when not, while the box is the focused widget.
  virtual void giveStylusToPad() = 0;
  virtual bool padHasStylus() const = 0;
  virtual void returnStylusFromPad(Sprite* editBox, bool accepted, int x, int y) = 0;
};

class PageContent {
 public:
  explicit PageContent(PageHost& host);
  ~PageContent();
  PageContent(const PageContent&) = delete;
  PageContent& operator=(const PageContent&) = delete;

  PageHost& host() const { return host_; }

  // Loading needs a non-empty folder and name; false when nothing was loaded.
  bool loadPage(os::WStringView folder, os::WStringView name, bool layoutSuffix, bool reset);
  // Writes the page template back to its own file; shows the warning and returns false
  // when that is impossible.
  bool savePage();
  // With the events log on: one "layout" event for the page, then one "object" event per
  // widget or text of its 2D scenes (name, kind, screen rectangle, shown or not), so that
  // a test can check that the page fits the screen. Nothing without the log.
  void reportLayout() const;
  // Everything of the page goes: onPageUnload, caches, template, names, sounds, fonts
  // and scenes.
  void clearPage();
  // The window went: caches and template emptied, input pad, scenes, sounds and fonts
  // released (the created names stay, as the window's page is never loaded again).
  void releaseAll();
  void releaseScenes();
  // Registers a scene (owned from then on); a scene already in the list is ignored.
  void addScene(os::WStringView name, Scene* scene);
  Scene* findScene(os::WStringView name) const;
  // Moves a scene of the page to the top (drawn last, tested first); false when absent.
  bool raiseScene(Scene* scene);
  PageObject* findObject(os::WStringView name) const;
  Sprite* findSprite(os::WStringView name) const;  // findObject, when that is a sprite
  Scene* findSceneOfObject(os::WStringView name) const;
  SpriteScene* topScene() const;                   // the last visible 2D scene
  const std::vector<Scene*>& scenes() const { return scenes_; }
  // Puts every visible scene on the surface (or the DC) for one frame; a frame time
  // below 0 is a full redraw.
  void drawScenes(Image* surface, os::HDC dc, float frameTime, bool running);
  // One running frame that draws only when it would show something new: every visible
  // scene records what it shows, and while that equals the record of the last frame
  // drawn this way, nothing is drawn and only the animations move on (so they keep their
  // pace). A 3D scene, invalidate() or any other drawing of the page makes the next
  // frame draw. When only sprites' pictures (or the focus frame's pulse) changed, only
  // the page's rows down to the lowest of them are drawn anew, through a band surface
  // that cuts everything drawn at its lower edge.
  // True when the frame drew; drawn is then the part of the surface it drew.
  bool drawChangedScenes(Image* surface, os::HDC dc, float frameTime, os::RECT& drawn);
  // The next drawChangedScenes draws, whatever the record says.
  void invalidate() { drawnValid_ = false; }
  Sound* findSound(os::WStringView name) const;
  void addSound(os::WStringView name, Sound* sound);  // not owned (the sound cache owns it)
  BitmapFont* findFont(os::WStringView name) const;
  bool addFont(os::WStringView name, BitmapFont* font);  // owned; false (and deleted) when the name exists
  // The integer of item "selected" of the group's setting (0 when absent).
  int groupSelection(os::WStringView group) const;
  TemplateFile& pageTemplate() { return *pageTemplate_; }
  ImageCache& imageCache() { return *imageCache_; }
  // Model and sound caches: created by their subsystems' factory lines on first use.
  std::unique_ptr<CacheSlot>& modelCacheSlot() { return modelCache_; }
  std::unique_ptr<CacheSlot>& soundCacheSlot() { return soundCache_; }
  const os::WString& pageFolder() const { return pageFolder_; }
  const os::WString& pageName() const { return pageName_; }
  bool layoutSuffix() const { return layoutSuffix_; }
  // The picture path of a file named in the page (page folder, '\', name).
  os::WString pagePath(os::WStringView fileName) const;
  // Page width and height in pixels: the host's client size, or the layout's page size
  // before the window exists.
  int width() const;
  int height() const;
  void setLoadListener(PageLoadListener* listener) { loadListener_ = listener; }
  void setFontsDisabled(bool disabled) { fontsDisabled_ = disabled; }
  bool fontsDisabled() const { return fontsDisabled_; }
  int defaultTextSize = 16;               // design units
  uint32_t defaultTextColour = 0xFFFFFF;
  uint32_t defaultBrightTextColour = 0xFFFFFF;

  // Widgets (gui/Widgets.cpp).
  // Tests the top-most visible 2D scene only; records the hit widget as the focused
  // widget and its scene as the hit scene.
  Sprite* hitTest(int x, int y);
  Sprite* focusedWidget() const { return focusedWidget_; }
  void setFocusedWidget(Sprite* sprite) { focusedWidget_ = sprite; }
  SpriteScene* hitScene() const { return hitScene_; }
  // Posts a stylus down or up at the sprite's centre (page pixels) to the page's window.
  void pressSprite(SpriteScene* scene, Sprite* sprite, bool down);
  // Key dispatch to widgets (repeat filter, hot keys, focus navigation). True when a hot
  // key pressed a widget: the keys held until then no longer count.
  bool dispatchKey(uint32_t message, uint32_t key);
  // The stylus on the page's widgets: phase 0 comes before the window's listener hears
  // the message, phase 1 after it.
  void stylusPhase0(uint32_t message, int x, int y);
  void stylusPhase1(uint32_t message);
  // A check box press: group members cleared, the group's "selected" and every status
  // written to the page template, the box toggled, the page saved when persistent.
  void pressCheckbox(Sprite* checkbox);
  // The input pad (owned); edit boxes open it.
  InputPad* inputPad() const { return inputPad_.get(); }
  void setInputPad(std::unique_ptr<InputPad> pad);

 private:
  void emptyCachesAndTemplate();  // and forgets the focused widget and hit scene
  void releaseNamedTables();
  void releaseInputPad();

  PageHost& host_;
  std::unique_ptr<TemplateFile> pageTemplate_;
  std::vector<os::WString> createdNames_;        // objects made since the last reset
  std::vector<Scene*> scenes_;                   // owned; the last is drawn on top
  std::unique_ptr<PropertyTable> namedSounds_;   // name -> Sound*, not owned
  std::unique_ptr<PropertyTable> namedFonts_;    // name -> BitmapFont*, owned
  std::vector<std::unique_ptr<os::WString>> tableKeys_;  // key strings of both tables
  std::unique_ptr<ImageCache> imageCache_;
  std::unique_ptr<CacheSlot> modelCache_;
  std::unique_ptr<CacheSlot> soundCache_;
  Sprite* focusedWidget_ = nullptr;
  SpriteScene* hitScene_ = nullptr;
  std::unique_ptr<InputPad> inputPad_;
  os::WString pageFolder_;                       // at most 259 characters
  os::WString pageName_;                         // at most 64 characters
  bool layoutSuffix_ = false;
  os::WString settingsFile_;   // where a shape's variant keeps its settings, empty: in itself
  bool fontsDisabled_ = false;
  PageLoadListener* loadListener_ = nullptr;
  // What the scenes showed in the last frame drawChangedScenes drew, and the record of
  // the frame being decided (kept to reuse its memory).
  std::unique_ptr<PageRecord> drawnState_;
  std::unique_ptr<PageRecord> frameState_;
  bool drawnValid_ = false;
  std::unique_ptr<Image> band_;  // page-wide rows a frame draws anew; only ever grows
};
