// A sample voice of the mixer: plays one wave (8 or 16 bits, mono or stereo, any rate)
// stepped to the output rate in 24.8 fixed point, without interpolation. The mixer makes
// and owns them; pages reach a playing one only as a Voice.
#pragma once

#include <cstdint>

#include "sound/Mixer.h"
#include "sound/Sound.h"

class SampleVoice : public Voice {
 public:
  // Positions are in bytes of the source: frames, or half frames (16-bit or stereo),
  // or quarter frames (16-bit stereo). setPosition takes the device lock.
  void setPosition(int32_t position) override;
  int32_t getPosition() const override;
  int32_t getLength() const override;
  // Sample-exact: the voice comes back to from at to, wherever its owner looks next.
  void setLoopRange(int32_t from, int32_t to) override;

  void setUp(const WaveSample& sound);  // caller holds the lock
  // Adds this voice's next output sample to left/right (stereo) or left (mono).
  void mix(int32_t& left, int32_t& right, bool stereoOut, uint32_t outputRate);

 private:
  int masterVolume() const override;
  int unitShift() const { return 8 - (eightBit_ ? 0 : 1) - (stereo_ ? 1 : 0); }

  const uint8_t* data8_ = nullptr;
  const int16_t* data16_ = nullptr;
  uint32_t step_ = 0;      // 24.8 source frames per output sample
  uint32_t position_ = 0;  // 24.8 source frame index
  uint32_t end_ = 0;       // frame count << 8
  uint32_t loopFrom_ = 0, loopTo_ = 0;  // the looped part, 24.8 (0 and end_ unless set)
  bool eightBit_ = true;
  bool stereo_ = false;
};
