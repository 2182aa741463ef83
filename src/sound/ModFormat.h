// The MOD file layout (private to the sound folder): channel count from the signature,
// the song, the pattern block and the 31 sample headers, all checked against the size
// of the image so the player never reads outside it; and the replay's constant tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mod {

constexpr int kMaxChannels = 32;
constexpr int kSamples = 31;      // sample headers of a file, numbered from 1
constexpr int kRows = 64;
constexpr int kNotesPerRow = 84;   // 7 octaves of 12
constexpr int kFinetuneRows = 16;
constexpr int kMaxPeriod = 1712;
constexpr size_t kSignatureOffset = 1080;
constexpr size_t kPatternOffset = 1084;

struct SampleInfo {
  uint32_t length = 0;      // bytes, 20.12 fixed
  uint32_t loopStart = 0;   // bytes, 20.12 fixed
  uint32_t loopLength = 0;  // bytes, 20.12 fixed; 0 = no loop
  int volume = 0;           // 0..64 as stored (larger values are kept)
  int finetune = 0;         // 0..15, the period table row
  const int8_t* data = nullptr;  // none for an empty sample
};

struct Layout {
  int channels = 0;
  int songLength = 0;        // 1..128
  int restart = 0;           // order to continue at when looping
  int patterns = 0;
  const uint8_t* orders = nullptr;       // 128 pattern numbers
  const uint8_t* patternData = nullptr;  // patterns * channels * 256 bytes
  SampleInfo samples[kSamples + 1];  // 1..31; [0] unused
};

// The effect of a note: the command nibble of its third byte, as ProTracker numbers and
// names them. The parameter byte follows; x and y are its high and low nibble.
enum class Effect : uint8_t {
  Arpeggio = 0x0,                   // xy: the note, +x and +y semitones in turn each tick
  PortamentoUp = 0x1,               // period down by the parameter each tick
  PortamentoDown = 0x2,             // period up by the parameter each tick
  TonePortamento = 0x3,             // slide towards the row's note at the parameter's speed
  Vibrato = 0x4,                    // x speed, y depth
  TonePortamentoVolumeSlide = 0x5,  // goes on sliding to the note, plus a volume slide
  VibratoVolumeSlide = 0x6,         // goes on with the vibrato, plus a volume slide
  Tremolo = 0x7,                    // not played
  SetPanning = 0x8,                 // the channel's place: 0 left, 128 centre, 255 right
  SampleOffset = 0x9,               // start the sample parameter * 256 bytes in
  VolumeSlide = 0xA,                // x up or y down each tick
  PositionJump = 0xB,               // continue at that order after the row
  SetVolume = 0xC,
  PatternBreak = 0xD,               // continue at row x * 10 + y of the next order
  Extended = 0xE,                   // x picks an ExtendedEffect, y is its value
  SetSpeed = 0xF,                   // 1..32 ticks per row, larger values a tempo
};

// The E effects, picked by the parameter's high nibble.
enum class ExtendedEffect : uint8_t {
  Filter = 0x0,            // not played (a hardware filter of the original machine)
  FineSlideUp = 0x1,       // not played
  FineSlideDown = 0x2,     // not played
  GlissandoControl = 0x3,  // not played
  VibratoWaveform = 0x4,   // not played (the vibrato is always a sine)
  SetFinetune = 0x5,       // not played
  PatternLoop = 0x6,       // y 0 marks the loop's start, y > 0 plays it y more times
  TremoloWaveform = 0x7,   // not played
  FinePanning = 0x8,       // not played
  Retrigger = 0x9,         // not played
  FineVolumeUp = 0xA,      // volume up by y once, on the row
  FineVolumeDown = 0xB,    // volume down by y once, on the row
  NoteCut = 0xC,           // silence after y ticks
  NoteDelay = 0xD,         // start the row's note after y ticks
  PatternDelay = 0xE,      // hold the row for y more rows' time
  InvertLoop = 0xF,        // not played
};

// One note of a pattern row as stored in its four bytes.
struct Note {
  int sample = 0;  // 0: keep the channel's sample
  int period = 0;  // 0: no new note
  Effect effect = Effect::Arpeggio;
  int param = 0;
};
inline Note readNote(const uint8_t* bytes) {
  Note note;
  note.sample = (bytes[0] & 0xF0) | (bytes[2] >> 4);
  note.period = ((bytes[0] & 0x0F) << 8) | bytes[1];
  note.effect = Effect(bytes[2] & 0x0F);
  note.param = bytes[3];
  return note;
}

// 4 for M.K.-style signatures, N for "NCHN"/"NNCH"-style ones, else 0.
int channelCount(const uint8_t* signature);

enum class LayoutResult { Ok, Unsupported, Malformed };
// Reads the layout of a MOD image. Sample data that runs past the end of the image is
// cut at the end; a song or pattern block that does not fit is Malformed.
LayoutResult parse(const uint8_t* image, size_t size, Layout& out);

// Period table: 16 finetune rows x 84 notes (row 0 is finetune 0, rows 8..15 are -8..-1).
struct PeriodTable {
  int16_t entries[kFinetuneRows * kNotesPerRow] = {};
  constexpr PeriodTable();
};
extern const PeriodTable kPeriodTable;
extern const uint8_t kVibratoSine[32];

}  // namespace mod
