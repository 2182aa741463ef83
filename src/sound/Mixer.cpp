// The mixer: voice pool, play/stop/pause requests under the device lock, the period
// tables of the MOD replay and the per-buffer render of all audible voices, in integer
// arithmetic (24.8 sample positions, no interpolation). The MOD replay of a music voice
// lives in ModPlayer.cpp; the output device is whatever opener the caller passes to init.
#include "sound/Mixer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/ModFormat.h"
#include "sound/ModPlayer.h"
#include "sound/SampleVoice.h"
#include "sound/WaveOutDevice.h"

// step_ and note_ are sized by Mixer::kMaxPeriod but filled up to mod::kMaxPeriod, so the build
// stops if the two ever differ.
static_assert(Mixer::kMaxPeriod == mod::kMaxPeriod, "the mixer's period tables cover the MOD replay's periods");

// ---- Voice -------------------------------------------------------------------------

void Voice::setVolume(int volume) {
  volume = std::clamp(volume, 0, 64);
  volume_ = volume;
  // Master 64 and volume 32 give 32; master 32 and volume 32 give 16.
  effectiveVolume_ = (masterVolume() * volume) >> 6;
}

void Voice::setFrequency(uint32_t hz) {
  frequency_ = hz;
  uint32_t base = baseRate_;
  // pitch is hz * 128 / base: 11025 Hz on a 22050 Hz sound gives 64. With no base rate the pitch
  // is left as it was.
  if (base) pitch_ = int(((uint64_t(hz) << 16) / base) >> 9);
  changed_ = true;
}

void Voice::setPitch(int pitch) {
  pitch_ = pitch;
  // The inverse of setFrequency, frequency = pitch * base / 128: pitch 256 on an 8000 Hz sound
  // gives 16000 Hz. A negative pitch counts as 0.
  frequency_ = uint32_t(((uint64_t(uint32_t(pitch < 0 ? 0 : pitch)) << 9) * baseRate_) >> 16);
  changed_ = true;
}

void Voice::setPanning(int panning) { panning_ = std::clamp(panning, 0, 255); }

void Voice::start(bool paused) {
  stopped_ = false;
  paused_ = paused;
}

void Voice::stop() {
  stopped_ = true;
  paused_ = false;
}

void Voice::pause() {
  if (!stopped_ && !paused_) paused_ = true;
}

void Voice::resume() {
  if (!stopped_) paused_ = false;
}

// ---- SampleVoice -------------------------------------------------------------------

int SampleVoice::masterVolume() const { return mixer_ ? mixer_->sampleMasterVolume() : 64; }

void SampleVoice::setUp(const WaveSample& sound) {
  eightBit_ = sound.eightBit;
  stereo_ = sound.stereo;
  data8_ = sound.eightBit ? sound.pcm8.data() : nullptr;
  data16_ = sound.eightBit ? nullptr : sound.pcm16.data();
  source_ = sound.dataId();
  baseRate_ = sound.rate;
  frequency_ = sound.frequency;
  pitch_ = sound.pitch;
  changed_ = true;
  position_ = 0;
  // 24.8 positions hold up to 2^24 frames (35 minutes at 8 kHz); longer data is cut.
  uint32_t frames = sound.length > 0xFFFFFFu ? 0xFFFFFFu : sound.length;
  end_ = frames << 8;
  loopFrom_ = 0;
  // A fresh voice loops over the whole sound until setLoopRange narrows it.
  loopTo_ = end_;
  loop_ = sound.loop;
  panning_ = std::clamp(sound.panning, 0, 255);
  setVolume(sound.volume);
}

void SampleVoice::setPosition(int32_t position) {
  mixer_->lock();
  // Converted to internal units by unitShift; a negative position starts at 0.
  position_ = uint32_t(position < 0 ? 0 : position) << unitShift();
  mixer_->unlock();
}

void SampleVoice::setLoopRange(int32_t from, int32_t to) {
  mixer_->lock();
  // Both ends are clamped to the sound's end; a range with from >= to after clamping is ignored
  // and the previous loop stays.
  const uint32_t a = std::min(uint32_t(from < 0 ? 0 : from) << unitShift(), end_);
  const uint32_t b = std::min(uint32_t(to < 0 ? 0 : to) << unitShift(), end_);
  if (a < b) {
    loopFrom_ = a;
    loopTo_ = b;
  }
  mixer_->unlock();
}

