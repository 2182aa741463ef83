// Choice of the mixer's output format (see AudioQuality.h).
#include "sound/AudioQuality.h"

#include <cstring>

AudioQuality chooseAudioQuality(const char* rateText, int setting, bool headless) {
  if (rateText) {
    // Rate texts are compared exactly, so any other spelling falls through to the backend and
    // setting rules; 22050 keeps the desktop's 16-bit stereo.
    if (std::strcmp(rateText, "8000") == 0) return kHandheldQuality;
    if (std::strcmp(rateText, "22050") == 0) return AudioQuality{22050, 16, true};
    if (std::strcmp(rateText, "44100") == 0) return kDesktopQuality;
  }
  if (headless) return kHandheldQuality;
  // An unset (-1) or desktop setting gives the desktop format; only kAudioQualityHandheld picks
  // the handheld one.
  return setting == kAudioQualityHandheld ? kHandheldQuality : kDesktopQuality;
}
