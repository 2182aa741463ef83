// Scene children, buffered surfaces, page placement of a scene for one frame, and the
// drawing of 2D scenes with their focus frame and hot-key labels.
#include "gui/Scene.h"

#include <algorithm>
#include <cmath>

#include "data/Data.h"
#include "engine3d/AngleTable.h"
#include "gui/GuiState.h"
#include "gui/PageContent.h"
#include "gui/Sprite.h"
#include "gui/Texture.h"
#include "platform/Gdi.h"

Scene::~Scene() {
  for (PageObject* child : children_) delete child;
  children_.clear();
}

void Scene::addChild(os::WStringView childName, PageObject* object) {
  if (!object) return;
  object->name = os::WString(childName.substr(0, kMaxObjectName));
  children_.push_back(object);
}

PageObject* Scene::putChild(os::WStringView childName, PageObject* object) {
  os::WStringView cut = childName.substr(0, kMaxObjectName);
  for (PageObject*& child : children_) {
    if (child->name != cut) continue;
    PageObject* old = child;
    object->name = os::WString(cut);
    child = object;
    return old;
  }
  addChild(childName, object);
  return nullptr;
}

PageObject* Scene::findChild(os::WStringView childName) const {
  for (PageObject* child : children_)
    if (child->name == childName) return child;
  return nullptr;
}

int Scene::childIndex(const PageObject* object) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i] == object) return int(i);
  return -1;
}

bool Scene::ensureSurface() {
  if (surface && surface->valid()) return true;
  if (width <= 0 || height <= 0) return false;
  surface = std::make_unique<Image>(width, height, true);
  if (!surface->valid()) {
    surface.reset();
    return false;
  }
  surface->setTransparentColour(transparentColour);
  os::setBkMode(surface->dc(), os::TRANSPARENT);
  surface->clear(uint32_t(transparentColour));
  return true;
}

void Scene::rerender() {
  if (!ensureSurface()) return;
  // Without a background of its own, whatever is not drawn stays see-through.
  if (!backgroundTexture && backgroundColour == -1) surface->clear(uint32_t(transparentColour));
  renderInto(surface.get(), surface->dc(), 0, 0, 0.0f);
  ++surfaceVersion;
}

bool Scene::recordState(PageRecord& out, float /*elapsed*/) const {
  out.values.push_back(reinterpret_cast<intptr_t>(this));
  out.values.push_back(visible);
  return false;
}

void Scene::drawOnPage(Image* pageSurface, os::HDC pageDC, float frameTime, bool running) {
  if (buffered) {
    if (frameTime < 0) rerender();
    if (!surface) return;
    if (pageSurface && pageSurface->bitsPerPixel() == surface->bitsPerPixel())
      Image::copyTo(*surface, *pageSurface, x, y, 0, 0, width, height, false);
    else if (pageDC)
      surface->drawToDC(pageDC, x, y, 0, 0, width, height, false);
    return;
  }
  if (frameTime < 0 && running) return;
  if (!pageSurface && !pageDC) return;  // the window is not there yet
  renderInto(pageSurface, pageSurface ? pageSurface->dc() : pageDC, x, y, frameTime);
}

void Scene::drawBackground(Image* target, os::HDC dc, int ox, int oy) {
  Image* picture = backgroundTexture && backgroundTexture->valid() ? backgroundTexture->currentImage() : nullptr;
  if (picture) {
    bool same = picture->width() == width && picture->height() == height;
    if (target) {
      if (same) Image::copyTo(*picture, *target, ox, oy, 0, 0, width, height, false);
      else Image::stretchTo(*picture, *target, ox, oy, width, height, 0, 0, picture->width(), picture->height(), false);
    } else if (same) {
      picture->drawToDC(dc, ox, oy, 0, 0, width, height, false);
    } else {
      picture->stretchToDC(dc, ox, oy, width, height, 0, 0, picture->width(), picture->height(), false);
    }
  } else if (backgroundColour != -1) {
    if (target) {
      target->fill(uint32_t(backgroundColour), ox, oy, width, height);
    } else {
      os::RECT r{ox, oy, ox + width, oy + height};
      dcops::fillRect(dc, r, colourRef(uint32_t(backgroundColour)));
    }
  }
}