int32_t SampleVoice::getPosition() const {
  mixer_->lock();
  int32_t value = int32_t(position_ >> unitShift());
  mixer_->unlock();
  return value;
}

int32_t SampleVoice::getLength() const {
  mixer_->lock();
  int32_t value = int32_t(end_ >> unitShift());
  mixer_->unlock();
  return value;
}

void SampleVoice::mix(int32_t& left, int32_t& right, bool stereoOut, uint32_t outputRate) {
  if (changed_) {
    changed_ = false;
    // A 24.8 step is frequency * 256 / outputRate: 22050 Hz at 44100 Hz gives 128, half a frame
    // per output frame. It is recomputed only after a frequency or pitch change.
    step_ = uint32_t((uint64_t(frequency_) << 16) / (uint64_t(outputRate) << 8));
  }
  // A looping voice past its loop end jumps back by one loop length, keeping the overshoot.
  if (loop_ && position_ >= loopTo_ && loopTo_ > loopFrom_) position_ -= loopTo_ - loopFrom_;
  if (position_ >= end_) {
    if (!loop_) stop();
    return;
  }
  const uint32_t index = position_ >> 8;
  int32_t lv, rv;
  if (eightBit_) {
    if (stereo_) {
      // Unsigned 8-bit data is centred and scaled to the 16-bit range: 255 becomes 32512.
      lv = (int32_t(data8_[2 * index]) - 128) * 256;
      rv = (int32_t(data8_[2 * index + 1]) - 128) * 256;
    } else {
      lv = rv = (int32_t(data8_[index]) - 128) * 256;
    }
  } else {
    if (stereo_) {
      lv = data16_[2 * index];
      rv = data16_[2 * index + 1];
    } else {
      lv = rv = data16_[index];
    }
  }
  const int32_t e = effectiveVolume_;
  if (stereoOut) {
    const int32_t pan = panning_;
    if (pan != 128) {
      // Off centre, the voice is folded to one signal and split with weights 2e - q and q, which
      // sum to 2e: e 64, pan 0 gives left 128 and right 0; pan 255 gives left 1 and right 127.
      const int32_t q = (2 * e * pan) >> 8;
      const int32_t w = stereo_ ? lv + rv : lv;
      left += (2 * e - q) * w;
      right += q * w;
    } else {
      // At centre, each side keeps its own channel at weight e, half the off-centre total;
      // render's shift by 7 then gives a full-scale channel half scale.
      left += e * lv;
      right += e * rv;
    }
  } else {
    left += e * lv;
    // A mono output sums both channels of a stereo sound.
    if (stereo_) left += e * rv;
  }
  position_ += step_;
  // Stopping here frees a finished voice in the frame it ends, not the next.
  if (position_ >= end_ && !loop_) stop();
}

// ---- Mixer -------------------------------------------------------------------------

Mixer::Mixer() = default;

Mixer::~Mixer() { shutdown(); }

Mixer& theMixer() {
  // Built on first use; its destructor runs shutdown at program exit.
  static Mixer mixer;
  return mixer;
}

void Mixer::buildTables() {
  static const int kMasterClock = 7159090;  // NTSC Amiga clock, Hz
  step_[0] = 0;
  // step_[p] is the Amiga clock over 2p, in 20.12 per output frame: period 428 at 8000 Hz gives
  // 8363 Hz and 4281, about 1.045. Period 0 stays 0.
  for (int p = 1; p <= mod::kMaxPeriod; ++p)
    step_[p] = uint32_t((uint64_t(uint32_t(kMasterClock / (2 * p))) << 12) / rate_);
  // The nearest note of every period. The row's periods fall note by note, so the
  // distance falls to the nearest note and then only grows: the search stops there.
  for (int p = 0; p <= mod::kMaxPeriod; ++p) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int n = 0; n < mod::kNotesPerRow; ++n) {
      // Only row 0 (finetune 0) is searched; on equal distances the earlier note wins: period 430
      // gives note 24 (428).
      int d = mod::kPeriodTable.entries[n] - p;
      if (d < 0) d = -d;
      if (d > bestDistance) break;
      if (d < bestDistance) {
        bestDistance = d;
        best = n;
      }
    }
    note_[p] = uint8_t(best);
  }
}

