// The choice of the output format (handheld or desktop quality, from the rate variable,
// the options setting and the backend) and the name of a process's capture file.
#include <gtest/gtest.h>

#include <string>

#include "platform/Audio.h"
#include "sound/AudioQuality.h"

TEST(AudioQuality, RateVariableThenBackendThenSetting) {
  struct Case {
    const char* rate;
    int setting;
    bool headless;
    int wantRate, wantBits;
    bool wantStereo;
  };
  const Case cases[] = {
      {nullptr, kAudioQualityUnset, false, 44100, 16, true},     // a desktop with no setting yet
      {nullptr, kAudioQualityDesktop, false, 44100, 16, true},
      {nullptr, kAudioQualityHandheld, false, 8000, 8, false},  // the options page's choice
      {nullptr, kAudioQualityDesktop, true, 8000, 8, false},    // headless keeps the handheld sound
      {"44100", kAudioQualityUnset, true, 44100, 16, true},     // ...unless asked for more
      {"22050", kAudioQualityHandheld, true, 22050, 16, true},
      {"8000", kAudioQualityDesktop, false, 8000, 8, false},
      {"11025", kAudioQualityHandheld, false, 8000, 8, false},  // an unknown rate is ignored
      {"", kAudioQualityUnset, false, 44100, 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rate ? c.rate : "(none)") + " setting " + std::to_string(c.setting) +
                 (c.headless ? " headless" : " sdl"));
    const AudioQuality q = chooseAudioQuality(c.rate, c.setting, c.headless);
    EXPECT_EQ(q.rate, c.wantRate);
    EXPECT_EQ(q.bits, c.wantBits);
    EXPECT_EQ(q.stereo, c.wantStereo);
  }
}

TEST(AudioCapture, EachProcessWritesItsOwnFile) {
  struct Case {
    const char* requested;
    const char* want;
  };
  const Case cases[] = {
      {"run.wav", "run-4711.wav"},
      {"/tmp/play.through/run.wav", "/tmp/play.through/run-4711.wav"},
      {"/tmp/play.through/run", "/tmp/play.through/run-4711"},  // a dot in a folder is no extension
      {"/tmp/.wav", "/tmp/.wav-4711"},
      {"/tmp/cap-%p.wav", "/tmp/cap-4711.wav"},
      {"/tmp/%p/%p.wav", "/tmp/4711/4711.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::captureFilePath(c.requested, 4711), c.want) << c.requested;
  EXPECT_NE(os::captureFilePath("run.wav", 1), os::captureFilePath("run.wav", 2));
}
