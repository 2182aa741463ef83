// Page scenes: rectangular layers of a page with a name, a position and size in page
// pixels, a background, and an ordered list of owned, named objects. A buffered scene
// renders into a surface of its own that is then copied onto the page honouring its
// transparent colour; an unbuffered one draws straight onto the page every frame.
// SpriteScene is the 2D kind: sprites and widgets, hot-key labels, focus and its frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/SceneObject.h"
#include "gui/PageObject.h"
#include "image/Imaging.h"
#include "platform/Text.h"
#include "platform/Types.h"

class PageContent;
class Sprite;
class SpriteScene;
class Texture;

// What the scenes of a page show, as numbers (Scene::recordState). A picture slot marks
// the numbers of one sprite's shown picture and the page rectangle it is drawn in: a
// frame whose record differs from the last one drawn only inside such slots needs just
// those rectangles drawn anew.
struct PictureSlot {
  size_t first = 0, end = 0;  // the slot's numbers are values[first .. end)
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct PageRecord {
  std::vector<intptr_t> values;
  std::vector<PictureSlot> pictures;
  // Animated pictures shown so far in this record: a later sprite showing one of them
  // shows it after the earlier one stepped it in this frame.
  std::vector<const Texture*> shown;
  void clear() {
    values.clear();
    pictures.clear();
    shown.clear();
  }
};

constexpr int kSceneKindSprite = 0;
constexpr int kSceneKind3D = 2;

class Scene {
 public:
  explicit Scene(int kind) : kind(kind) {}
  virtual ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Appends an owned object under the name (cut to 64 characters).
  void addChild(os::WStringView childName, PageObject* object);
  // Like addChild, but an object of the same name is replaced in place and returned
  // (the caller destroys it); null when the name was new.
  PageObject* putChild(os::WStringView childName, PageObject* object);
  PageObject* findChild(os::WStringView childName) const;
  int childIndex(const PageObject* object) const;
  const std::vector<PageObject*>& children() const { return children_; }

  // Draws background and objects with their origin at (originX, originY) of the
  // target (a surface when given, else the DC). The 3D kind renders through its
  // pipeline here.
  virtual void renderInto(Image* surface, os::HDC dc, int originX, int originY, float elapsed) = 0;
  // Buffered scenes: makes the own surface on first use (scene size, the transparent
  // colour as key, filled with it).
  bool ensureSurface();
  // Buffered scenes: renders everything anew into the own surface with frame time 0.
  void rerender();
  // Puts the scene on the page for one frame (see PageContent::drawScenes).
  void drawOnPage(Image* pageSurface, os::HDC pageDC, float frameTime, bool running);
  // Appends what the scene shows, as numbers, so a page can tell whether a frame would
  // draw the same picture again; false when the scene must be drawn every frame (the
  // 3D kind, whose pictures come from its pipeline). Elapsed is the coming frame's time
  // (what moves as the frame begins is recorded as it will be drawn).
  virtual bool recordState(PageRecord& out, float elapsed) const;
  // A frame in which the page draws nothing: animations still move on as if drawn.
  virtual void skipFrame(float /*elapsed*/) {}

  os::WString name;
  int kind;
  int x = 0, y = 0, width = 0, height = 0;  // page pixels
  bool visible = true;
  bool buffered = false;
  int32_t backgroundColour = -1;            // 0xRRGGBB or -1
  Texture* backgroundTexture = nullptr;     // from the page's image cache
  int32_t transparentColour = 0;
  PageContent* page = nullptr;              // the page the scene is on
  Image* parentSurface = nullptr;           // the page's drawing surface
  std::unique_ptr<Image> surface;           // buffered scenes only
  uint32_t surfaceVersion = 0;              // counts renders into the own surface

 protected:
  void drawBackground(Image* target, os::HDC dc, int originX, int originY);

  std::vector<PageObject*> children_;
};

// Told on every focus change of a scene.
class FocusListener {
 public:
  virtual ~FocusListener() = default;
  virtual void onFocusChanged(SpriteScene* scene, Sprite* oldFocus, Sprite* newFocus) = 0;
};

// Draws a scene's focus itself; returns true when it drew (the standard frame is then
// left out).
class FocusPainter {
 public:
  virtual ~FocusPainter() = default;
  virtual bool paintFocus(SpriteScene* scene, Sprite* focus, Image* surface, os::HDC dc, int x, int y) = 0;
};

// Draws the sprites of a scene in place of Sprite::draw.
class SpritePainter {
 public:
  virtual ~SpritePainter() = default;
  virtual void paintSprite(Sprite* sprite, Image* surface, os::HDC dc, int x, int y, float elapsed,
                           int frameNumber) = 0;
};

class SpriteScene : public Scene {
 public:
  SpriteScene() : Scene(kSceneKindSprite) {}

  // One frame: the frame number moves on (elapsed > 0), everything is drawn as it is,
  // then the animations step for the next frame.
  void renderInto(Image* surface, os::HDC dc, int originX, int originY, float elapsed) override;
  bool recordState(PageRecord& out, float elapsed) const override;
  void skipFrame(float elapsed) override;

  Sprite* spriteAt(int px, int py) const;  // scene-relative hit test
  // Stores the focus after telling the listener; with redraw a buffered scene is
  // rendered again and the page redrawn unless it renders continuously.
  void setFocus(Sprite* sprite, bool redraw);
  // Moves the focus like a DOWN press from no focus.
  void focusFirst();
  // Focus navigation with the arrows and ENTER (the scene is in focus mode).
  void navigate(uint32_t key, uint32_t message);

  int navigationMode = 0;        // 0 hot keys, otherwise focus navigation
  uint32_t labelColour = 0xFFFF00;
  int labelSize = 14;            // pixels
  uint16_t labelOffsetX = 10000, labelOffsetY = 10000;  // offset + 10000
  Sprite* focusedSprite = nullptr;
  FocusListener* focusListener = nullptr;
  FocusPainter* focusPainter = nullptr;
  SpritePainter* spritePainter = nullptr;
  int frameNumber = 0;           // painter frames drawn
  float animationTime = 0;       // seconds, pulses the focus frame

 private:
  void beginFrame(float elapsed);
  // The direction-pad picture a sprite's hot-key label shows, or null.
  Texture* labelPicture(const Sprite& sprite) const;
  void stepLabel(Texture& picture) const;
  // Whether the focus frame is drawn in its outer (0) or inner (2) place at that time.
  static int focusPulse(float time);
  void drawFocusFrame(Image* surface, os::HDC dc, int originX, int originY);
  void drawLabels(Image* surface, os::HDC dc, int originX, int originY);
};

// An outline from (left, top) to (right, bottom), exclusive, penWidth pixels wide,
// drawn inwards (surface) or with a pen (DC).
void drawRectOutline(Image* surface, os::HDC dc, int left, int top, int right, int bottom, uint32_t colour,
                     int penWidth);
