// The input pad: building the standard pad scene, opening and closing it, and the
// stylus handling of its keys.
#include "gui/InputPad.h"

#include "data/Data.h"
#include "gui/PageCaches.h"
#include "gui/PageContent.h"
#include "gui/Scene.h"
#include "gui/Sprite.h"
#include "gui/Texture.h"
#include "platform/Types.h"

namespace {

// The pad's scene and sprites are found by these exact names (in findOrBuildScene, open and
// onStylus), so a page that supplies its own pad scene must use them.
const char16_t kPadScene[] = u"sceneInputPad_INPUTPAD";
const char16_t kFrame[] = u"sptFrame_MSGBOX";
const char16_t kMessage[] = u"sptMessage_MSGBOX";
const char16_t kEditbox[] = u"btnEditbox_MSGBOX";
const char16_t kCaps[] = u"btnCaps_MSGBOX";
const char16_t kClear[] = u"btnClear_MSGBOX";
const char16_t kDel[] = u"btnDel_MSGBOX";
const char16_t kCancel[] = u"btnCancel_MSGBOX";
const char16_t kOk[] = u"btnOk_MSGBOX";

// The complement within 24-bit RGB; any byte above the colour is dropped.
uint32_t inverse(uint32_t colour) { return 0xFFFFFF - (colour & 0xFFFFFF); }
uint32_t rgbColour(int r, int g, int b) { return uint32_t((r << 16) | (g << 8) | b); }

// The character keys: four rows of ten, labelled from the layouts row by row.
constexpr int kKeyRows = 4;
constexpr int kKeyColumns = 10;

// The number is row * 256 + column: row 2, column 5 is "key_517_MSGBOX".
os::WString keyName(int row, int column) { return os::format(u"key_%d_MSGBOX", row * 256 + column); }

}  // namespace

// Forty characters each, read at row * 10 + column; the two layouts pair up key for key, so Caps
// relabels the same sprites.
const char16_t* const InputPad::kNormalLayout = u"1234567890qwertyuiopasdfghjkl/zxcvbnm-=.";
const char16_t* const InputPad::kCapsLayout = u"!@#$%^`*()QWERTYUIOPASDFGHJKL\\ZXCVBNM_+:";

InputPad::InputPad(PageContent& page, uint32_t keyTextColour, os::WStringView pictureFolder,
                   const char16_t* backgroundPicture, const char16_t* keyPicture, const char16_t* functionKeyPicture)
    : page_(page), keyTextColour_(keyTextColour & 0xFFFFFF), pictureFolder_(pictureFolder) {
  // A picture counts only when both a folder and its name are given.
  bool folder = !pictureFolder_.empty();
  hasBackground_ = folder && backgroundPicture;
  hasKey_ = folder && keyPicture;
  hasFunctionKey_ = folder && functionKeyPicture;
  if (hasBackground_) backgroundName_ = backgroundPicture;
  if (hasKey_) keyName_ = keyPicture;
  if (hasFunctionKey_) functionKeyName_ = functionKeyPicture;
}

void InputPad::pageCleared() {
  // When the pad holds the stylus it is handed back first. All cached sprite pointers and homes
  // are then dropped, so the next open finds or builds the scene afresh.
  if (isOpen()) page_.host().returnStylusFromPad(nullptr, false, 0, 0);
  target_ = nullptr;
  scene_ = nullptr;
  editSprite_ = nullptr;
  homes_.clear();
  entered_.clear();
}

// Open means the host holds the stylus for the pad, not that the scene is visible.
bool InputPad::isOpen() const { return page_.host().padHasStylus(); }

Sprite* InputPad::addSprite(os::WStringView name, int x, int y, int w, int h) {
  // Positions and sizes are given in a 230 by 160 design space and scaled to the screen here.
  auto* sprite = new Sprite(scaleToScreen(x), scaleToScreen(y), scaleToScreen(w), scaleToScreen(h));
  scene_->addChild(name, sprite);
  return sprite;
}

