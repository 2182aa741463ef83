// The software mixer: one process-wide instance (theMixer) owns a pool of music voices
// (MOD replay) and sample voices (waves) and renders them, integer only, into the output
// device's buffers on the device's thread. Starting, stopping, pausing, resuming and
// repositioning take the device lock; volume, pan and pitch setters write single words.
// Pages see a Voice; the two kinds of voice, the MOD layout and the device are the sound
// folder's own (ModPlayer.h, SampleVoice.h, ModFormat.h, WaveOutDevice.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "sound/Sound.h"

class Mixer;
class MusicVoice;
class SampleVoice;
class WaveOutDevice;

// Results of the mixer and its output device.
enum : int {
  kSoundOk = 0,
  kSoundBadFormat = -1,       // invalid format, or no device accepted it
  kSoundAlreadyOpen = -2,     // already open / already initialised
  kSoundNotOpen = -3,         // close while not open
  kSoundNoThread = -4,        // the output thread was not created
  kSoundNoDevice = -5,        // the device object was not allocated
  kSoundNoMemory = -10,       // buffer or voice memory exhausted
  kSoundRefused = -1000,      // a play request that cannot be served
};

// How the output device reaches the platform: os::waveOutOpen, or a chosen backend in tests.
using WaveOutOpener = int (*)(os::WaveOut** device, uint32_t deviceId, const os::WaveFormat& format,
                              os::WaveOutProc proc, void* instance);

// Flags of play and playLooped.
enum : uint32_t {
  kPlayAnyVoice = 0x10000000,  // take any free voice (else the low 16 bits name one)
  kPlayPaused = 0x20000000,    // start paused
};

class Voice {
 public:
  Voice() = default;
  virtual ~Voice() = default;  // destroy
  virtual void setVolume(int volume);  // 0..64
  virtual int getVolume() const { return volume_; }
  virtual void setFrequency(uint32_t hz);
  virtual uint32_t getFrequency() const { return frequency_; }
  virtual void setPitch(int pitch);  // 128 = the base rate
  virtual int getPitch() const { return pitch_; }
  virtual void setLoop(bool loop) { loop_ = loop; }
  virtual bool getLoop() const { return loop_; }
  virtual void setPanning(int panning);  // 0..255, 128 = centre
  virtual int getPanning() const { return panning_; }
  virtual void setPosition(int32_t position) = 0;
  virtual int32_t getPosition() const = 0;
  virtual int32_t getLength() const = 0;
  // The part a looping voice repeats, in setPosition's units (a wave's; a module
  // ignores it). Starting the voice resets it to the whole sound.
  virtual void setLoopRange(int32_t /*from*/, int32_t /*to*/) {}

  bool isFree() const { return stopped_ && !paused_; }
  bool isAudible() const { return !stopped_ && !paused_; }
  bool isStopped() const { return stopped_; }
  bool isPaused() const { return paused_; }
  int effectiveVolume() const { return effectiveVolume_; }
  const void* source() const { return source_; }  // the data being played

  // State changes; callers hold the device lock.
  void start(bool paused);
  void stop();
  void pause();
  void resume();

 protected:
  friend class Mixer;
  virtual int masterVolume() const = 0;

  Mixer* mixer_ = nullptr;  // set once by the mixer that owns the voice
  std::atomic<int> volume_{64};           // 0..64
  std::atomic<int> effectiveVolume_{64};  // master * volume >> 6
  std::atomic<int> panning_{128};         // 0..255
  std::atomic<bool> loop_{false};
  std::atomic<uint32_t> baseRate_{0};     // Hz of the sound
  std::atomic<uint32_t> frequency_{0};    // Hz
  std::atomic<int> pitch_{128};           // 128 = base rate
  std::atomic<bool> changed_{false};      // frequency changed since the last mix
  bool paused_ = false;
  bool stopped_ = true;
  const void* source_ = nullptr;
};

