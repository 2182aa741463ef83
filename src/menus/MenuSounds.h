// The sounds every menu page shares: the menu song, which plays on from page to page
// (and across relaunches, from where the last run left it), and the click of a pressed
// button. They are the menu canvas's, not a page's: a page's sounds stop when it goes,
// these go on while the next page comes.
#pragma once

#include "platform/Text.h"
#include "sound/SoundSystem.h"

class MenuSounds {
 public:
  MenuSounds();
  ~MenuSounds();  // stops both
  MenuSounds(const MenuSounds&) = delete;
  MenuSounds& operator=(const MenuSounds&) = delete;

  // Starts the song unless it plays; its first start in a run goes on where the last
  // run left it. Nothing while sound is switched off.
  void playSong(os::WStringView folder);
  void click(os::WStringView folder);

 private:
  SoundCache cache_;
  bool resumed_ = false;  // the handed-over place has been used
};
