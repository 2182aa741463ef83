// A music voice of the mixer: the MOD replay (rows, ticks and effects of the song, one
// channel state per track) rendered one output sample at a time from the mixer's period
// tables. The mixer makes and owns them; pages reach a playing one only as a Voice.
#pragma once

#include <cstdint>

#include "sound/Mixer.h"
#include "sound/ModFormat.h"
#include "sound/Sound.h"

// One channel of the MOD replay.
struct ModChannel {
  int sample = 0;         // 1..31, 0 = none yet
  int noteIndex = 0;      // finetune * 84 + note
  int period = 0;
  uint32_t step = 0;      // 20.12 bytes per output sample
  int volume = 0;         // 0..64 (set volume may exceed 64)
  int effectiveVolume = 0;
  mod::Effect effect = mod::Effect::Arpeggio;
  int param = 0, x = 0, y = 0;  // the parameter byte and its high and low nibble
  uint32_t position = 0;  // 20.12 byte offset in the sample
  int panning = 128;
  int placement = -1;     // the module's 8xx: 0 left .. 128 centre .. 255 right; -1 = by channel number
  int slideAmount = 0;    // volume slide per tick
  int slidePeriod = 0;
  int portaTarget = 0, portaSpeed = 0;
  int arpCounter = 0;
  uint32_t arpSteps[3] = {0, 0, 0};
  int vibPosition = 0, vibSpeed = 0, vibDepth = 0;
  int delayCounter = -2, delayPeriod = 0;  // -2: no delayed note pending
  int cutCounter = 0;
  uint32_t sampleOffset = 0;  // bytes
  int loopCount = 0, loopRow = 0;
  bool loopActive = false;
};

class MusicVoice : public Voice {
 public:
  // order * 64 + row; setPosition moves playback there under the lock, with the
  // placements the pattern set up to that row.
  void setPosition(int32_t position) override;
  int32_t getPosition() const override;  // current pattern * 64 + row
  int32_t getLength() const override;    // song length * 64
  // Where the song goes on: order * 64 + the next row to play; setPosition of it
  // resumes the song there (getPosition names the pattern, not the order).
  int32_t songPosition() const;
  void setPanning(int separation) override;  // stereo separation of the channels

  bool setUp(const ModuleMusic& sound);  // caller holds the lock; false: not playable
  // One output sample of the replay: ticks, rows and effects, then the channel mix.
  void renderStep(int32_t& left, int32_t& right, bool stereoOut);

  int rowsRead() const { return rowsRead_; }  // rows read since the start (diagnostics)
  int speed() const { return speed_; }
  int ticksPerSecond() const { return ticksPerSecond_; }
  const ModChannel& channel(int c) const { return channels_[c]; }

 private:
  int masterVolume() const override;
  void computeSamplesPerTick();
  void readRow();
  void takeNote(ModChannel& ch, const mod::Note& note);
  // An effect's work when its row is read, one per effect that has any.
  void startEffect(ModChannel& ch, const mod::Note& note, int finetune);
  void startArpeggio(ModChannel& ch);
  void startTonePortamento(ModChannel& ch, const mod::Note& note, int finetune);
  void startVibrato(ModChannel& ch);
  void startSampleOffset(ModChannel& ch);
  void jumpToOrder(int order);
  void breakPattern(const ModChannel& ch);
  void startExtended(ModChannel& ch, const mod::Note& note);
  void loopPattern(ModChannel& ch);
  void setSpeedOrTempo(int param);
  void advance();
  // The 8xx placements of the current pattern's rows before the row offset.
  void placeChannelsUpTo(int rowOffset);
  // An effect's work on every tick of its row but the first.
  void tickEffects(ModChannel& ch);
  void tickArpeggio(ModChannel& ch);
  void setSlidePeriod(ModChannel& ch, int period);
  void tickTonePortamento(ModChannel& ch);
  void tickVibrato(ModChannel& ch);
  void tickExtended(ModChannel& ch);
  void volumeSlide(ModChannel& ch);
  void updateEffective(ModChannel& ch);
  uint32_t stepOf(int period) const;
  int tablePeriod(int index) const;

  mod::Layout layout_;
  ModChannel channels_[mod::kMaxChannels];
  int orderPosition_ = 0;
  int currentPattern_ = 0;
  int rowOffset_ = 0;  // row * channels
  int speed_ = 6;
  int tickCounter_ = 6;
  int ticksPerSecond_ = 50;
  uint32_t samplesPerTick_ = 0;
  uint32_t sampleCounter_ = 0;
  int pendingJump_ = -1;  // order, -1 = none
  int pendingRow_ = 0;    // row offset
  int patternDelay_ = 0;
  bool ending_ = false;  // the song is over: stop at the next row boundary
  int rowsRead_ = 0;
};