// How the game drives it:
//   start-up        theMixer().init(os::waveOutOpen, 8000, 8, false, 1, 16)  (a failure leaves it silent)
//   shut-down       theMixer().shutdown()
//   sound switch    theMixer().setEnabled(on)                  (off stops everything)
//   deactivation    theMixer().pauseOutput() / resumeOutput()
//   page sounds     theMixer().play(sound, kPlayAnyVoice), playLooped(...), stop(sound)
class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Opens an output device through opener (the game passes os::waveOutOpen, device 0 of
  // the active backend; tests a named backend). bits 8 or 16; returns kSoundOk or a
  // negative code.
  int init(WaveOutOpener opener, int rate, int bits, bool stereo, int musicVoices, int sampleVoices);
  // Without any output device: the caller drives render() itself (tests, offline rendering).
  int initOffline(int rate, int bits, bool stereo, int musicVoices, int sampleVoices);
  void shutdown();

  // Voice id (music voices first, then sample voices), or kSoundRefused; 0 while disabled.
  int play(Sound* sound, uint32_t flags);
  int playLooped(Sound* sound, uint32_t flags);
  void stop(Sound* sound);
  // Stops every voice playing that sound (a wave may play on several at once).
  void stopEvery(const Sound* sound);
  void pause(Sound* sound);
  void resume(Sound* sound);
  bool isPlaying(Sound* sound);
  Voice* voiceOf(Sound* sound);
  // Where a playing module goes on (order * 64 + row, for Voice::setPosition), or -1.
  int32_t songPosition(Sound* module);
  void stopAll();
  void pauseAll();
  void resumeAll();
  void setSampleMasterVolume(int volume);
  void setMusicMasterVolume(int volume);
  void setEnabled(bool on);
  bool isEnabled() const { return enabled_; }
  void pauseOutput();
  void resumeOutput();
  Voice* voice(int id);

  // Fills bytes of output; the device thread calls it with the lock held.
  void render(uint8_t* buffer, uint32_t bytes);
  void lock();
  void unlock();

  bool isInitialised() const { return initialised_; }
  uint32_t outputRate() const { return rate_; }
  bool sixteenBit() const { return sixteenBit_; }
  int musicVoiceCount() const { return musicCount_; }
  int sampleVoiceCount() const { return sampleCount_; }
  int sampleMasterVolume() const { return sampleMaster_; }
  int musicMasterVolume() const { return musicMaster_; }
  WaveOutDevice* device() { return device_.get(); }

  // Period tables of the MOD replay, for periods 0..kMaxPeriod.
  static constexpr int kMaxPeriod = 1712;
  uint32_t stepFor(int period) const { return step_[period]; }  // 20.12 step per output sample
  int noteFor(int period) const { return note_[period]; }        // nearest note index 0..83

  static constexpr uint32_t kLatencyMs = 180;

 private:
  static void renderCallback(void* self, uint8_t* buffer, uint32_t bytes);
  int setUp(int rate, int bits, bool stereo, int musicVoices, int sampleVoices);
  void buildTables();
  int playWave(WaveSample* sound, uint32_t flags);
  int playModule(ModuleMusic* sound, uint32_t flags);
  Voice* findVoice(const Sound* sound);

  bool initialised_ = false;
  std::atomic<bool> enabled_{true};
  std::unique_ptr<WaveOutDevice> device_;
  std::vector<std::unique_ptr<MusicVoice>> music_;
  std::vector<std::unique_ptr<SampleVoice>> samples_;
  std::vector<MusicVoice*> activeMusic_;    // scratch lists of one render (sized at init)
  std::vector<SampleVoice*> activeSamples_;
  int musicCount_ = 0;
  int sampleCount_ = 0;
  std::atomic<int> musicMaster_{64};
  std::atomic<int> sampleMaster_{64};
  uint32_t rate_ = 0;
  bool stereo_ = false;
  bool sixteenBit_ = false;
  uint32_t step_[kMaxPeriod + 1] = {};
  uint8_t note_[kMaxPeriod + 1] = {};
};

// The process-wide mixer every page uses.
Mixer& theMixer();