void drawRectOutline(Image* surface, os::HDC dc, int left, int top, int right, int bottom, uint32_t colour,
                     int penWidth) {
  if (penWidth < 1) penWidth = 1;
  if (surface) {
    for (int ring = 0; ring < penWidth; ++ring) {
      int l = left + ring, t = top + ring, r = right - ring, b = bottom - ring;
      if (r - l <= 0 || b - t <= 0) break;
      surface->fill(colour, l, t, r - l, 1);
      surface->fill(colour, l, b - 1, r - l, 1);
      surface->fill(colour, l, t, 1, b - t);
      surface->fill(colour, r - 1, t, 1, b - t);
    }
    return;
  }
  os::HPEN pen = os::createPen(os::PS_SOLID, penWidth, colourRef(colour));
  os::HGDIOBJ oldPen = os::selectObject(dc, pen);
  os::HGDIOBJ oldBrush = os::selectObject(dc, os::getStockObject(os::NULL_BRUSH));
  os::rectangle(dc, left, top, right, bottom);
  os::selectObject(dc, oldBrush);
  os::selectObject(dc, oldPen);
  os::deleteObject(pen);
}

void SpriteScene::renderInto(Image* target, os::HDC dc, int ox, int oy, float elapsed) {
  beginFrame(elapsed);
  drawBackground(target, dc, ox, oy);
  // Each sprite's picture steps right after it is drawn (Sprite::draw), so a sprite
  // later in the scene that shares an animation shows its next picture.
  for (PageObject* child : children_) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    auto* sprite = static_cast<Sprite*>(child);
    if (spritePainter)
      spritePainter->paintSprite(sprite, target, dc, ox + sprite->x, oy + sprite->y, elapsed, frameNumber);
    else
      sprite->draw(target, dc, ox + sprite->x, oy + sprite->y, elapsed, frameNumber);
  }
  if (guiState().tipShown) return;
  if (navigationMode != 0) drawFocusFrame(target, dc, ox, oy);
  else drawLabels(target, dc, ox, oy);
}

void SpriteScene::skipFrame(float elapsed) {
  // A buffered scene's frames only copy its surface: nothing of it moves.
  if (buffered) return;
  beginFrame(elapsed);
  // What drawing would have stepped, in the same order.
  for (PageObject* child : children_) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    static_cast<Sprite*>(child)->advance(elapsed, frameNumber);
  }
  if (guiState().tipShown || navigationMode != 0) return;
  for (PageObject* child : children_) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    if (Texture* picture = labelPicture(*static_cast<Sprite*>(child))) stepLabel(*picture);
  }
}

void SpriteScene::beginFrame(float elapsed) {
  if (elapsed > 0) ++frameNumber;
  if (guiState().tipShown || elapsed <= 0) return;
  animationTime += elapsed;
  if (animationTime > 1000000.0f) animationTime = 0;
}

Texture* SpriteScene::labelPicture(const Sprite& sprite) const {
  const GuiState& state = guiState();
  uint32_t key = state.labelSet ? sprite.index2 : sprite.index;
  int slot = key ? directionPadSlot(key) : -1;
  if (slot < 0) return nullptr;
  Texture* picture = state.directionPad[slot].get();
  return picture && picture->valid() ? picture : nullptr;
}

void SpriteScene::stepLabel(Texture& picture) const {
  // The direction-pad labels step one picture per frame.
  if (picture.animated && picture.lastAdvanced != frameNumber) {
    picture.animate(-1.0f);
    picture.lastAdvanced = frameNumber;
  }
}

int SpriteScene::focusPulse(float time) { return sinT(time * 8.0f) > 0 ? 0 : 2; }

