// MOD modules from arbitrary bytes: load, replay a second, jump to another row, replay
// another second. Both the layout checks and the replay's effects and tables run.
#include "FuzzSupport.h"
#include "sound/Mixer.h"
#include "sound/Sound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

namespace {

void renderOneSecond(Mixer& mixer) {
  static uint8_t out[8000 * 4];  // 8000 Hz, 16-bit stereo
  mixer.lock();
  mixer.render(out, sizeof out);
  mixer.unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModuleMusic music;
  if (music.loadFromMemory(data, size) != kSoundLoaded) return 0;
  Mixer mixer;
  if (mixer.initOffline(8000, 16, true, 1, 4) != kSoundOk) return 0;
  music.setPanning(int(size & 0xFF));
  const int id = (size & 1) ? mixer.playLooped(&music, kPlayAnyVoice) : mixer.play(&music, kPlayAnyVoice);
  if (Voice* voice = id >= 0 ? mixer.voice(id) : nullptr) {
    renderOneSecond(mixer);
    const int32_t length = voice->getLength();
    // A jump anywhere, also past the end and before the start.
    voice->setPosition(int32_t(size % 97) - 3 + (length > 0 ? int32_t(size % uint32_t(length + 1)) : 0));
    renderOneSecond(mixer);
  }
  mixer.stopAll();
  return 0;
}
