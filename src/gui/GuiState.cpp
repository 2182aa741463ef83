// The process-wide GUI state and the direction-pad pictures.
#include "gui/GuiState.h"

#include <iterator>

#include "data/Data.h"
#include "gui/Texture.h"
#include "platform/Types.h"

GuiState& guiState() {
  // Allocated on the first call and held through a static pointer that nothing here frees. The
  // label set is 0 on a device that reports a keypad and 1 otherwise.
  static GuiState* state = [] {
    auto* s = new GuiState;
    s->labelSet = deviceFacts().hasKeypad ? 0 : 1;
    return s;
  }();
  return *state;
}

void loadDirectionPadImages(os::WStringView guiFolder) {
  static const char16_t* const kNames[5] = {u"btnLeft.gif", u"btnUp.gif", u"btnRight.gif", u"btnDown.gif",
                                            u"btnEnter.gif"};
  GuiState& state = guiState();
  os::WString folder(guiFolder);
  // A backslash is added only when the folder does not already end in a separator; an empty folder
  // leaves the bare file names.
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  for (size_t i = 0; i < std::size(kNames); ++i) {
    // Each slot is emptied before its load, so a failed load leaves it empty rather than still
    // holding the old picture.
    state.directionPad[i].reset();
    auto texture = std::make_unique<Texture>();
    if (!texture->load(folder + kNames[i], TextureSizing::AsLoaded)) continue;
    int w = scaleToScreen(texture->width()), h = scaleToScreen(texture->height());
    // The texture is resized only when scaling changes a dimension.
    if (w != texture->width() || h != texture->height()) texture->resize(w, h, false);
    state.directionPad[i] = std::move(texture);
  }
}

void releaseDirectionPadImages() {
  for (auto& slot : guiState().directionPad) slot.reset();
}

int directionPadSlot(uint32_t key) {
  switch (key) {
    case os::VK_LEFT: return 0;
    case os::VK_UP: return 1;
    case os::VK_RIGHT: return 2;
    case os::VK_DOWN: return 3;
    case os::VK_RETURN: return 4;
    default: return -1;
  }
}

uint16_t parseKeyName(const char16_t* text) {
  // Names match exactly and case-sensitively; any other text gives the code of its first
  // character, so "left" gives 'l'.
  if (!text || !*text) return 0;
  os::WStringView t(text);
  if (t == u"LEFT") return os::VK_LEFT;
  if (t == u"RIGHT") return os::VK_RIGHT;
  if (t == u"UP") return os::VK_UP;
  if (t == u"DOWN") return os::VK_DOWN;
  if (t == u"ENTER") return os::VK_RETURN;
  return uint16_t(t[0]);
}