void InputPad::buildStandardScene() {
  // Pictures that cannot be loaded are left out, as if none had been named.
  background_ = key_ = functionKey_ = nullptr;
  auto picture = [&](bool has, const os::WString& name) -> Texture* {
    if (!has) return nullptr;
    Texture* t = page_.imageCache().get(pictureFolder_, name.c_str(), TextureSizing::AsLoaded);
    return t && t->valid() ? t : nullptr;
  };
  background_ = picture(hasBackground_, backgroundName_);
  key_ = picture(hasKey_, keyName_);
  functionKey_ = picture(hasFunctionKey_, functionKeyName_);

  int pageWidth = page_.host().pageWidth(), pageHeight = page_.host().pageHeight();
  auto* scene = new SpriteScene;
  scene->width = scaleToScreen(230);
  scene->height = scaleToScreen(160);
  scene->x = (pageWidth - scene->width) / 2;
  scene->y = (pageHeight - scene->height) / 2;
  scene->backgroundColour = 0;
  scene->backgroundTexture = background_;
  scene->labelColour = 0xFFFF00;
  scene->labelSize = scaleToScreen(14);
  // The label offsets are stored offset by 10000, so +10 and -10 both fit the unsigned field.
  scene->labelOffsetX = uint16_t(10000 + scaleToScreen(10));
  scene->labelOffsetY = uint16_t(10000 - scaleToScreen(10));
  scene->navigationMode = 1;
  scene->visible = false;
  page_.addScene(kPadScene, scene);
  scene_ = scene;

  uint32_t text = keyTextColour_;
  uint32_t textInverse = inverse(text);
  int r = int((text >> 16) & 0xFF), g = int((text >> 8) & 0xFF), b = int(text & 0xFF);
  // The mean of the channels, since (sum * 2730) >> 13 is about sum / 3: white gives 765 * 2730 >>
  // 13 = 254, not dark. Dark text inverts the default fills so the keys keep their contrast.
  bool dark = (((r + g + b) * 2730) >> 13) < 128;
  auto shade = [&](uint32_t c) { return dark ? inverse(c) : c; };
  // Without a background picture, a plain fill and a frame sprite stand in for it.
  if (!background_) {
    scene->backgroundColour = int32_t(shade(rgbColour(60, 60, 60)));
    Sprite* frame = addSprite(kFrame, 0, 0, 230, 160);
    frame->frameColour = int32_t(shade(0xFFFFFF));
  }

  // One point larger when the layout scale is below 1.0 (65536 in 16.16).
  int t = scaleToScreen(16) + (displayLayout().scale < 65536 ? 1 : 0);
  Sprite* message = addSprite(kMessage, 6, 5, 220, 16);
  message->textSize = t;
  message->textAlignment = 1;
  message->textColour = message->brightTextColour = text;

  Sprite* edit = addSprite(kEditbox, 21, 25, 190, 16);
  edit->colour = int32_t(text);
  edit->frameColour = int32_t(textInverse);
  edit->textColour = edit->brightTextColour = textInverse;
  edit->textSize = t;
  edit->formatted = false;

  struct FunctionKey {
    const char16_t* name;
    const char16_t* label;
    int x;
    int kind;
  };
  const FunctionKey functionKeys[] = {{kCaps, u"Caps", 10, kWidgetCheckbox},
                                      {kClear, u"Clear", 51, kWidgetButton},
                                      {kDel, u"Del", 92, kWidgetButton},
                                      {kOk, u"Ok", 140, kWidgetButton},
                                      {kCancel, u"Canc.", 181, kWidgetButton}};
  for (const FunctionKey& k : functionKeys) {
    Sprite* key = addSprite(k.name, k.x, 130, 40, 20);
    key->widgetKind = k.kind;
    if (functionKey_) {
      key->setTextures(functionKey_, functionKey_);
      // The size is set again after setTextures, to the scaled layout size.
      key->width = scaleToScreen(40);
      key->height = scaleToScreen(20);
    } else {
      key->colour = int32_t(shade(rgbColour(90, 80, 60)));
      key->brightColour = int32_t(shade(rgbColour(50, 40, 20)));
      key->frameColour = 0;
    }
    key->textSize = t;
    key->textAlignment = 1;
    key->textColour = key->brightTextColour = textInverse;
    key->textOffsetY = scaleToScreen(1);
    key->setText(k.label);
  }

  // The character keys are added after every other sprite, so their first index is the child count
  // at this point.
  firstKeyIndex_ = int(scene->children().size());
  // Keys are 18 units wide with a key picture and 16 without; the 21-unit pitch leaves a gap
  // either way.
  int size = key_ ? 18 : 16;
  for (int row = 0; row < kKeyRows; ++row) {
    for (int column = 0; column < kKeyColumns; ++column) {
      Sprite* key = addSprite(keyName(row, column), 11 + 21 * column, 45 + 21 * row, size, size);
      key->widgetKind = kWidgetButton;
      if (key_) {
        key->setTextures(key_, key_);
        key->width = key->height = scaleToScreen(size);
      } else {
        key->colour = int32_t(shade(rgbColour(100, 100, 100)));
        key->brightColour = int32_t(shade(rgbColour(60, 60, 60)));
        key->frameColour = 0;
      }
      key->formatted = false;
      key->textSize = t;
      key->textColour = key->brightTextColour = text;
      key->textOffsetY = scaleToScreen(-1);
    }
  }
}