int Mixer::setUp(int rate, int bits, bool stereo, int musicVoices, int sampleVoices) {
  rate_ = uint32_t(rate);
  stereo_ = stereo;
  sixteenBit_ = bits == 16;
  buildTables();
  // Counts are clamped: at least 1 music and 8 sample voices, at most 64 and 128.
  musicCount_ = std::clamp(musicVoices, 1, 64);
  sampleCount_ = std::clamp(sampleVoices, 8, 128);
  music_.clear();
  samples_.clear();
  for (int i = 0; i < musicCount_; ++i) {
    // Allocation without exceptions; the first failure returns kSoundNoMemory with only the voices
    // built so far in the pools.
    music_.emplace_back(new (std::nothrow) MusicVoice);
    if (!music_.back()) return kSoundNoMemory;
    music_.back()->mixer_ = this;
  }
  for (int i = 0; i < sampleCount_; ++i) {
    samples_.emplace_back(new (std::nothrow) SampleVoice);
    if (!samples_.back()) return kSoundNoMemory;
    samples_.back()->mixer_ = this;
  }
  // The scratch lists are sized once here so render never allocates on the device thread.
  activeMusic_.assign(size_t(musicCount_), nullptr);
  activeSamples_.assign(size_t(sampleCount_), nullptr);
  musicMaster_ = 64;
  sampleMaster_ = 64;
  return kSoundOk;
}

int Mixer::init(WaveOutOpener opener, int rate, int bits, bool stereo, int musicVoices, int sampleVoices) {
  if (initialised_) return kSoundAlreadyOpen;
  if (rate <= 0 || (bits != 8 && bits != 16)) return kSoundBadFormat;
  device_.reset(new (std::nothrow) WaveOutDevice(opener));
  if (!device_) return kSoundNoDevice;
  WaveOutFormat format;
  format.rate = uint32_t(rate);
  format.channels = stereo ? 2 : 1;
  format.flags = bits == 16 ? (kWaveFormat16Bit | kWaveFormatSigned) : (kWaveFormat8Bit | kWaveFormatUnsigned);
  // The device gets kLatencyMs of frames, 180 ms at 8000 Hz being 1440; the 64-bit product keeps
  // large rates from overflowing.
  int result = device_->open(&format, uint32_t(uint64_t(kLatencyMs) * uint32_t(rate) / 1000), renderCallback, this);
  if (result != kSoundOk) {
    device_.reset();
    return result;
  }
  // Voices are built only after the device opened; if that fails the device is closed again so
  // init leaves nothing open.
  result = setUp(rate, bits, stereo, musicVoices, sampleVoices);
  if (result != kSoundOk) {
    device_->close();
    device_.reset();
    return result;
  }
  initialised_ = true;
  // Output starts only once the pools exist and initialised_ is set.
  device_->resume();
  return kSoundOk;
}

int Mixer::initOffline(int rate, int bits, bool stereo, int musicVoices, int sampleVoices) {
  if (initialised_) return kSoundAlreadyOpen;
  if (rate <= 0 || (bits != 8 && bits != 16)) return kSoundBadFormat;
  // Without a device, lock and unlock do nothing and the caller must call render itself.
  int result = setUp(rate, bits, stereo, musicVoices, sampleVoices);
  if (result != kSoundOk) return result;
  initialised_ = true;
  return kSoundOk;
}

void Mixer::shutdown() {
  if (device_) {
    // The device is closed and released before the voice pools are cleared.
    if (device_->isOpen()) device_->close();
    device_.reset();
  }
  music_.clear();
  samples_.clear();
  activeMusic_.clear();
  activeSamples_.clear();
  musicCount_ = sampleCount_ = 0;
  initialised_ = false;
}

void Mixer::lock() {
  if (device_) device_->lock();
}

void Mixer::unlock() {
  if (device_) device_->unlock();
}

void Mixer::renderCallback(void* self, uint8_t* buffer, uint32_t bytes) {
  static_cast<Mixer*>(self)->render(buffer, bytes);
}

int Mixer::play(Sound* sound, uint32_t flags) {
  // While disabled a request returns 0, not kSoundRefused.
  if (!enabled_) return 0;
  if (!initialised_ || !sound || !sound->hasData()) return kSoundRefused;
  if (sound->isModule) return playModule(static_cast<ModuleMusic*>(sound), flags);
  return playWave(static_cast<WaveSample*>(sound), flags);
}

int Mixer::playLooped(Sound* sound, uint32_t flags) {
  if (!enabled_) return 0;
  // The loop flag is set on the sound itself before play.
  if (sound) sound->setLoop(true);
  return play(sound, flags);
}

