// The output format the mixer opens: the handheld's 8 kHz 8-bit mono, or the desktop's
// 44.1 kHz 16-bit stereo (22.05 kHz on request). Chosen once at start-up from the
// KESTRUNE_AUDIO_RATE text, the options page's setting and the backend; the mixer's
// arithmetic is the same for both, only its rate and format parameters differ.
#pragma once

struct AudioQuality {
  int rate;     // Hz
  int bits;     // 8 (unsigned) or 16 (signed)
  bool stereo;  // music channels panned by the module's separation
};

constexpr AudioQuality kHandheldQuality{8000, 8, false};
constexpr AudioQuality kDesktopQuality{44100, 16, true};

// Values of the settings template's "soundQuality" group ("selected").
enum AudioQualitySetting { kAudioQualityUnset = -1, kAudioQualityDesktop = 0, kAudioQualityHandheld = 1 };

// rateText: the KESTRUNE_AUDIO_RATE value or null; "8000" gives the handheld format,
// "22050" and "44100" the desktop format at that rate, anything else is ignored.
// Without a valid rate text: the headless backend (no loudspeaker; tests and captures)
// keeps the handheld format, a real audio backend follows the setting and takes the
// desktop format unless the setting asks for the handheld one.
AudioQuality chooseAudioQuality(const char* rateText, int setting, bool headless);