namespace {

// The texture, its current picture and whether it steps in this frame before it is drawn;
// a picture slot when the rectangle it is drawn in is given (another texture or picture
// there changes nothing outside it).
void recordTexture(PageRecord& out, const Texture* texture, const os::RECT* where = nullptr, bool stepsFirst = false) {
  const size_t first = out.values.size();
  out.values.push_back(reinterpret_cast<intptr_t>(texture));
  if (texture) {
    // A picture resized or replaced is another Image; an animation shows another frame.
    out.values.push_back(reinterpret_cast<intptr_t>(texture->currentImage()));
    out.values.push_back(texture->currentFrame);
    out.values.push_back(stepsFirst);
  }
  if (where) {
    PictureSlot slot;
    slot.first = first;
    slot.end = out.values.size();
    slot.left = int(where->left);
    slot.top = int(where->top);
    slot.right = int(where->right);
    slot.bottom = int(where->bottom);
    out.pictures.push_back(slot);
  }
}

// A sprite's pictures are drawn inside its rectangle (copied, stretched or blended to its
// size); pageX, pageY is the scene's place on the page, or null when the scene draws into
// a surface of its own (its pictures then count as any other number).
void recordSprite(PageRecord& out, const Sprite& s, const int* pageX, const int* pageY, float elapsed) {
  const intptr_t fields[] = {s.x,
                             s.y,
                             s.width,
                             s.height,
                             s.status,
                             s.textureTransparency,
                             s.clipX,
                             s.clipY,
                             s.clipW,
                             s.clipH,
                             s.colour,
                             s.brightColour,
                             s.frameColour,
                             s.brightFrameColour,
                             s.textSize,
                             s.textWeight,
                             intptr_t(s.textColour),
                             intptr_t(s.brightTextColour),
                             s.textAlignment,
                             s.italic,
                             s.underline,
                             s.textOffsetX,
                             s.textOffsetY,
                             s.formatted,
                             s.widgetKind,
                             reinterpret_cast<intptr_t>(s.bitmapFont),
                             reinterpret_cast<intptr_t>(s.brightBitmapFont),
                             s.index,
                             s.index2,
                             s.labelOffsetX,
                             s.labelOffsetY,
                             intptr_t(s.textVersion()),
                             intptr_t(s.text().size())};
  out.values.insert(out.values.end(), std::begin(fields), std::end(fields));
  os::RECT where{};
  const bool onPage = pageX && pageY && s.width > 0 && s.height > 0;
  if (onPage) where = os::RECT{*pageX + s.x, *pageY + s.y, *pageX + s.x + s.width, *pageY + s.y + s.height};
  // An animated picture an earlier sprite also shows is stepped by that sprite's drawing
  // (Sprite::draw) before this one draws it.
  const Texture* shown = s.status != 0 ? s.brightTexture : s.texture;
  bool stepsFirst = false;
  if (shown && shown->valid() && shown->animated) {
    if (std::find(out.shown.begin(), out.shown.end(), shown) != out.shown.end())
      stepsFirst = shown->wouldStep(elapsed);
    else
      out.shown.push_back(shown);
  }
  recordTexture(out, s.texture, onPage ? &where : nullptr, stepsFirst && shown == s.texture);
  recordTexture(out, s.brightTexture, onPage ? &where : nullptr, stepsFirst && shown == s.brightTexture);
  recordTexture(out, s.alphaTexture);
  // The face is short and rarely set; its letters go in as they are.
  out.values.push_back(intptr_t(s.fontFace.size()));
  for (char16_t c : s.fontFace) out.values.push_back(c);
}

}  // namespace

bool SpriteScene::recordState(PageRecord& out, float elapsed) const {
  Scene::recordState(out, elapsed);
  if (!visible) return true;
  const GuiState& state = guiState();
  const bool top = page && page->topScene() == this;
  // The focus frame pulses with the time as beginFrame will have moved it.
  float pulseTime = animationTime;
  if (!state.tipShown && elapsed > 0) {
    pulseTime += elapsed;
    if (pulseTime > 1000000.0f) pulseTime = 0;
  }
  const intptr_t fields[] = {kind,
                             x,
                             y,
                             width,
                             height,
                             buffered,
                             backgroundColour,
                             transparentColour,
                             intptr_t(surfaceVersion),
                             navigationMode,
                             reinterpret_cast<intptr_t>(focusedSprite),
                             reinterpret_cast<intptr_t>(focusPainter),
                             reinterpret_cast<intptr_t>(spritePainter),
                             intptr_t(labelColour),
                             labelSize,
                             labelOffsetX,
                             labelOffsetY,
                             state.tipShown,
                             state.labelSet,
                             top,
                             intptr_t(children_.size())};
  out.values.insert(out.values.end(), std::begin(fields), std::end(fields));
  // The focus frame's pulse. The standard frame lies at most three pixels outside the
  // focused sprite (whose place is recorded with it), so a pulse alone redraws just that.
  // Only the top scene draws its focus frame.
  const bool framed = navigationMode != 0 && top && focusedSprite && focusedSprite->visible;
  out.values.push_back(framed ? focusPulse(pulseTime) : 0);
  if (framed && !buffered && !focusPainter) {
    PictureSlot slot;
    slot.first = out.values.size() - 1;
    slot.end = out.values.size();
    slot.left = x + focusedSprite->x - 3;
    slot.top = y + focusedSprite->y - 3;
    slot.right = x + focusedSprite->x + focusedSprite->width + 3;
    slot.bottom = y + focusedSprite->y + focusedSprite->height + 3;
    out.pictures.push_back(slot);
  }
  recordTexture(out, backgroundTexture);
  // A sprite painter of the scene's own may draw anywhere: its pictures get no slots.
  const bool slots = !buffered && !spritePainter;
  const int* pageX = slots ? &x : nullptr;
  const int* pageY = slots ? &y : nullptr;
  const bool labels = !state.tipShown && navigationMode == 0;
  for (const PageObject* child : children_) {
    out.values.push_back(reinterpret_cast<intptr_t>(child));
    out.values.push_back(child->visible);
    out.values.push_back(child->type);
    if (!child->visible || child->type != kPageObjectSprite) continue;
    const auto& sprite = *static_cast<const Sprite*>(child);
    recordSprite(out, sprite, pageX, pageY, elapsed);
    // Hot-key labels may show an animated direction-pad picture.
    if (labels) recordTexture(out, labelPicture(sprite));
  }
  return true;
}