int Mixer::playWave(WaveSample* sound, uint32_t flags) {
  lock();
  int candidate = -1;
  if (flags & kPlayAnyVoice) {
    int playing = 0;
    const void* data = sound->dataId();
    for (int i = 0; i < sampleCount_; ++i) {
      SampleVoice& v = *samples_[size_t(i)];
      if (v.isFree()) {
        // With no instance limit the first free voice is kept; with a limit each later free voice
        // replaces it, so the last one is used. Paused voices count as playing.
        if (candidate < 0 || sound->instanceLimit >= 0) candidate = i;
      } else if (v.source() == data) {
        ++playing;
      }
    }
    // A limit of 2 with two voices already on this data refuses the third.
    if (sound->instanceLimit >= 0 && playing >= sound->instanceLimit) {
      unlock();
      return kSoundRefused;
    }
  } else {
    // Without kPlayAnyVoice the low 16 bits are a global voice id: with 1 music voice, id 3 is
    // sample voice 2.
    int index = int(flags & 0xFFFF) - musicCount_;
    if (index >= 0 && index < sampleCount_ && samples_[size_t(index)]->isFree()) candidate = index;
  }
  if (candidate < 0) {
    unlock();
    return kSoundRefused;
  }
  SampleVoice& v = *samples_[size_t(candidate)];
  v.setUp(*sound);
  v.start((flags & kPlayPaused) != 0);
  unlock();
  // Sample voice ids follow the music voices.
  return musicCount_ + candidate;
}

int Mixer::playModule(ModuleMusic* sound, uint32_t flags) {
  lock();
  int candidate = -1;
  if (flags & kPlayAnyVoice) {
    for (int i = 0; i < musicCount_ && candidate < 0; ++i)
      if (music_[size_t(i)]->isFree()) candidate = i;
  } else {
    int index = int(flags & 0xFFFF);
    // The masked index is never negative; a music voice's index is its global id.
    if (index < musicCount_ && music_[size_t(index)]->isFree()) candidate = index;
  }
  // A module that MusicVoice::setUp rejects is refused like a busy voice.
  if (candidate < 0 || !music_[size_t(candidate)]->setUp(*sound)) {
    unlock();
    return kSoundRefused;
  }
  MusicVoice& v = *music_[size_t(candidate)];
  v.start((flags & kPlayPaused) != 0);
  unlock();
  return candidate;
}

Voice* Mixer::findVoice(const Sound* sound) {
  if (!sound || !sound->hasData()) return nullptr;
  const void* data = sound->dataId();
  if (sound->isModule) {
    for (auto& v : music_)
      if (!v->isFree() && v->source() == data) return v.get();
  } else {
    for (auto& v : samples_)
      if (!v->isFree() && v->source() == data) return v.get();
  }
  return nullptr;
}

void Mixer::stop(Sound* sound) {
  lock();
  if (Voice* v = findVoice(sound)) v->stop();
  unlock();
}

void Mixer::stopEvery(const Sound* sound) {
  if (!sound || !sound->hasData()) return;
  const void* data = sound->dataId();
  lock();
  if (sound->isModule) {
    for (auto& v : music_)
      if (v->source() == data) v->stop();
  } else {
    for (auto& v : samples_)
      if (v->source() == data) v->stop();
  }
  unlock();
}

void Mixer::pause(Sound* sound) {
  lock();
  if (Voice* v = findVoice(sound)) v->pause();
  unlock();
}

void Mixer::resume(Sound* sound) {
  lock();
  if (Voice* v = findVoice(sound)) v->resume();
  unlock();
}

bool Mixer::isPlaying(Sound* sound) {
  lock();
  // A paused voice also counts as playing.
  bool playing = findVoice(sound) != nullptr;
  unlock();
  return playing;
}

Voice* Mixer::voiceOf(Sound* sound) {
  lock();
  Voice* v = findVoice(sound);
  unlock();
  // The pointer outlives the lock; the mixer owns the voice until shutdown.
  return v;
}

int32_t Mixer::songPosition(Sound* module) {
  if (!module || !module->isModule) return -1;
  lock();
  Voice* v = findVoice(module);
  // -1 for a non-module or a module that is not on any voice.
  const int32_t position = v ? static_cast<MusicVoice*>(v)->songPosition() : -1;
  unlock();
  return position;
}

