// The factory's sound lines: "Sound" and "WaveSound" fetch the file named by src from the
// page's sound cache and name it on the page; a line without src creates nothing.
#include "data/Data.h"
#include "gui/PageCaches.h"
#include "gui/PageContent.h"
#include "gui/PageFactory.h"
#include "sound/SoundSystem.h"

namespace {

using SoundCacheSlot = CacheSlotOf<SoundCache>;

SoundCache& soundCacheOf(PageContent& page) {
  std::unique_ptr<CacheSlot>& slot = page.soundCacheSlot();
  if (!slot) slot.reset(new SoundCacheSlot(&theMixer(), showMissingSoundBox));
  return static_cast<SoundCacheSlot*>(slot.get())->cache;
}

}  // namespace

void createSound(PageContent& page, const os::WString& key, const ValueList& items) {
  const char16_t* src = items.lookup(u"src");
  if (!src || !*src) return;
  if (Sound* sound = createSoundObject(soundCacheOf(page), page.pageFolder(), src)) page.addSound(key, sound);
}
