// Device 0 of the wave-out interface: the audio output the active backend names in its
// entry points (the headless backend the headless device, the SDL backend SDL audio).
// An output that cannot open a device falls back silently to the headless device.
// Kept apart from Audio.cpp so code that names its backend does not need the selection.
#include "platform/Audio.h"
#include "platform/BackendDriver.h"
#include "platform/System.h"

namespace os {

uint32_t waveOutGetNumDevs() { return 1; }

int waveOutOpen(WaveOut** device, uint32_t deviceId, const WaveFormat& format, WaveOutProc proc,
                void* instance) {
  if (device) *device = nullptr;
  if (deviceId != 0) return MMSYSERR_BADDEVICEID;
  // A real game clock is the wall's; a virtual one paces the headless device itself.
  setHeadlessAudioClock(clockIsVirtual() ? getTickCount : nullptr);
  const AudioBackend& output = *detail::backend().audio;
  if (&output != &headlessAudioBackend()) {
    int result = waveOutOpenOn(output, device, format, proc, instance);
    if (result != MMSYSERR_BADDEVICEID) return result;
  }
  return waveOutOpenOn(headlessAudioBackend(), device, format, proc, instance);
}

}  // namespace os