SpriteScene* InputPad::findOrBuildScene() {
  Scene* found = page_.findScene(kPadScene);
  // A scene with this name but of another kind is not used, and a standard one is built instead.
  SpriteScene* scene = found && found->kind == kSceneKindSprite ? static_cast<SpriteScene*>(found) : nullptr;
  if (!scene) {
    buildStandardScene();
    scene = scene_;
  }
  // Homes are rebuilt when the scene changed or none are recorded; firstKeyIndex_ then comes from
  // the first child whose name contains "key_".
  if (scene != scene_ || homes_.empty()) {
    scene_ = scene;
    homes_.clear();
    firstKeyIndex_ = -1;
    for (PageObject* child : scene->children()) {
      if (child->type != kPageObjectSprite) continue;
      auto* sprite = static_cast<Sprite*>(child);
      // This is a substring match, so any sprite with "key_" anywhere in its name counts as a
      // character key.
      bool isKey = child->name.find(u"key_") != os::WString::npos;
      bool isFunction = child->name == kCaps || child->name == kClear || child->name == kDel ||
                        child->name == kCancel || child->name == kOk;
      if (isKey && firstKeyIndex_ < 0) firstKeyIndex_ = scene->childIndex(child);
      // Each home records a key's rest position, which onStylus uses for the pressed look.
      if (isKey || isFunction) homes_.push_back(Home{sprite, sprite->x, sprite->y});
    }
  }
  PageObject* edit = scene->findChild(kEditbox);
  editSprite_ = edit && edit->type == kPageObjectSprite ? static_cast<Sprite*>(edit) : nullptr;
  // The labels are set again on every open, so they match the current Caps state.
  labelKeys();
  return scene;
}

void InputPad::labelKeys() {
  if (!scene_) return;
  const char16_t* layout = caps_ ? kCapsLayout : kNormalLayout;
  for (int row = 0; row < kKeyRows; ++row) {
    for (int column = 0; column < kKeyColumns; ++column) {
      PageObject* object = scene_->findChild(keyName(row, column));
      if (!object || object->type != kPageObjectSprite) continue;
      auto* key = static_cast<Sprite*>(object);
      key->setText(os::WStringView(layout + row * kKeyColumns + column, 1));
      key->textOffsetX = scaleToScreen(caps_ ? 2 : 3);
    }
  }
}

void InputPad::showText() {
  if (editSprite_) editSprite_->setText(entered_, false);
}

void InputPad::open(Sprite* editBox, os::WStringView text, os::WStringView title, int limit, bool emptyAllowed) {
  // The limit is clamped to 0..kMaxLimit, and the starting text is cut to it.
  limit_ = limit < kMaxLimit ? limit : kMaxLimit;
  if (limit_ < 0) limit_ = 0;
  emptyAllowed_ = emptyAllowed;
  target_ = editBox;
  SpriteScene* scene = findOrBuildScene();
  entered_.assign(text.substr(0, size_t(limit_)));
  showText();
  // Marks the text as the one given: the first character typed on the keyboard replaces it instead
  // of appending (see takeKey).
  openedText_ = true;
  PageObject* message = scene->findChild(kMessage);
  if (message && message->type == kPageObjectSprite) static_cast<Sprite*>(message)->setText(title);
  PageObject* ok = scene->findChild(kOk);
  // Focus starts on Ok, so ENTER accepts at once.
  scene->setFocus(ok && ok->type == kPageObjectSprite ? static_cast<Sprite*>(ok) : nullptr, false);
  page_.host().giveStylusToPad();
  scene->visible = true;
  page_.host().redrawPage();
}

