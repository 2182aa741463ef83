// The MOD replay of a music voice: rows read at the module's speed (ticks per row) and
// tempo (ticks per second), per-tick effects, and the channel mix, one output sample
// per call, integer only (20.12 sample positions and steps from the mixer's tables).
// Every table index is clamped, so no note, effect or vibrato reads outside a table.
#include "sound/ModPlayer.h"

#include <algorithm>
#include <iterator>

namespace {
// The period of the period table's highest note, where a portamento up stops.
constexpr int kHighestNotePeriod = 13;
}  // namespace

int MusicVoice::masterVolume() const { return mixer_ ? mixer_->musicMasterVolume() : 64; }

uint32_t MusicVoice::stepOf(int period) const { return mixer_->stepFor(std::clamp(period, 0, mod::kMaxPeriod)); }

// The period at a table index; arpeggio offsets stay within the note's finetune row.
int MusicVoice::tablePeriod(int index) const {
  if (index < 0) index = 0;
  const int rowEnd = (index / mod::kNotesPerRow) * mod::kNotesPerRow + mod::kNotesPerRow - 1;
  const int last = mod::kFinetuneRows * mod::kNotesPerRow - 1;
  return mod::kPeriodTable.entries[index > rowEnd ? (rowEnd > last ? last : rowEnd) : index];
}

bool MusicVoice::setUp(const ModuleMusic& sound) {
  mod::Layout layout;
  if (mod::parse(sound.image.data(), sound.image.size(), layout) != mod::LayoutResult::Ok) return false;
  layout_ = layout;
  source_ = sound.dataId();
  baseRate_ = sound.rate;
  frequency_ = sound.frequency;
  pitch_ = sound.pitch;
  changed_ = true;
  sampleCounter_ = 0;
  ticksPerSecond_ = 50;
  speed_ = 6;
  tickCounter_ = 6;  // the first row is read at once
  orderPosition_ = 0;
  rowOffset_ = 0;
  currentPattern_ = layout_.orders[0];
  pendingJump_ = -1;
  pendingRow_ = 0;
  patternDelay_ = 0;
  ending_ = false;
  rowsRead_ = 0;
  for (ModChannel& ch : channels_) ch = ModChannel();
  setPanning(sound.panning);
  loop_ = sound.loop;
  setVolume(sound.volume);
  return true;
}

void MusicVoice::setPanning(int separation) {
  separation = std::clamp(separation, 0, 255);
  panning_ = separation;
}

void MusicVoice::setPosition(int32_t position) {
  mixer_->lock();
  const int order = position / mod::kRows;
  if (position >= 0 && layout_.channels > 0 && order < layout_.songLength) {
    orderPosition_ = order;
    currentPattern_ = layout_.orders[order];
    rowOffset_ = (position % mod::kRows) * layout_.channels;
    pendingJump_ = -1;
    patternDelay_ = 0;
    ending_ = false;
    tickCounter_ = speed_;  // read the new row on the next sample
    sampleCounter_ = 0;
    placeChannelsUpTo(rowOffset_);
  }
  mixer_->unlock();
}

void MusicVoice::placeChannelsUpTo(int rowOffset) {
  // A song states where its parts stand once, near the top of each pattern; a jump into
  // the middle of one must not leave them at their default side until the next.
  const int channels = layout_.channels;
  const uint8_t* pattern = layout_.patternData + 4 * size_t(currentPattern_) * channels * mod::kRows;
  for (int offset = 0; offset < rowOffset; ++offset) {
    const mod::Note note = mod::readNote(pattern + 4 * offset);
    if (note.effect == mod::Effect::SetPanning) channels_[offset % channels].placement = note.param;
  }
}

int32_t MusicVoice::songPosition() const {
  mixer_->lock();
  int32_t value = layout_.channels ? orderPosition_ * mod::kRows + rowOffset_ / layout_.channels : 0;
  mixer_->unlock();
  return value;
}

int32_t MusicVoice::getPosition() const {
  mixer_->lock();
  int32_t value = layout_.channels ? currentPattern_ * mod::kRows + rowOffset_ / layout_.channels : 0;
  mixer_->unlock();
  return value;
}

int32_t MusicVoice::getLength() const {
  mixer_->lock();
  int32_t value = layout_.songLength * mod::kRows;
  mixer_->unlock();
  return value;
}

void MusicVoice::computeSamplesPerTick() {
  // k: the voice's frequency relative to 44100 Hz, 8.8 fixed; the tempo follows it.
  uint64_t k = (uint64_t(frequency_) << 8) / 44100;
  uint64_t denominator = k * uint64_t(ticksPerSecond_);
  if (denominator == 0) denominator = 1;  // a frequency of 0 must not divide by zero
  samplesPerTick_ = uint32_t(((uint64_t(mixer_->outputRate()) << 16) / denominator) >> 8);
}

