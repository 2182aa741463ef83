// The menus' shared sounds, loaded from the menu folder on first use through a cache of
// their own (so the page changes that clear the pages' caches leave them playing). The
// song's start is logged with the place it starts at ("music", "start"/"resume",
// "order:row").
#include "menus/MenuSounds.h"

#include "platform/System.h"

namespace {
const char16_t kSong[] = u"titlemusic.mod";
const char16_t kClick[] = u"click.wav";
}  // namespace

// A missing file leaves the menus without that sound; the pages report their own.
MenuSounds::MenuSounds() : cache_(&theMixer(), nullptr) {}

MenuSounds::~MenuSounds() {
  songHandover().follow(nullptr);
  cache_.clear();
}

void MenuSounds::playSong(os::WStringView folder) {
  Mixer& mixer = theMixer();
  Sound* song = cache_.get(folder, kSong);
  if (!song || !song->hasData() || mixer.isPlaying(song)) return;
  mixer.playLooped(song, kPlayAnyVoice);
  Voice* voice = mixer.voiceOf(song);
  if (!voice) return;  // sound off, or no voice
  int32_t place = 0;
  if (!resumed_) {
    resumed_ = true;
    place = songHandover().takenPosition();
    if (place > 0) voice->setPosition(place);
  }
  songHandover().follow(song);
  os::logEvent("music", place > 0 ? u"resume" : u"start", os::format(u"%d:%d", int(place / 64), int(place % 64)));
}

void MenuSounds::click(os::WStringView folder) {
  if (Sound* click = cache_.get(folder, kClick)) theMixer().play(click, kPlayAnyVoice);
}
