// The mixer's voice handling and render, driven offline (render called by the test)
// so every output sample can be checked exactly; plus the device-backed init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "SoundFixtures.h"
#include "sound/Mixer.h"
#include "sound/ModPlayer.h"
#include "sound/SampleVoice.h"
#include "sound/WaveOutDevice.h"

namespace {

// An 8-bit mono wave whose frame k has the value 128 + step * (k + 1): each frame is
// recognisable in the 16-bit output as 128 * step * (k + 1).
WaveSample makeRamp(int frames, int step = 10, uint32_t rate = 8000) {
  WaveSample w;
  fixtures::WavSpec spec;
  spec.rate = rate;
  // With step 10 and ten frames the last byte is 228; step * frames must stay below 128 or the
  // uint8_t cast wraps.
  for (int k = 0; k < frames; ++k) spec.data.push_back(uint8_t(128 + step * (k + 1)));
  auto file = fixtures::makeWav(spec);
  EXPECT_EQ(w.loadFromMemory(file.data(), file.size()), kSoundLoaded);
  return w;
}

// render takes a byte count, two per 16-bit value; in a stereo mixer each value is one channel,
// left then right.
std::vector<int16_t> render16(Mixer& m, size_t samples) {
  std::vector<int16_t> out(samples);
  m.render(reinterpret_cast<uint8_t*>(out.data()), uint32_t(samples * 2));
  return out;
}

struct OfflineMixer : ::testing::Test {
  Mixer mixer;
  // 8000 Hz, 16-bit, mono, one music voice and eight sample voices, so the sample voices get ids 1
  // to 8.
  void SetUp() override { ASSERT_EQ(mixer.initOffline(8000, 16, false, 1, 8), kSoundOk); }
};

}  // namespace

TEST(MixerInit, SecondInitIsRefusedAndShutdownAllowsAnother) {
  Mixer mixer;
  ASSERT_EQ(mixer.init(fixtures::openHeadless, 8000, 8, false, 1, 16), kSoundOk);
  // While open, both a second device-backed init and an offline init are refused.
  EXPECT_EQ(mixer.init(fixtures::openHeadless, 8000, 8, false, 1, 16), kSoundAlreadyOpen);
  EXPECT_EQ(mixer.initOffline(8000, 8, false, 1, 16), kSoundAlreadyOpen);
  // The game's format: six 30 ms buffers of 240 bytes.
  EXPECT_EQ(mixer.device()->bufferCount(), 6);
  // 8000 Hz 8-bit mono is 8000 bytes a second, so 30 ms is 240 bytes.
  EXPECT_EQ(mixer.device()->bufferSize(), 240u);
  EXPECT_STREQ(mixer.device()->backendName(), "headless");
  mixer.shutdown();
  EXPECT_EQ(mixer.init(fixtures::openHeadless, 22050, 16, true, 1, 16), kSoundOk);
  // 22050 Hz 16-bit stereo: 2646 bytes per 30 ms, rounded up to 2648.
  EXPECT_EQ(mixer.device()->bufferSize(), 2648u);
}

TEST(MixerInit, VoiceCountsAreClampedAndIdsMapMusicFirst) {
  Mixer mixer;
  // Zero music voices is raised to one and 200 sample voices capped at 128; id 0 is music, 1 to
  // 128 are sample voices, any other id has no voice.
  ASSERT_EQ(mixer.initOffline(8000, 8, false, 0, 200), kSoundOk);
  EXPECT_EQ(mixer.musicVoiceCount(), 1);
  EXPECT_EQ(mixer.sampleVoiceCount(), 128);
  EXPECT_NE(dynamic_cast<MusicVoice*>(mixer.voice(0)), nullptr);
  EXPECT_NE(dynamic_cast<SampleVoice*>(mixer.voice(1)), nullptr);
  EXPECT_NE(dynamic_cast<SampleVoice*>(mixer.voice(128)), nullptr);
  EXPECT_EQ(mixer.voice(129), nullptr);
  EXPECT_EQ(mixer.voice(-1), nullptr);
}