void MusicVoice::updateEffective(ModChannel& ch) { ch.effectiveVolume = (ch.volume * effectiveVolume_) >> 6; }

void MusicVoice::volumeSlide(ModChannel& ch) {
  ch.volume = std::clamp(ch.volume + ch.slideAmount, 0, 64);
  updateEffective(ch);
}

void MusicVoice::readRow() {
  ++rowsRead_;
  const int channels = layout_.channels;
  const uint8_t* row = layout_.patternData + 4 * (size_t(currentPattern_) * channels * mod::kRows + rowOffset_);
  for (int c = 0; c < channels; ++c) takeNote(channels_[c], mod::readNote(row + 4 * c));
}

void MusicVoice::takeNote(ModChannel& ch, const mod::Note& note) {
  ch.effect = note.effect;
  ch.param = note.param;
  ch.x = note.param >> 4;
  ch.y = note.param & 15;
  if (note.sample != 0 && note.sample <= mod::kSamples) {  // numbers past the headers name no sample
    ch.sample = note.sample;
    ch.volume = layout_.samples[ch.sample].volume;
    updateEffective(ch);
  }
  // A tone portamento slides to the new note instead of striking it; a delayed note is
  // struck by its tick.
  const bool slidesToNote = note.effect == mod::Effect::TonePortamento ||
                            note.effect == mod::Effect::TonePortamentoVolumeSlide;
  const bool noteDelay =
      note.effect == mod::Effect::Extended && mod::ExtendedEffect(ch.x) == mod::ExtendedEffect::NoteDelay;
  const int finetune = layout_.samples[ch.sample].finetune;
  if (note.period != 0 && !slidesToNote && !noteDelay) {
    ch.position = 0;
    ch.noteIndex = finetune * mod::kNotesPerRow + mixer_->noteFor(std::clamp(note.period, 0, mod::kMaxPeriod));
    ch.period = tablePeriod(ch.noteIndex);
  }
  if (ch.sample != 0) ch.step = stepOf(ch.period);
  startEffect(ch, note, finetune);
}

void MusicVoice::startEffect(ModChannel& ch, const mod::Note& note, int finetune) {
  using mod::Effect;
  switch (note.effect) {
    case Effect::Arpeggio:
      if (ch.param != 0) startArpeggio(ch);
      break;
    case Effect::PortamentoUp:
    case Effect::PortamentoDown:
      ch.slidePeriod = ch.period;
      break;
    case Effect::TonePortamento:
      startTonePortamento(ch, note, finetune);
      break;
    case Effect::Vibrato:
      if (ch.param != 0) startVibrato(ch);
      break;
    case Effect::TonePortamentoVolumeSlide:
    case Effect::VibratoVolumeSlide:
    case Effect::VolumeSlide:
      ch.slideAmount = ch.param == 0 ? 0 : (ch.x != 0 ? ch.x : -ch.y);
      break;
    case Effect::SampleOffset:
      startSampleOffset(ch);
      break;
    case Effect::PositionJump:
      jumpToOrder(ch.param);
      break;
    case Effect::SetVolume:
      ch.volume = ch.param;  // not clamped: C50 plays louder than 64
      updateEffective(ch);
      break;
    case Effect::PatternBreak:
      breakPattern(ch);
      break;
    case Effect::Extended:
      startExtended(ch, note);
      break;
    case Effect::SetSpeed:
      setSpeedOrTempo(ch.param);
      break;
    case Effect::SetPanning:
      ch.placement = ch.param;
      break;
    case Effect::Tremolo:
      break;
  }
}

void MusicVoice::startArpeggio(ModChannel& ch) {
  ch.arpSteps[0] = ch.step;
  ch.arpCounter = 0;
  ch.arpSteps[1] = stepOf(tablePeriod(ch.noteIndex + ch.x));
  ch.arpSteps[2] = stepOf(tablePeriod(ch.noteIndex + ch.y));
}

void MusicVoice::startTonePortamento(ModChannel& ch, const mod::Note& note, int finetune) {
  // Without a note the slide goes on to the last target, or to the note playing.
  if (note.period != 0)
    ch.portaTarget = tablePeriod(finetune * mod::kNotesPerRow +
                                 mixer_->noteFor(std::clamp(note.period, 0, mod::kMaxPeriod)));
  else if (ch.portaTarget == 0)
    ch.portaTarget = tablePeriod(ch.noteIndex);
  if (ch.param != 0) ch.portaSpeed = ch.param;
}

void MusicVoice::startVibrato(ModChannel& ch) {
  ch.vibSpeed = ch.x;
  ch.vibDepth = ch.y;
  ch.vibPosition = 0;
}