void InputPad::close(bool accepted) {
  // An empty result counts as a cancel unless empty input is allowed, so the target keeps its
  // text.
  if (accepted && entered_.empty() && !emptyAllowed_) accepted = false;
  if (accepted && target_) target_->setText(entered_);
  entered_.clear();
  int sx = scene_ ? scene_->x : 0, sy = scene_ ? scene_->y : 0;
  // The stylus goes back at the target's centre, with the scene's offset added; with no target
  // both coordinates are 0.
  int x = target_ ? target_->x + target_->width / 2 + sx : 0, y = target_ ? target_->y + target_->height / 2 + sy : 0;
  page_.host().returnStylusFromPad(target_, accepted, x, y);
  target_ = nullptr;
  if (scene_) scene_->visible = false;
  page_.host().redrawPage();
}

void InputPad::onStylus(uint32_t message) {
  if (message != os::WM_LBUTTONDOWN && message != os::WM_LBUTTONUP) return;
  // The page's focused widget is the key acted on; nothing happens when there is none.
  Sprite* key = page_.focusedWidget();
  if (!key) return;
  const Home* home = nullptr;
  for (const Home& h : homes_)
    if (h.sprite == key) home = &h;
  if (message == os::WM_LBUTTONDOWN) {
    if (home) {
      // A press moves the key one pixel down and right, and the release puts it back before
      // acting.
      key->x = home->x + 1;  // the pressed look
      key->y = home->y + 1;
    }
    return;
  }
  if (home) {
    key->x = home->x;
    key->y = home->y;
  }
  const os::WString& name = key->name;
  // Touching any pad key ends the replace-on-type state, so later typing appends.
  if (home) openedText_ = false;
  if (name == kCaps) {
    // caps_ is on exactly when the checkbox status is 1.
    caps_ = key->status == 1;
    key->setText(caps_ ? u"CAPS" : u"Caps");
    labelKeys();
  } else if (name == kClear) {
    entered_.clear();
    showText();
  } else if (name == kDel) {
    if (!entered_.empty()) entered_.pop_back();
    showText();
  } else if (name == kCancel) {
    close(false);
  } else if (name == kOk) {
    close(true);
  } else if (name.find(u"key_") != os::WString::npos) {
    // The key's label is appended, so what is typed is what the key shows.
    append(key->text());
    page_.host().redrawPage();
  }
}

void InputPad::append(os::WStringView text) {
  // Input is ignored when the text is full or the piece is empty, and a longer piece is cut at the
  // limit: with limit 5, "abcd" plus "xy" gives "abcdx".
  if (int(entered_.size()) >= limit_ || text.empty()) return;
  entered_ += text;
  if (int(entered_.size()) > limit_) entered_.resize(size_t(limit_));
  showText();
}

void InputPad::pressFunctionKey(const char16_t* name, bool down) {
  PageObject* object = scene_ ? scene_->findChild(name) : nullptr;
  // Missing or hidden keys are not pressed, so a scene without a visible Cancel ignores ESCAPE.
  if (!object || object->type != kPageObjectSprite || !object->visible) return;
  page_.pressSprite(scene_, static_cast<Sprite*>(object), down);
}

bool InputPad::takeKey(uint32_t message, uint32_t key) {
  // Keys pass through untouched while the pad is closed.
  if (!isOpen()) return false;
  if (message == os::WM_CHAR) {
    // Only what the pad itself could type, in either layout.
    const char16_t c = char16_t(key);
    bool onPad = false;
    // A scan of both 40-character layouts; a character the pad lacks goes on to the page.
    for (const char16_t* layout : {kNormalLayout, kCapsLayout})
      for (const char16_t* p = layout; *p; ++p) onPad = onPad || *p == c;
    if (!onPad) return false;
    // The first typed character replaces the given text.
    if (openedText_) entered_.clear();
    openedText_ = false;
    append(os::WStringView(&c, 1));
    page_.host().redrawPage();
    return true;
  }
  if (message != os::WM_KEYDOWN && message != os::WM_KEYUP) return false;
  const bool down = message == os::WM_KEYDOWN;
  switch (key) {
    case os::VK_BACK:
      // Straight away rather than through Del's button, so it keeps its place among
      // the typed characters however fast they come; held, it repeats.
      if (down) openedText_ = false;
      if (down && !entered_.empty()) {
        entered_.pop_back();
        showText();
        page_.host().redrawPage();
      }
      return true;
    case os::VK_RETURN:
      // ENTER and ESCAPE are passed, with their down or up state, to the pad's own Ok and Cancel
      // keys.
      pressFunctionKey(kOk, down);
      return true;
    case os::VK_ESCAPE:
      pressFunctionKey(kCancel, down);
      return true;
    default:
      // Other keys are left for the page.
      return false;
  }
}
