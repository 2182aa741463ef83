// The plain menu page and the small things every page kind shares: its music and the
// clamping of a choice read back from its template.
#include "menus/pages/MenuPage.h"

#include <algorithm>

#include "menus/MenuCanvas.h"
#include "sound/SoundSystem.h"

void MenuPage::onLoaded(MenuCanvas& canvas) const { canvas.resume(); }

void MenuPage::playMusic(MenuCanvas& canvas, const char16_t* soundName) {
  if (Sound* sound = canvas.findSound(soundName)) theMixer().playLooped(sound, kPlayAnyVoice);
}

void MenuPage::stopMusic() { theMixer().stopAll(); }

int MenuPage::clampIndex(int index, int count) { return std::max(0, std::min(index, count - 1)); }

const MenuPage& plainMenuPage() {
  static const MenuPage page;
  return page;
}