void MusicVoice::startSampleOffset(ModChannel& ch) {
  // A zero parameter repeats the channel's last offset.
  if (ch.param != 0) ch.sampleOffset = uint32_t(ch.param) * 256;
  ch.position = ch.sampleOffset << 12;
}

void MusicVoice::jumpToOrder(int order) {
  if (loop_ || order > orderPosition_) {
    pendingJump_ = order;
    pendingRow_ = 0;
  } else {
    pendingJump_ = layout_.songLength;  // a jump back ends a song that does not loop
  }
}

void MusicVoice::breakPattern(const ModChannel& ch) {
  int target = 10 * ch.x + ch.y;  // the row is written in decimal digits
  if (target >= mod::kRows) target = 0;  // rows past the pattern do not exist
  pendingRow_ = target * layout_.channels;
  if (orderPosition_ + 1 < layout_.songLength)
    pendingJump_ = orderPosition_ + 1;
  else
    pendingJump_ = loop_ ? layout_.restart : layout_.songLength;
}

void MusicVoice::startExtended(ModChannel& ch, const mod::Note& note) {
  using mod::ExtendedEffect;
  switch (ExtendedEffect(ch.x)) {
    case ExtendedEffect::PatternLoop:
      loopPattern(ch);
      break;
    case ExtendedEffect::FineVolumeUp:
      ch.volume = std::min(ch.volume + ch.y, 64);
      updateEffective(ch);
      break;
    case ExtendedEffect::FineVolumeDown:
      ch.volume = std::max(ch.volume - ch.y, 0);
      updateEffective(ch);
      break;
    case ExtendedEffect::NoteCut:
      ch.cutCounter = ch.y;
      break;
    case ExtendedEffect::NoteDelay:
      ch.delayPeriod = note.period;
      ch.delayCounter = ch.y - 1;
      break;
    case ExtendedEffect::PatternDelay:
      patternDelay_ = ch.y;
      break;
    default:
      break;
  }
}

void MusicVoice::loopPattern(ModChannel& ch) {
  // E60 marks the row the loop returns to; E6y (y > 0) starts a loop of y repeats the
  // first time it is read and counts one down every time after.
  int remaining = -1;
  if (ch.loopActive) {
    if (ch.y != 0) remaining = ch.loopCount - 1;
  } else if (ch.y == 0) {
    ch.loopRow = rowOffset_;
  } else {
    remaining = ch.y;
    ch.loopActive = true;
  }
  if (remaining > 0) {
    pendingJump_ = orderPosition_;
    pendingRow_ = ch.loopRow;
    ch.loopCount = remaining;
  } else if (remaining == 0) {
    ch.loopActive = false;
  }
}

void MusicVoice::setSpeedOrTempo(int param) {
  // Up to 32 the parameter is ticks per row, above it beats per minute (2/5 of which
  // are ticks per second); zero changes nothing.
  if (param > 32) {
    ticksPerSecond_ = param * 2 / 5;
    computeSamplesPerTick();
  } else if (param != 0) {
    speed_ = param;
  }
}

void MusicVoice::advance() {
  const int channels = layout_.channels;
  if (pendingJump_ < 0) {
    rowOffset_ += channels;
    if (rowOffset_ >= channels * mod::kRows) {
      rowOffset_ = 0;
      ++orderPosition_;
      if (orderPosition_ >= layout_.songLength) {
        if (!loop_) {
          orderPosition_ = layout_.songLength - 1;
          ending_ = true;
          return;
        }
        orderPosition_ = layout_.restart;
      }
      currentPattern_ = layout_.orders[orderPosition_];
    }
    return;
  }
  const int jump = pendingJump_;
  pendingJump_ = -1;
  if (jump < layout_.songLength) {
    orderPosition_ = jump;
    currentPattern_ = layout_.orders[jump];
    rowOffset_ = pendingRow_;
  } else {
    ending_ = true;
  }
}

void MusicVoice::tickEffects(ModChannel& ch) {
  using mod::Effect;
  switch (ch.effect) {
    case Effect::Arpeggio:
      if (ch.param != 0) tickArpeggio(ch);
      break;
    case Effect::PortamentoUp:  // stops at the table's highest note
      setSlidePeriod(ch, std::max(ch.slidePeriod - ch.param, kHighestNotePeriod));
      break;
    case Effect::PortamentoDown:  // stops at its lowest
      setSlidePeriod(ch, std::min(ch.slidePeriod + ch.param, mod::kMaxPeriod));
      break;
    case Effect::TonePortamento:
      tickTonePortamento(ch);
      break;
    case Effect::TonePortamentoVolumeSlide:
      tickTonePortamento(ch);
      volumeSlide(ch);
      break;
    case Effect::Vibrato:
      tickVibrato(ch);
      break;
    case Effect::VibratoVolumeSlide:
      tickVibrato(ch);
      volumeSlide(ch);
      break;
    case Effect::VolumeSlide:
      volumeSlide(ch);
      break;
    case Effect::Extended:
      tickExtended(ch);
      break;
    default:
      break;
  }
}