TEST(MixerInit, DeviceRefusesBadFormats) {
  struct Case { WaveOutFormat format; bool callback; int expected; };
  WaveOutFormat good;
  // A format must name exactly one sample size and one signedness, and three channels are refused;
  // each bad format here breaks one rule.
  WaveOutFormat bothSizes = good;  bothSizes.flags = kWaveFormat8Bit | kWaveFormat16Bit | kWaveFormatUnsigned;
  WaveOutFormat bothSigns = good;  bothSigns.flags = kWaveFormat8Bit | kWaveFormatUnsigned | kWaveFormatSigned;
  WaveOutFormat none = good;       none.flags = 0;
  WaveOutFormat three = good;      three.channels = 3;
  const Case cases[] = {{bothSizes, true, kSoundBadFormat}, {bothSigns, true, kSoundBadFormat},
                        {none, true, kSoundBadFormat},      {three, true, kSoundBadFormat},
                        {good, false, kSoundBadFormat},     {good, true, kSoundOk}};
  for (const Case& c : cases) {
    WaveOutDevice device(fixtures::openHeadless);
    auto fill = [](void*, uint8_t*, uint32_t) {};
    // The unary plus turns the capture-free lambda into a function pointer, so both sides of the
    // conditional share a type with nullptr.
    EXPECT_EQ(device.open(&c.format, 1440, c.callback ? +fill : nullptr, nullptr), c.expected);
    if (c.expected == kSoundOk) {
      EXPECT_EQ(device.open(&c.format, 1440, +fill, nullptr), kSoundAlreadyOpen);
      EXPECT_EQ(device.close(), kSoundOk);
    }
    // Whether the open failed or the device was closed just above, close then reports that it is
    // not open.
    EXPECT_EQ(device.close(), kSoundNotOpen);
  }
}

TEST_F(OfflineMixer, AllVoicesFreeRendersPureSilence) {
  Mixer eight;
  ASSERT_EQ(eight.initOffline(8000, 8, false, 1, 16), kSoundOk);
  // The buffer starts at 0x11 so any byte render leaves untouched would show; 8-bit silence is 128
  // and 16-bit silence is 0.
  std::vector<uint8_t> buffer(240, 0x11);
  eight.render(buffer.data(), 240);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 128), 240);
  auto out = render16(mixer, 120);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), 120);
}

TEST_F(OfflineMixer, LoopingVoiceWrapsExactlyAtItsEnd) {
  WaveSample ramp = makeRamp(10);
  ASSERT_GE(mixer.playLooped(&ramp, kPlayAnyVoice), 1);
  auto out = render16(mixer, 35);
  // Output sample i plays frame i % 10, e.g. sample 23 plays frame 3: 1280 * 4 = 5120.
  for (int i = 0; i < 35; ++i) EXPECT_EQ(out[size_t(i)], 1280 * (i % 10 + 1)) << "sample " << i;
  EXPECT_TRUE(mixer.isPlaying(&ramp));
}

// A loop range repeats frames 4..6 exactly (the race's engine bands), whatever comes
// after them; a new start plays the whole sound again.
TEST_F(OfflineMixer, LoopRangeRepeatsItsFramesExactly) {
  WaveSample ramp = makeRamp(10);
  const int id = mixer.playLooped(&ramp, kPlayAnyVoice);
  ASSERT_GE(id, 1);
  // The range end is exclusive: frames 4, 5 and 6, heard as 1280 * 5 to 1280 * 7, with the voice
  // placed at the range start first.
  mixer.voice(id)->setLoopRange(4, 7);
  mixer.voice(id)->setPosition(4);
  auto out = render16(mixer, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[size_t(i)], 1280 * (4 + i % 3 + 1)) << "sample " << i;
  mixer.stopAll();
  // stopAll frees the voice, so the next start gets the same id, and the earlier loop range does
  // not carry over.
  ASSERT_EQ(mixer.playLooped(&ramp, kPlayAnyVoice), id);
  out = render16(mixer, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[size_t(i)], 1280 * (i % 10 + 1)) << "restarted, sample " << i;
}

TEST_F(OfflineMixer, NonLoopingVoiceStopsAndIsFreeForTheNextPlay) {
  WaveSample ramp = makeRamp(10);
  const int id = mixer.play(&ramp, kPlayAnyVoice);
  ASSERT_EQ(id, 1);  // one music voice, then the first sample voice
  auto out = render16(mixer, 15);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(i)], 1280 * (i + 1));
  for (int i = 10; i < 15; ++i) EXPECT_EQ(out[size_t(i)], 0);
  EXPECT_FALSE(mixer.isPlaying(&ramp));
  EXPECT_TRUE(mixer.voice(id)->isFree());
  EXPECT_EQ(mixer.play(&ramp, kPlayAnyVoice), id);
}

TEST_F(OfflineMixer, InstanceLimitWaitsForTheVoiceToBeFree) {
  WaveSample ramp = makeRamp(10);
  ramp.instanceLimit = 1;
  ASSERT_GE(mixer.play(&ramp, kPlayAnyVoice), 1);
  EXPECT_EQ(mixer.play(&ramp, kPlayAnyVoice), kSoundRefused);
  render16(mixer, 5);
  EXPECT_EQ(mixer.play(&ramp, kPlayAnyVoice), kSoundRefused);
  render16(mixer, 5);  // the first voice ends
  EXPECT_GE(mixer.play(&ramp, kPlayAnyVoice), 1);
  // Without a limit the same sound may play on several voices at once.
  WaveSample other = makeRamp(10);
  // ramp holds one sample voice, so seven plays of other fill the remaining seven.
  for (int i = 0; i < 7; ++i) EXPECT_GE(mixer.play(&other, kPlayAnyVoice), 1);
  EXPECT_EQ(mixer.play(&other, kPlayAnyVoice), kSoundRefused);  // all 8 voices busy
}