void SpriteScene::drawFocusFrame(Image* target, os::HDC dc, int ox, int oy) {
  if (!page || page->topScene() != this) return;
  Sprite* focus = focusedSprite;
  if (!focus || !focus->visible) return;
  int fx = ox + focus->x, fy = oy + focus->y;
  if (focusPainter && focusPainter->paintFocus(this, focus, target, dc, fx, fy)) return;
  int d = focusPulse(animationTime);
  int pen = scaleToScreen(1);
  int l = fx - d, t = fy - d + 1, r = fx + focus->width + d, b = fy + focus->height + d + 1;
  drawRectOutline(target, dc, l, t, r, b, 0, pen);
  drawRectOutline(target, dc, l - 1, t - 1, r - 1, b - 1, labelColour, pen);
}

void SpriteScene::drawLabels(Image* target, os::HDC dc, int ox, int oy) {
  GuiState& state = guiState();
  const DeviceFacts& device = deviceFacts();
  bool characters = device.hasKeyboard || !device.hasTouch;
  os::HDC textDC = target ? target->dc() : dc;
  bool fontReady = false;
  for (PageObject* child : children_) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    auto* sprite = static_cast<Sprite*>(child);
    uint32_t key = state.labelSet ? sprite->index2 : sprite->index;
    if (!key) continue;
    int lx = ox + sprite->x + (int(sprite->labelOffsetX) - 10000) + (int(labelOffsetX) - 10000);
    int ly = oy + sprite->y + (int(sprite->labelOffsetY) - 10000) + (int(labelOffsetY) - 10000);
    int slot = directionPadSlot(key);
    if (slot >= 0) {
      Texture* picture = state.directionPad[slot].get();
      if (!picture || !picture->valid()) continue;
      Image* frame = picture->currentImage();
      if (target) Image::copyTo(*frame, *target, lx, ly, 0, 0, frame->width(), frame->height(), false);
      else frame->drawToDC(dc, lx, ly, 0, 0, frame->width(), frame->height(), false);
      stepLabel(*picture);
      continue;
    }
    if (key < '0' || key > 'Z' || !characters || !textDC) continue;
    if (!fontReady) {
      if (!dcops::hasFont(textDC, labelSize, 400, false, false, u"Arial")) {
        os::HGDIOBJ old = os::selectObject(textDC, dcops::createFont(labelSize, 400, false, false, u"Arial"));
        if (old) os::deleteObject(old);
      }
      os::setBkMode(textDC, os::TRANSPARENT);
      fontReady = true;
    }
    char16_t label[2] = {char16_t(key), 0};
    os::setTextColor(textDC, os::rgb(0, 0, 0));
    dcops::textOut(textDC, lx + 1, ly + 1, os::WStringView(label, 1));
    os::setTextColor(textDC, colourRef(labelColour));
    dcops::textOut(textDC, lx, ly, os::WStringView(label, 1));
  }
}

