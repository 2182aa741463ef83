// The on-screen keyboard a page opens for an edit box: a 2D scene with a title line, an
// edit line, 40 character keys (a normal and a Caps layout) and the keys Caps, Clear,
// Del, Canc. and Ok. While open it takes the page window's stylus; closing writes the
// accepted text into the edit box and tells the listener it replaced. At most 20
// characters; a page may define the pad scene itself, otherwise the standard one is built.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Text.h"

class PageContent;
class Sprite;
class SpriteScene;
class Texture;

class InputPad {
 public:
  static constexpr int kMaxLimit = 20;
  static const char16_t* const kNormalLayout;
  static const char16_t* const kCapsLayout;

  // Picture names are files of pictureFolder; null (or an empty folder) for none.
  InputPad(PageContent& page, uint32_t keyTextColour, os::WStringView pictureFolder, const char16_t* backgroundPicture,
           const char16_t* keyPicture, const char16_t* functionKeyPicture);

  // Shows the pad for the edit box with its text, the title and the length limit.
  void open(Sprite* editBox, os::WStringView text, os::WStringView title, int limit, bool emptyAllowed);
  void close(bool accepted);
  // A stylus message of the window while the pad is open (down and up press its keys).
  void onStylus(uint32_t message);
  // The physical keyboard while the pad is open: a typed character (WM_CHAR) that one
  // of the pad's keys carries goes in as that key would put it (same limit), Backspace
  // deletes, Enter presses Ok and Esc Canc. True when the message was taken. The text
  // the pad opened with counts as selected: the first typed character replaces it,
  // while Backspace or a pad key first edits it.
  bool takeKey(uint32_t message, uint32_t key);

  // The page dropped its scenes: forget the pad scene (an open pad closes unaccepted
  // without telling anyone, since its edit box is gone too).
  void pageCleared();
  bool isOpen() const;
  bool caps() const { return caps_; }
  int limit() const { return limit_; }
  const os::WString& enteredText() const { return entered_; }
  SpriteScene* scene() const { return scene_; }

 private:
  SpriteScene* findOrBuildScene();
  void buildStandardScene();
  void labelKeys();
  void showText();
  void append(os::WStringView text);
  void pressFunctionKey(const char16_t* name, bool down);
  Sprite* addSprite(os::WStringView name, int x, int y, int w, int h);

  struct Home {
    Sprite* sprite;
    int x, y;
  };

  PageContent& page_;
  uint32_t keyTextColour_;
  os::WString pictureFolder_;
  os::WString backgroundName_, keyName_, functionKeyName_;
  bool hasBackground_ = false, hasKey_ = false, hasFunctionKey_ = false;
  Texture* background_ = nullptr;
  Texture* key_ = nullptr;
  Texture* functionKey_ = nullptr;
  SpriteScene* scene_ = nullptr;
  Sprite* editSprite_ = nullptr;
  os::WString entered_;
  int limit_ = kMaxLimit;
  bool emptyAllowed_ = true;
  bool caps_ = false;
  bool openedText_ = false;  // the text is still the one the pad opened with, untouched
  int firstKeyIndex_ = -1;
  Sprite* target_ = nullptr;
  std::vector<Home> homes_;
};