void MusicVoice::tickArpeggio(ModChannel& ch) {
  ch.arpCounter = (ch.arpCounter + 1) % int(std::size(ch.arpSteps));
  ch.step = ch.arpSteps[ch.arpCounter];
}

void MusicVoice::setSlidePeriod(ModChannel& ch, int period) {
  ch.slidePeriod = period;
  ch.period = period;
  ch.step = stepOf(ch.period);
}

void MusicVoice::tickTonePortamento(ModChannel& ch) {
  if (ch.portaTarget == 0) return;
  if (ch.period > ch.portaTarget) {
    ch.period -= ch.portaSpeed;
    if (ch.period < ch.portaTarget || ch.period < 0) ch.period = ch.portaTarget;
  } else if (ch.period < ch.portaTarget) {
    ch.period += ch.portaSpeed;
    if (ch.period > ch.portaTarget) ch.period = ch.portaTarget;
  }
  ch.step = stepOf(ch.period);
}

void MusicVoice::tickVibrato(ModChannel& ch) {
  // The sine table holds the first half wave; the second half is its negation.
  const int halfWave = int(std::size(mod::kVibratoSine));
  const int q = ch.vibPosition;
  const int delta = q < halfWave ? (mod::kVibratoSine[q] * ch.vibDepth) >> 7
                                 : (-(mod::kVibratoSine[q - halfWave] * ch.vibDepth)) >> 7;
  // The swing may leave the table's 1..1712; the index is held inside it.
  ch.step = mixer_->stepFor(std::clamp(ch.period + delta, 1, mod::kMaxPeriod));
  ch.vibPosition += ch.vibSpeed;
  if (ch.vibPosition >= 2 * halfWave) ch.vibPosition -= 2 * halfWave;
}

void MusicVoice::tickExtended(ModChannel& ch) {
  if (mod::ExtendedEffect(ch.x) == mod::ExtendedEffect::NoteCut) {
    if (ch.cutCounter > 0) --ch.cutCounter;
    if (ch.cutCounter == 0) ch.effectiveVolume = 0;
  } else if (mod::ExtendedEffect(ch.x) == mod::ExtendedEffect::NoteDelay) {
    if (ch.delayCounter == -1) {
      ch.period = ch.delayPeriod;
      ch.step = stepOf(ch.period);
      ch.delayCounter = -2;
    } else if (ch.delayCounter >= 0) {
      --ch.delayCounter;
    }
  }
}

void MusicVoice::renderStep(int32_t& left, int32_t& right, bool stereoOut) {
  if (changed_) {
    changed_ = false;
    computeSamplesPerTick();
  }
  const int channels = layout_.channels;
  if (tickCounter_ < speed_) {
    if (sampleCounter_ < samplesPerTick_) {
      ++sampleCounter_;
    } else {
      sampleCounter_ = 0;
      ++tickCounter_;
      if (tickCounter_ != speed_)
        for (int c = 0; c < channels; ++c) tickEffects(channels_[c]);
    }
  } else if (patternDelay_ > 0) {
    --patternDelay_;
    tickCounter_ = 0;
  } else if (ending_) {
    // The last row has played out in full; the song ends here.
    stop();
    return;
  } else {
    readRow();
    advance();
    tickCounter_ = 0;
  }

  // The separation narrows every placement towards the centre alike: a side channel sits
  // at 64 + x or 192 - x, a placed one that share of its way from the centre.
  const int separationX = ((255 - panning_) * 64) >> 8;
  for (int c = 0; c < channels; ++c) {
    ModChannel& ch = channels_[c];
    if (ch.sample == 0) continue;
    const mod::SampleInfo& info = layout_.samples[ch.sample];
    if (!info.data) continue;
    if (info.loopLength != 0 && ch.position >= info.loopStart + info.loopLength) ch.position -= info.loopLength;
    if (ch.position >= info.length) continue;
    const int32_t v = info.data[ch.position >> 12];
    const int32_t e = ch.effectiveVolume;
    if (stereoOut) {
      ch.panning = ch.placement < 0 ? ((c & 1) ? 192 - separationX : 64 + separationX)
                                    : 128 + (((ch.placement - 128) * (64 - separationX)) >> 7);
      const int32_t r = (e * ch.panning) >> 8;
      left += (e - r) * 2 * v;
      right += r * 2 * v;
    } else {
      left += e * v;
    }
    ch.position += ch.step;
  }
}