void Mixer::stopAll() {
  lock();
  for (auto& v : samples_) v->stop();
  for (auto& v : music_) v->stop();
  unlock();
}

void Mixer::pauseAll() {
  lock();
  for (auto& v : samples_) v->pause();
  for (auto& v : music_) v->pause();
  unlock();
}

void Mixer::resumeAll() {
  lock();
  for (auto& v : samples_) v->resume();
  for (auto& v : music_) v->resume();
  unlock();
}

void Mixer::setSampleMasterVolume(int volume) {
  sampleMaster_ = std::clamp(volume, 0, 64);
  // Reapplying each voice's own volume recomputes its effective volume: master 32 and voice 64
  // give 32. Single atomic writes, so no lock.
  for (auto& v : samples_) v->setVolume(v->getVolume());
}

void Mixer::setMusicMasterVolume(int volume) {
  musicMaster_ = std::clamp(volume, 0, 64);
  for (auto& v : music_) v->setVolume(v->getVolume());
}

void Mixer::setEnabled(bool on) {
  enabled_ = on;
  // Turning off stops every voice; later play calls return 0 until re-enabled.
  if (!on) stopAll();
}

void Mixer::pauseOutput() {
  // Only the device pauses; voice states are kept for resumeOutput.
  if (device_) device_->pause();
}

void Mixer::resumeOutput() {
  if (device_) device_->resume();
}

Voice* Mixer::voice(int id) {
  if (id < 0) return nullptr;
  if (id < musicCount_) return music_[size_t(id)].get();
  // With 1 music and 16 sample voices, id 0 is the music voice, ids 1..16 sample voices 0..15, and
  // 17 gives null.
  if (id < musicCount_ + sampleCount_) return samples_[size_t(id - musicCount_)].get();
  return nullptr;
}

void Mixer::render(uint8_t* buffer, uint32_t bytes) {
  size_t musicActive = 0, samplesActive = 0;
  // Audible voices are gathered once per buffer so silent ones cost nothing per frame.
  for (int i = 0; i < musicCount_; ++i)
    if (music_[size_t(i)]->isAudible()) activeMusic_[musicActive++] = music_[size_t(i)].get();
  for (int i = 0; i < sampleCount_; ++i)
    if (samples_[size_t(i)]->isAudible()) activeSamples_[samplesActive++] = samples_[size_t(i)].get();
  if (musicActive == 0 && samplesActive == 0) {
    // Silence is 0 in signed 16-bit and 128 in unsigned 8-bit.
    std::memset(buffer, sixteenBit_ ? 0 : 128, bytes);
    return;
  }
  const uint32_t channels = stereo_ ? 2 : 1;
  // 1440 bytes of 16-bit stereo are 360 frames.
  const uint32_t frames = (sixteenBit_ ? bytes / 2 : bytes) / channels;
  int16_t* out16 = reinterpret_cast<int16_t*>(buffer);
  for (uint32_t f = 0; f < frames; ++f) {
    int32_t musicLeft = 0, musicRight = 0, sampleLeft = 0, sampleRight = 0;
    for (size_t i = 0; i < musicActive; ++i)
      if (activeMusic_[i]->isAudible()) activeMusic_[i]->renderStep(musicLeft, musicRight, stereo_);
    for (size_t i = 0; i < samplesActive; ++i)
      if (activeSamples_[i]->isAudible()) activeSamples_[i]->mix(sampleLeft, sampleRight, stereo_, rate_);
    // Sample sums carry the volume scale and are shifted by 7; music sums are added as they are.
    int32_t out[2] = {musicLeft + (sampleLeft >> 7), musicRight + (sampleRight >> 7)};
    for (uint32_t c = 0; c < channels; ++c) {
      if (sixteenBit_) {
        // Sums beyond the 16-bit range saturate: 40000 gives 32767.
        out16[f * channels + c] = int16_t(std::clamp(out[c], -32768, 32767));
      } else {
        // 8-bit output keeps the high byte, clamped, then offset: a sum of 1000 gives 3, written
        // as 131.
        buffer[f * channels + c] = uint8_t(std::clamp(out[c] >> 8, -128, 127) + 128);
      }
    }
  }
  // An odd trailing byte (never with the device's buffer sizes) is silence.
  const uint32_t written = frames * channels * (sixteenBit_ ? 2 : 1);
  if (written < bytes) std::memset(buffer + written, sixteenBit_ ? 0 : 128, bytes - written);
}