TEST_F(OfflineMixer, NamedVoiceMustBeASampleVoiceThatIsFree) {
  WaveSample ramp = makeRamp(10);
  // A named id is used as given when it is a free sample voice, here voice 3.
  EXPECT_EQ(mixer.play(&ramp, 3), 3);
  EXPECT_EQ(mixer.play(&ramp, 3), kSoundRefused);
  EXPECT_EQ(mixer.play(&ramp, 0), kSoundRefused);  // the music voice
  EXPECT_EQ(mixer.play(&ramp, 9), kSoundRefused);  // past the sample voices
}

TEST_F(OfflineMixer, DisabledSoundStopsEverythingAndPlaysNothing) {
  WaveSample a = makeRamp(10), b = makeRamp(10);
  const int ia = mixer.playLooped(&a, kPlayAnyVoice);
  // A paused voice still holds its voice, and setEnabled(false) frees it as well as the running
  // one.
  const int ib = mixer.play(&b, kPlayAnyVoice | kPlayPaused);
  mixer.setEnabled(false);
  EXPECT_TRUE(mixer.voice(ia)->isFree());
  EXPECT_TRUE(mixer.voice(ib)->isFree());
  EXPECT_EQ(mixer.play(&a, kPlayAnyVoice), 0);
  EXPECT_EQ(mixer.playLooped(&b, kPlayAnyVoice), 0);
  auto out = render16(mixer, 20);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), 20);
  mixer.setEnabled(true);
  EXPECT_GE(mixer.play(&a, kPlayAnyVoice), 1);
}

TEST_F(OfflineMixer, PauseAllAndResumeAllContinueWhereVoicesWere) {
  WaveSample a = makeRamp(10);
  WaveSample b = makeRamp(40, 1);  // frame k contributes 128 * (k + 1)
  ASSERT_GE(mixer.playLooped(&a, kPlayAnyVoice), 1);
  // Three samples play frames 0 to 2 of a, so the next one is frame 3: 1280 * 4.
  render16(mixer, 3);
  const int ib = mixer.play(&b, kPlayAnyVoice | kPlayPaused);
  auto heldBack = render16(mixer, 1);
  EXPECT_EQ(heldBack[0], 1280 * 4);  // b started paused: silent
  mixer.pauseAll();
  auto paused = render16(mixer, 6);
  EXPECT_EQ(std::count(paused.begin(), paused.end(), 0), 6);
  // Voice 1 holds a; it stays at frame 4 through the six paused samples.
  EXPECT_EQ(mixer.voice(1)->getPosition(), 4);
  mixer.resumeAll();
  auto resumed = render16(mixer, 2);
  // a resumes at frame 4 (1280 * 5) and b starts at its frame 0 (128 * 1).
  EXPECT_EQ(resumed[0], 1280 * 5 + 128 * 1);
  EXPECT_EQ(resumed[1], 1280 * 6 + 128 * 2);
  // Pausing and resuming one sound acts on its voice only.
  mixer.pause(&b);
  EXPECT_TRUE(mixer.voice(ib)->isPaused());
  EXPECT_EQ(render16(mixer, 1)[0], 1280 * 7);
  mixer.resume(&b);
  EXPECT_EQ(render16(mixer, 1)[0], 1280 * 8 + 128 * 3);
  mixer.stop(&a);
  EXPECT_FALSE(mixer.isPlaying(&a));
  EXPECT_TRUE(mixer.isPlaying(&b));
}

