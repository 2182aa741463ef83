// Wave loading of arbitrary bytes (PCM and IMA ADPCM), then mixing what loaded for a
// moment, so the decoded lengths are checked against the samples really there.
#include "FuzzSupport.h"
#include "sound/Mixer.h"
#include "sound/Sound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaveSample wave;
  if (wave.loadFromMemory(data, size) != kSoundLoaded) return 0;
  const size_t samples = size_t(wave.length) * (wave.stereo ? 2 : 1);
  if ((wave.eightBit ? wave.pcm8.size() : wave.pcm16.size()) < samples) __builtin_trap();
  Mixer mixer;
  if (mixer.initOffline(8000, 16, true, 1, 4) != kSoundOk) return 0;
  wave.setLoop((size & 1) != 0);
  wave.setPitch(int(size % 512));
  mixer.play(&wave, kPlayAnyVoice);
  static uint8_t out[8000 * 4];
  mixer.lock();
  mixer.render(out, sizeof out);
  mixer.unlock();
  mixer.stopAll();
  return 0;
}