Sprite* SpriteScene::spriteAt(int px, int py) const {
  for (size_t i = children_.size(); i-- > 0;) {
    PageObject* child = children_[i];
    if (!child->visible || child->type != kPageObjectSprite) continue;
    auto* sprite = static_cast<Sprite*>(child);
    if (sprite->widgetKind != kWidgetNone && sprite->contains(px, py)) return sprite;
  }
  return nullptr;
}

void SpriteScene::setFocus(Sprite* sprite, bool redraw) {
  if (focusListener) focusListener->onFocusChanged(this, focusedSprite, sprite);
  focusedSprite = sprite;
  if (!redraw) return;
  if (buffered) rerender();
  if (page) page->host().redrawPage();
}

void SpriteScene::focusFirst() {
  Sprite* saved = focusedSprite;
  focusedSprite = nullptr;
  Sprite* best = nullptr;
  long bestScore = 0;
  int threshold = scaleToScreen(10);
  for (PageObject* child : children_) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    auto* s = static_cast<Sprite*>(child);
    if (s->widgetKind == kWidgetNone) continue;
    int dx = std::abs(s->x), dy = std::abs(s->y);
    if (dy <= threshold || s->y <= 0) continue;
    long score = long(dy) * 65536 + dx;
    if (!best || score <= bestScore) {
      best = s;
      bestScore = score;
    }
  }
  focusedSprite = saved;
  if (best) setFocus(best, true);
}

namespace {

// Twice the centre of a sprite, so halves stay whole numbers.
int centreX2(const Sprite& s) { return 2 * s.x + s.width; }
int centreY2(const Sprite& s) { return 2 * s.y + s.height; }

}  // namespace

void SpriteScene::navigate(uint32_t key, uint32_t message) {
  GuiState& state = guiState();
  if (key == os::VK_RETURN && focusedSprite) {
    if (page) page->pressSprite(this, focusedSprite, message == os::WM_KEYDOWN);
    return;
  }
  if (message != os::WM_KEYDOWN || state.tipShown) return;
  if (key != os::VK_LEFT && key != os::VK_RIGHT && key != os::VK_UP && key != os::VK_DOWN) return;
  const int threshold = scaleToScreen(10);
  // Widgets of different sizes line up by their middles, not their corners: the nearest
  // widget in the key's direction, where a step sideways counts twice a step ahead, so
  // Down keeps to the column and Left and Right to the row.
  const int fx = focusedSprite ? centreX2(*focusedSprite) : 0, fy = focusedSprite ? centreY2(*focusedSprite) : 0;
  const bool across = key == os::VK_LEFT || key == os::VK_RIGHT;
  const bool forward = key == os::VK_RIGHT || key == os::VK_DOWN;
  Sprite* best = nullptr;
  long bestScore = 0;
  for (PageObject* child : children_) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    auto* s = static_cast<Sprite*>(child);
    if (s->widgetKind == kWidgetNone || s == focusedSprite) continue;
    const int dx = centreX2(*s) - fx, dy = centreY2(*s) - fy;
    const int ahead = forward ? (across ? dx : dy) : -(across ? dx : dy);
    const int aside = std::abs(across ? dy : dx);
    // Left and Right stay in the row; Up and Down leave it.
    if (across ? (aside > 2 * threshold || ahead <= 0) : ahead <= 2 * threshold) continue;
    const long score = long(ahead) + 2L * aside;
    if (!best || score <= bestScore) {  // a later candidate wins a tie
      best = s;
      bestScore = score;
    }
  }
  if (best) {
    setFocus(best, true);
    return;
  }
  if (!across) return;
  // Past the end of a row the focus wraps to the nearest row before or after it, to the
  // widget there nearest to the one it leaves.
  const int rx = focusedSprite ? focusedSprite->x : 0, ry = focusedSprite ? focusedSprite->y : 0;
  for (PageObject* child : children_) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    auto* s = static_cast<Sprite*>(child);
    if (s->widgetKind == kWidgetNone || s == focusedSprite) continue;
    const int dy = std::abs(s->y - ry);
    if (dy <= threshold || (forward ? !(s->y > ry) : !(s->y < ry))) continue;
    const long score = long(dy) * 65536 + std::abs(s->x - rx);
    if (!best || score <= bestScore) {
      best = s;
      bestScore = score;
    }
  }
  if (best) setFocus(best, true);
}
