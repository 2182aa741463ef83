// Hit testing, the stylus phases of every widget kind, check box groups, hot keys with
// their repeat filter and label sets, and focus navigation by keys: the widget input of
// a PageContent.
#include "gui/PageContent.h"

#include "data/Data.h"
#include "gui/GuiState.h"
#include "gui/InputPad.h"
#include "gui/Scene.h"
#include "gui/Sprite.h"
#include "platform/NativeWindows.h"
#include "platform/System.h"

namespace {

// Writes the sprite's status as decimal text into the page template, under the sprite's name and
// the sub-key "status", so the template sees each change.
void writeStatus(PageContent& page, Sprite* sprite) {
  page.pageTemplate().setSubValue(sprite->name, u"status", os::format(u"%d", sprite->status));
}

bool isArrowOrEnter(uint32_t key) {
  return key == os::VK_LEFT || key == os::VK_RIGHT || key == os::VK_UP || key == os::VK_DOWN ||
         key == os::VK_RETURN;
}

}  // namespace

Sprite* PageContent::hitTest(int x, int y) {
  focusedWidget_ = nullptr;
  hitScene_ = nullptr;
  // Scenes are tried from last to first, so the top-most comes first. With no visible sprite
  // scene, both results stay null. The point is made scene-local by subtracting the scene's
  // origin.
  for (size_t i = scenes_.size(); i-- > 0;) {
    Scene* scene = scenes_[i];
    if (!scene->visible || scene->kind != kSceneKindSprite) continue;
    // Only the top-most 2D scene takes the stylus, hit or not.
    auto* sprites = static_cast<SpriteScene*>(scene);
    focusedWidget_ = sprites->spriteAt(x - scene->x, y - scene->y);
    hitScene_ = sprites;
    break;
  }
  return focusedWidget_;
}

// Turns a hot key into a stylus event by sending the button message to the page window at the
// sprite's centre in page pixels, so it takes the same path as a tap. Example: a scene at (10, 20)
// with a sprite at (5, 5) of 30 x 10 gives the point (30, 30).
void PageContent::pressSprite(SpriteScene* scene, Sprite* sprite, bool down) {
  if (!sprite) return;
  focusedWidget_ = sprite;
  int sx = scene ? scene->x : 0, sy = scene ? scene->y : 0;
  int px = sx + sprite->x + sprite->width / 2, py = sy + sprite->y + sprite->height / 2;
  os::postMessage(host_.pageWindow(), down ? os::WM_LBUTTONDOWN : os::WM_LBUTTONUP,
                  down ? os::WPARAM(os::MK_LBUTTON) : 0, os::makeLParam(px, py));
}

bool PageContent::dispatchKey(uint32_t message, uint32_t key) {
  GuiState& state = guiState();
  // Auto-repeated key downs carry nothing new.
  bool repeat = message == os::WM_KEYDOWN && key == state.lastKey;
  // The key is forgotten on key up. A held key's repeats are dropped, but pressing it again after
  // a release counts.
  state.lastKey = message == os::WM_KEYUP ? 0 : key;
  state.lastKeyMessage = message;
  if (repeat) return false;

  SpriteScene* scene = topScene();
  if (!scene) return false;
  // A scene with a navigation mode takes only arrows and Enter, for focus moves. It has no hot
  // keys or label sets, and the result is false even when focus moved.
  if (scene->navigationMode != 0) {
    if (isArrowOrEnter(key)) scene->navigate(key, message);
    return false;
  }
  if (message == os::WM_KEYUP && !isArrowOrEnter(key) && key >= '0' && key <= 'z') {
    // Upper-case letters choose label set 1 and other keys in the range choose set 0. Only a
    // change swallows the key and redraws; an unchanged set falls through to the hot keys.
    int wanted = (key >= 'A' && key <= 'Z') ? 1 : 0;
    if (wanted != state.labelSet) {
      state.labelSet = wanted;
      if (scene->buffered) scene->rerender();
      host_.redrawPage();
      return false;
    }
  }
  for (PageObject* child : scene->children()) {
    if (!child->visible || child->type != kPageObjectSprite) continue;
    auto* sprite = static_cast<Sprite*>(child);
    if (sprite->widgetKind == kWidgetNone) continue;
    // Set 1 matches index2 and set 0 matches index. Zero means no hot key, and the first matching
    // widget in child order wins.
    uint32_t hotKey = state.labelSet ? sprite->index2 : sprite->index;
    if (hotKey == 0 || hotKey != key) continue;
    pressSprite(scene, sprite, message == os::WM_KEYDOWN);
    return true;
  }
  return false;
}