TEST_F(OfflineMixer, SamplePositionUnitsFollowTheSourceFormat) {
  struct Case { uint16_t bits, channels; int32_t length; };
  // Length and position count source bytes: 100 frames is 100 for 8-bit mono and 400 for 16-bit
  // stereo, so length / 2 is frame 50 in every case.
  const Case cases[] = {{8, 1, 100}, {8, 2, 200}, {16, 1, 200}, {16, 2, 400}};
  for (const Case& c : cases) {
    fixtures::WavSpec spec;
    spec.bits = c.bits;
    spec.channels = c.channels;
    spec.data.assign(size_t(100) * c.channels * c.bits / 8, 0);
    // Frame 50 carries a mark so setPosition can be checked through the output.
    const size_t frameBytes = size_t(c.channels) * c.bits / 8;
    // The 8-bit mark is 228, 100 above the midpoint; the 16-bit mark sets the high byte of each
    // little-endian value to 0x10, i.e. 4096.
    if (c.bits == 8) for (size_t i = 0; i < frameBytes; ++i) spec.data[50 * frameBytes + i] = 228;
    else for (size_t i = 0; i < frameBytes; i += 2) spec.data[50 * frameBytes + i + 1] = 0x10;
    // Zero bytes become 128, the 8-bit silence level, so only frame 50 sounds; the mark is not
    // zero and stays.
    for (size_t i = 0; c.bits == 8 && i < spec.data.size(); ++i) if (spec.data[i] == 0) spec.data[i] = 128;
    auto file = fixtures::makeWav(spec);
    WaveSample w;
    ASSERT_EQ(w.loadFromMemory(file.data(), file.size()), kSoundLoaded);
    const int id = mixer.play(&w, kPlayAnyVoice);
    Voice* v = mixer.voice(id);
    EXPECT_EQ(v->getLength(), c.length) << c.bits << "-bit, " << c.channels << " channels";
    v->setPosition(c.length / 2);
    EXPECT_EQ(v->getPosition(), c.length / 2);
    auto out = render16(mixer, 1);
    EXPECT_NE(out[0], 0) << "frame 50 is the marked one";
    // Frame 51 is silent, so the voice moved one frame per output sample.
    EXPECT_EQ(render16(mixer, 1)[0], 0);
    mixer.stopAll();
  }
}

TEST_F(OfflineMixer, VolumeFrequencyAndMasterVolume) {
  WaveSample ramp = makeRamp(10);
  ramp.setVolume(200);
  EXPECT_EQ(ramp.volume, 64);
  ramp.setFrequency(4000);  // half the rate: every frame twice
  // Pitch 64 halves the source rate and 128 keeps it, so 4000 Hz of an 8000 Hz wave is 64 and
  // setPitch(128) gives 8000.
  EXPECT_EQ(ramp.pitch, 64);
  const int id = mixer.play(&ramp, kPlayAnyVoice);
  auto out = render16(mixer, 4);
  EXPECT_EQ(out, (std::vector<int16_t>{1280, 1280, 2560, 2560}));
  mixer.setSampleMasterVolume(32);
  EXPECT_EQ(mixer.voice(id)->effectiveVolume(), 32);
  // The next frame is frame 2, 3840 at full volume, halved by a master volume of 32 out of 64.
  EXPECT_EQ(render16(mixer, 1)[0], 3840 / 2);
  mixer.setSampleMasterVolume(99);
  EXPECT_EQ(mixer.sampleMasterVolume(), 64);
  mixer.voice(id)->setPitch(128);
  EXPECT_EQ(mixer.voice(id)->getFrequency(), 8000u);
}

TEST(MixerStereo, PanningSendsMonoSourcesLeftOrRight) {
  Mixer mixer;
  ASSERT_EQ(mixer.initOffline(8000, 16, true, 1, 8), kSoundOk);
  WaveSample ramp = makeRamp(10);
  struct Case { int pan; int16_t left, right; };
  // e = 64, v = 2560 (frame 0 = 128 + 10): centre gives e * v >> 7 on both sides;
  // pan 0 gives 2e * v >> 7 left only; pan 255: q = 127, left (128 - 127) * v.
  const Case cases[] = {{128, 1280, 1280}, {0, 2560, 0}, {255, 20, 2540}};
  for (const Case& c : cases) {
    ramp.setPanning(c.pan);
    // Panning is set on the sound before play, so each case starts with its own pan; stopAll frees
    // the voice for the next case.
    mixer.play(&ramp, kPlayAnyVoice);
    std::vector<int16_t> out(2);
    mixer.render(reinterpret_cast<uint8_t*>(out.data()), 4);
    EXPECT_EQ(out[0], c.left) << "pan " << c.pan;
    EXPECT_EQ(out[1], c.right) << "pan " << c.pan;
    mixer.stopAll();
  }
}

TEST(MixerRefusals, UninitialisedMixerAndEmptySoundsAreRefused) {
  Mixer mixer;
  WaveSample ramp = makeRamp(10);
  EXPECT_EQ(mixer.play(&ramp, kPlayAnyVoice), kSoundRefused);
  ASSERT_EQ(mixer.initOffline(8000, 8, false, 1, 8), kSoundOk);
  WaveSample empty;
  ModuleMusic noMusic;
  // A sound with no loaded data, a module never loaded and a null sound are each refused, and none
  // is reported as playing.
  EXPECT_EQ(mixer.play(&empty, kPlayAnyVoice), kSoundRefused);
  EXPECT_EQ(mixer.play(&noMusic, kPlayAnyVoice), kSoundRefused);
  EXPECT_EQ(mixer.play(nullptr, kPlayAnyVoice), kSoundRefused);
  EXPECT_FALSE(mixer.isPlaying(&empty));
  EXPECT_EQ(mixer.voiceOf(&empty), nullptr);
}