void PageContent::stylusPhase0(uint32_t message, int x, int y) {
  if (message == os::WM_LBUTTONDOWN) {
    Sprite* hit = hitTest(x, y);
    // In navigation mode 1 the scene's focus follows the tap, even to null when nothing was hit.
    if (hitScene_ && hitScene_->navigationMode == 1) hitScene_->setFocus(hit, false);
  } else if (message == os::WM_MOUSEMOVE) {
    // Feedback only; the platform has no cursor shapes to show, so the hit is not kept.
    Sprite* saved = focusedWidget_;
    // The hit test overwrites the focused widget, so it is put back afterwards.
    hitTest(x, y);
    focusedWidget_ = saved;
  }
}

// A grouped box is cleared along with every checkbox of its scene that has the same parameter,
// then toggled, so it always ends at 1, like a radio button. Its position among the members
// becomes "selected"; for example, the third member gives 2.
void PageContent::pressCheckbox(Sprite* box) {
  TemplateFile& page = *pageTemplate_;
  if (box->hasWidgetParameter && !box->widgetParameter.empty()) {
    const os::WString& group = box->widgetParameter;
    Scene* scene = findSceneOfObject(box->name);
    int position = 0, pressed = 0;
    if (scene) {
      for (PageObject* child : scene->children()) {
        if (child->type != kPageObjectSprite) continue;
        auto* member = static_cast<Sprite*>(child);
        if (member->widgetKind != kWidgetCheckbox || !member->hasWidgetParameter || member->widgetParameter != group)
          continue;
        if (member == box) pressed = position;
        member->status = 0;
        writeStatus(*this, member);
        ++position;
      }
    }
    if (page.getString(group)) {
      page.setSubValue(group, u"selected", os::format(u"%d", pressed));
    } else {
      os::messageBox(host_.pageWindow(),
                     os::format(u"The property \"%s=GUIType:checkboxGroup, selected:0\" need to be added into template.",
                                group.c_str()),
                     u"Error", os::MB_OK | os::MB_ICONERROR);
    }
  }
  box->status = box->status != 1 ? 1 : 0;
  writeStatus(*this, box);
  if (box->persistent) savePage();
}

void PageContent::stylusPhase1(uint32_t message) {
  Sprite* widget = focusedWidget_;
  // Acts on the widget kept by phase 0, for both the down and the up message.
  if (!widget || widget->inputLocked || widget->widgetKind == kWidgetNone) return;
  bool down = message == os::WM_LBUTTONDOWN;
  GuiState& state = guiState();
  switch (widget->widgetKind) {
    case kWidgetButton:
      widget->status = down ? 1 : 0;
      break;
    case kWidgetEditbox:
      if (!down && inputPad_) {
        const os::WString& parameter = widget->widgetParameter;
        // The sign of n is passed as a flag and its magnitude as a number. The title is the text
        // after the first comma, or empty when there is none.
        int n = parseInt(parameter);
        size_t comma = parameter.find(u',');
        os::WString title = comma == os::WString::npos ? os::WString() : parameter.substr(comma + 1);
        inputPad_->open(widget, widget->text(), title, n < 0 ? -n : n, n >= 0);
      }
      break;
    case kWidgetCheckbox:
      if (down) pressCheckbox(widget);
      break;
    case kWidgetHyperlink:
      if (down) {
        widget->status = 1;
      } else {
        widget->status = 0;
        // Copied before gotoPage, which may destroy the widget.
        os::WString target = widget->widgetParameter;
        host_.gotoPage(target);
        host_.redrawPage();
        return;  // the page (and the widget with it) may be gone
      }
      break;
    case kWidgetTiplink: {
      // The tip is shown only while the stylus is held. A missing tip object means no change and
      // no redraw.
      PageObject* tip = findObject(widget->widgetParameter);
      if (!tip) return;
      widget->status = down ? 1 : 0;
      tip->visible = down ? 1 : 0;
      state.tipShown = down;
      break;
    }
    default:
      return;
  }
  Scene* scene = findSceneOfObject(widget->name);
  if (scene && scene->buffered) scene->rerender();
  host_.redrawPage();
}
