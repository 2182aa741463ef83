// The music: 4-channel ProTracker modules ("M.K.") composed from the song descriptions
// in content/music/*.song (key, mode, tempo, chord progressions, form, groove, lead
// voice). Channel 1 plays a melody built from motifs over the chords, channel 2 the bass,
// channel 3 the chords as tracker arpeggios or broken chords, channel 4 the drums. The
// instruments are synthesised here. Every song lasts at least a minute before it loops.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Content.h"
#include "Raster.h"

namespace fs = std::filesystem;

namespace {

const float TwoPi = 6.28318531f;
const int PatternRows = 64;
// Sixteen steps to a bar over 64 rows gives four bars to a pattern. That is why drums, bass,
// chords and melody all address rows as bar * StepsPerBar + step for bars 0..3, and why a pattern
// lasts 16 beats.
const int StepsPerBar = 16;

// Classic tracker periods, C-1 .. B-3.
const int Periods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
                         302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Values start at 1 because a cell's sample number 0 means no sample. InstrumentCount sizes the
// instrument vector, so each enum value indexes it directly and slot 0 stays an empty Sample.
enum Instrument { Lead = 1, Flute, Bell, Bass, Pad, Kick, Snare, HatClosed, HatOpen, InstrumentCount };
// Indexed by Instrument value, so entry 0 stays empty to line up with the enum starting at 1.
const char* InstrumentNames[] = {"", "lead", "flute", "bell", "bass", "pad", "kick", "snare", "hat", "open hat"};

struct Sample {
  std::string name;
  std::vector<int8_t> data;
  // writeModule halves these byte counts into 16-bit words, and a zero loopLength is written as
  // the no-loop pair 0/1.
  int loopStart = 0, loopLength = 0;  // bytes; 0 = no loop
  int volume = 64;
};

// Maps -1..1 to -127..127 with rounding, so -128 never appears. For example 0.5 gives lround(63.5)
// = 64, and 1.2 gives 152, which is clamped to 127.
int8_t s8(float v) { return int8_t(std::clamp(int(std::lround(v * 127)), -127, 127)); }

// One-cycle waveforms from harmonics (band-limited), repeated `cycles` times and looped.
Sample cycleSample(const std::string& name, int cycleLen, const std::vector<float>& harmonics, int cycles = 1) {
  Sample s;
  s.name = name;
  std::vector<float> v(size_t(cycleLen * cycles));
  float peak = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    // The phase restarts at 0 on every cycle, so all `cycles` repeats are sample-identical and the
    // whole-buffer loop joins without a step.
    float ph = float(i % size_t(cycleLen)) / cycleLen;
    // Harmonic h + 1 gets amplitude harmonics[h], so the list's first entry is the fundamental.
    for (size_t h = 0; h < harmonics.size(); ++h) v[i] += harmonics[h] * std::sin(TwoPi * ph * (h + 1));
    peak = std::max(peak, std::fabs(v[i]));
  }
  // Dividing by the peak puts the loudest point at 0.9 of full scale, about ±114 after s8,
  // whatever the harmonic amplitudes sum to.
  for (float x : v) s.data.push_back(s8(x / peak * 0.9f));
  s.loopStart = 0;
  // The loop spans the whole buffer, so the voice sustains for as long as the note is held.
  s.loopLength = int(s.data.size());
  return s;
}

// The bell is a decaying one-shot of 4096 samples with no loop, so it fades out on its own.
Sample bellSample() {
  Sample s;
  s.name = "bell";
  const int len = 4096;
  for (int i = 0; i < len; ++i) {
    // Its 32-sample period matches the lead and flute cycles, so noteFor needs no shift for it.
    float ph = float(i) / 32;  // 32-sample fundamental
    float t = float(i) / len;
    // Higher partials decay faster (3, 6, 9 and 14 per sample length), so the tone mellows as it
    // fades.
    float v = std::sin(TwoPi * ph) * std::exp(-t * 3) + 0.5f * std::sin(TwoPi * ph * 2) * std::exp(-t * 6) +
              0.3f * std::sin(TwoPi * ph * 3.0f) * std::exp(-t * 9) + 0.15f * std::sin(TwoPi * ph * 4) * std::exp(-t * 14);
    // The partial amplitudes sum to 1.95, so the 0.6 factor keeps most of the sum under full
    // scale, and s8 clamps anything beyond it.
    s.data.push_back(s8(v * 0.6f));
  }
  return s;
}

Sample drumSample(Instrument which) {
  Sample s;
  s.name = InstrumentNames[which];
  // t below is time in seconds at this many samples per second, so the envelope rates read as
  // per-second decays.
  const float rate = 8363;
  // A fixed seed per drum makes each drum's noise the same on every run while still differing
  // between drums.
  uint32_t seed = 12345u + uint32_t(which);
  auto noise = [&]() {
    // This is a linear congruential step. The next line maps its top 24 bits, 0..2^24-1, through
    // /2^23 - 1 into -1..1.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 8388608.0f - 1.0f;
  };
  // Kick 2400 samples, snare 2000, closed hat 500; the final branch, the open hat, gets 1800.
  int len = which == Kick ? 2400 : which == Snare ? 2000 : which == HatClosed ? 500 : 1800;
  float phase = 0, lp = 0, prev = 0;
  for (int i = 0; i < len; ++i) {
    float t = i / rate, v = 0;
    if (which == Kick) {
      // The kick's pitch sweeps from 168 Hz at t = 0 down towards 48 Hz, which gives its thump.
      float f = 48 + 120 * std::exp(-t * 30);
      phase += TwoPi * f / rate;
      // A short burst of noise on top of the decaying sine adds the attack click.
      v = std::sin(phase) * std::exp(-t * 9) + 0.3f * noise() * std::exp(-t * 150);
    } else if (which == Snare) {
      phase += TwoPi * 185 / rate;
      float n = noise();
      // This one-pole low-pass dulls the noise into a snare rattle, and the sine adds a 185 Hz
      // body.
      lp += 0.5f * (n - lp);
      v = 0.5f * std::sin(phase) * std::exp(-t * 25) + 0.8f * lp * std::exp(-t * 14);
    } else {
      float n = noise();
      float hp = n - prev;  // crude high-pass for a metallic hiss
      prev = n;
      // Only the decay separates the two hats: closed dies at 60 per second, open at 9.
      v = 0.7f * hp * std::exp(-t * (which == HatClosed ? 60.0f : 9.0f));
    }
    // Every drum sample is left unlooped (loopLength 0), so it plays once per hit.
    s.data.push_back(s8(std::clamp(v, -1.0f, 1.0f)));
  }
  return s;
}

std::vector<Sample> makeInstruments() {
  std::vector<Sample> s(InstrumentCount);
  s[Lead] = cycleSample("lead", 32, {1, 0.7f, 0.45f, 0.2f, 0.28f, 0.12f, 0.14f, 0.05f});   // reedy pulse
  s[Flute] = cycleSample("flute", 32, {1, 0.25f, 0.12f, 0.03f});                          // soft whistle
  s[Bell] = bellSample();
  s[Bass] = cycleSample("bass", 64, {1, 0.55f, 0.33f, 0.22f, 0.14f, 0.08f});               // round saw
  // Without a loop start of its own, the drum and bell volumes stay at the default 64.
  s[Bass].volume = 56;  // the downbeat's loudness: every bass note sets its own anyway
  s[Pad] = cycleSample("pad", 32, {1, 0.5f, 0.33f, 0.25f, 0.2f, 0.16f});                   // bright saw
  for (Instrument d : {Kick, Snare, HatClosed, HatOpen}) s[d] = drumSample(d);
  return s;
}

// ---- Song description -----------------------------------------------------------------

struct Song {
  // These defaults apply whenever a .song file leaves the setting out.
  std::string source, file, title, groove = "drive", lead = "lead", chords = "stabs";
  // key is a semitone 0..11 above C. leadOctave shifts the melody base by whole octaves.
  int tempo = 125, key = 0, seed = 1, leadOctave = 0;
  std::vector<int> mode;                        // semitone steps of the scale
  std::vector<std::vector<std::pair<int, bool>>> progressions;  // degree, seventh
  // Letters A..H pick progressions by file order. An upper-case letter adds a melody and a
  // lower-case one leaves it out.
  std::string form;
};

// Sharp and flat spellings map to the same semitone. An unknown name returns false and leaves
// `key` unchanged.
bool parseKey(const std::string& v, int& key) {
  static const std::map<std::string, int> names = {{"C", 0},  {"C#", 1}, {"Db", 1}, {"D", 2},  {"D#", 3}, {"Eb", 3},
                                                   {"E", 4},  {"F", 5},  {"F#", 6}, {"Gb", 6}, {"G", 7},  {"G#", 8},
                                                   {"Ab", 8}, {"A", 9},  {"A#", 10}, {"Bb", 10}, {"B", 11}};
  auto it = names.find(v);
  if (it == names.end()) return false;
  key = it->second;
  return true;
}

// Each mode is seven semitone offsets from the tonic, indexed by scale degree 0..6. "harmonic" is
// harmonic minor.
bool parseMode(const std::string& v, std::vector<int>& mode) {
  static const std::map<std::string, std::vector<int>> modes = {
      {"major", {0, 2, 4, 5, 7, 9, 11}},      {"minor", {0, 2, 3, 5, 7, 8, 10}},
      {"dorian", {0, 2, 3, 5, 7, 9, 10}},     {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
      {"harmonic", {0, 2, 3, 5, 7, 8, 11}},   {"lydian", {0, 2, 4, 6, 7, 9, 11}}};
  auto it = modes.find(v);
  if (it == modes.end()) return false;
  mode = it->second;
  return true;
}

// A trailing '7' marks a seventh chord, and the numeral becomes a 0-based degree. For example "V7"
// gives (4, true) and "vii" gives (6, false). "7" alone or an empty word fails.
bool parseNumeral(std::string v, std::pair<int, bool>& chord) {
  chord.second = !v.empty() && v.back() == '7';
  if (chord.second) v.pop_back();
  // Lower-casing lets "IV" and "iv" name the same degree. Case does not choose major or minor
  // here; the mode decides that.
  for (char& ch : v) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  static const char* numerals[] = {"i", "ii", "iii", "iv", "v", "vi", "vii"};
  for (int i = 0; i < 7; ++i)
    if (v == numerals[i]) {
      chord.first = i;
      return true;
    }
  return false;
}

std::string trim(const std::string& s) {
  // Carriage returns count as blank, so lines ending in CRLF parse the same as LF. An all-blank
  // line gives "".
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool parseSong(const std::string& path, Song& song) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "contentgen: cannot read %s\n", path.c_str());
    return false;
  }
  song.source = path;
  std::string line;
  // This is the current line number, used by fail for "path:line" messages.
  int number = 0;
  bool hasKey = false, hasMode = false;
  // fail returns false so every error site can simply `return fail(...)`. The first error stops
  // parsing.
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), number, why.c_str());
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    // Everything from the first '#' on a line is dropped before the line is parsed.
    if (hash != std::string::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected 'name = value'");
    std::string k = trim(line.substr(0, eq)), v = trim(line.substr(eq + 1));
    // The whole value must be a decimal integer within lo..hi. Trailing characters or an empty
    // value fail and leave `out` unchanged.
    auto number_ = [&](int lo, int hi, int& out) {
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < lo || n > hi) return false;
      out = int(n);
      return true;
    };
    // A repeated scalar setting overwrites the earlier one. Repeated progression lines append, and
    // repeated form lines concatenate.
    if (k == "file") song.file = v;
    else if (k == "title") song.title = v;
    else if (k == "tempo") { if (!number_(60, 200, song.tempo)) return fail("tempo must be 60..200 beats per minute"); }
    else if (k == "seed") { if (!number_(0, 1000000, song.seed)) return fail("seed must be 0..1000000"); }
    else if (k == "octave") { if (!number_(-1, 1, song.leadOctave)) return fail("octave must be -1, 0 or 1"); }
    else if (k == "key") { if (!parseKey(v, song.key)) return fail("unknown key '" + v + "'"); hasKey = true; }
    else if (k == "mode") { if (!parseMode(v, song.mode)) return fail("unknown mode '" + v + "'"); hasMode = true; }
    else if (k == "groove") {
      if (v != "drive" && v != "shuffle" && v != "halftime" && v != "march" && v != "reel" && v != "calm")
        return fail("unknown groove '" + v + "'");
      song.groove = v;
    } else if (k == "lead") {
      if (v != "lead" && v != "flute" && v != "bell") return fail("unknown lead voice '" + v + "'");
      song.lead = v;
    } else if (k == "chords") {
      if (v != "stabs" && v != "sustain" && v != "broken") return fail("unknown chord style '" + v + "'");
      song.chords = v;
    } else if (k == "progression") {
      std::vector<std::pair<int, bool>> chords;
      std::istringstream words(v);
      std::string w;
      while (words >> w) {
        std::pair<int, bool> ch;
        if (!parseNumeral(w, ch)) return fail("'" + w + "' is not a chord numeral (I..VII, optional 7)");
        chords.push_back(ch);
      }
      // Four chords means one per bar; eight means two per bar over the section's four bars.
      if (chords.size() != 4 && chords.size() != 8) return fail("a progression holds 4 or 8 chords (one or two per bar)");
      // Progressions are numbered in file order, so the first progression line is letter A.
      song.progressions.push_back(chords);
    } else if (k == "form") {
      for (char ch : v) {
        if (ch == ' ') continue;
        int idx = std::toupper(static_cast<unsigned char>(ch)) - 'A';
        // The letter keeps its case in song.form because the case later decides whether the
        // section gets a melody.
        if (idx < 0 || idx > 7) return fail("form letters are A..H (lower case: without melody)");
        song.form += ch;
      }
    } else
      return fail("unknown setting '" + k + "'");
  }
  number = 0;
  // The output name only has to contain ".mod" somewhere. The same name from two songs is rejected
  // later in makeMusic.
  if (song.file.empty() || song.file.find(".mod") == std::string::npos) return fail("missing 'file = ....mod'");
  if (!hasKey || !hasMode) return fail("missing 'key' or 'mode'");
  if (song.progressions.empty() || song.form.empty()) return fail("missing 'progression' or 'form'");
  // Each form letter must have a progression. For example, with two progression lines only A, B, a
  // and b are allowed.
  for (char ch : song.form)
    if (std::toupper(static_cast<unsigned char>(ch)) - 'A' >= int(song.progressions.size()))
      return fail(std::string("form letter '") + ch + "' has no progression line");
  return true;
}

// ---- Composition ----------------------------------------------------------------------

struct Cell {
  int note = -1;     // 0..35 or -1
  // 0 means no sample; otherwise this is an Instrument value.
  int sample = 0;
  int effect = 0, param = 0;
  // This flag separates "no effect" from effect 0 with param 0, which is an arpeggio code. It also
  // lets fx keep the first effect written.
  bool hasEffect = false;
};

struct Pattern {
  // Channel use is fixed: 0 melody, 1 bass, 2 chords, 3 drums.
  Cell cells[PatternRows][4];
  // set replaces the note and sample but leaves any effect already on the cell.
  void set(int row, int ch, int note, int sample) {
    cells[row][ch].note = note, cells[row][ch].sample = sample;
  }
  void fx(int row, int ch, int effect, int param) {
    if (cells[row][ch].hasEffect) return;  // the first effect written wins
    cells[row][ch].effect = effect, cells[row][ch].param = param, cells[row][ch].hasEffect = true;
  }
};

struct Composer {
  // The composer keeps a reference, so the Song must outlive it.
  const Song& song;
  explicit Composer(const Song& s) : song(s) {}

  // MIDI-like pitch of a scale degree (any integer; 7 = the octave) above the key at `base`.
  int pitch(int degree, int base) const {
    // This is floor division, so negative degrees fall into the octave below. For example degree
    // -1 gives oct -1 and d 6, the seventh step an octave down.
    int oct = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - oct * 7;
    // For key 0, major, degree 9 at base 48: oct 1 and d 2 give 48 + 12 + 4 = 64.
    return base + song.key + oct * 12 + song.mode[size_t(d)];
  }
  // Tracker note index of a pitch for a 32-sample-cycle voice (C-1 = pitch 48).
  static int noteFor(int p, int cycleShift = 0) {
    // Out-of-range pitches fold by octaves into the 36 tracker notes. For example pitch 86 gives
    // 38, folded to 26.
    int n = p - 48 + cycleShift;
    while (n < 0) n += 12;
    while (n > 35) n -= 12;
    return n;
  }
  std::vector<int> chordDegrees(std::pair<int, bool> ch) const {
    // The chord is stacked thirds in scale degrees, so it follows the mode. A seventh adds degree
    // + 6.
    std::vector<int> d = {ch.first, ch.first + 2, ch.first + 4};
    if (ch.second) d.push_back(ch.first + 6);
    return d;
  }

  // Each step holds at most one hit on channel 3. All hits use note index 12, the sample picks the
  // drum, and Cxx sets the loudness.
  void drums(Pattern& p, int bar, bool fill, Rng& rng) const {
    const std::string& g = song.groove;
    for (int s = 0; s < StepsPerBar; ++s) {
      int row = bar * StepsPerBar + s;
      // Instrument(0) means no hit on this step.
      Instrument hit = Instrument(0);
      int vol = 40;
      if (g == "drive" || g == "reel") {
        // The odd bars add a kick on step 10.
        if (s == 0 || s == 8 || (s == 10 && bar % 2)) hit = Kick, vol = 64;
        else if (s == 4 || s == 12) hit = Snare, vol = 52;
        else if (s % 2 == 0) hit = HatClosed, vol = 26;
        else if (g == "reel") hit = HatClosed, vol = 16;
      } else if (g == "shuffle") {
        if (s == 0 || s == 7 || s == 10) hit = Kick, vol = 60;
        else if (s == 4 || s == 12) hit = Snare, vol = 50;
        else if (s % 4 == 0 || s % 4 == 3) hit = HatClosed, vol = s % 4 == 3 ? 18 : 28;
      } else if (g == "halftime") {
        if (s == 0 || s == 6) hit = Kick, vol = 64;
        else if (s == 8) hit = Snare, vol = 56;
        else if (s % 4 == 2) hit = HatOpen, vol = 20;
        else if (s % 2 == 0) hit = HatClosed, vol = 22;
      } else if (g == "march") {
        if (s == 0 || s == 8) hit = Kick, vol = 60;
        else if (s == 4 || s == 12 || s == 14 || s == 15) hit = Snare, vol = s > 12 ? 36 : 50;
        else if (s % 2 == 0) hit = HatClosed, vol = 22;
      } else {  // calm
        if (s == 0) hit = Kick, vol = 44;
        else if (s == 8) hit = Snare, vol = 30;
        else if (s % 4 == 2) hit = HatClosed, vol = 16;
      }
      // The fill covers the last four steps: even steps kick and odd steps snare (calm uses only
      // snares), with volume rising 30, 38, 46, 54.
      if (fill && s >= 12) hit = (s % 2 || g == "calm") ? Snare : Kick, vol = 30 + (s - 12) * 8;
      // rng is drawn only inside a fill, so sections without fills use no random numbers here.
      if (fill && s >= 12 && rng.below(4) == 0) hit = Snare;
      if (hit) {
        p.set(row, 3, 12, hit);
        // On row 0 this volume is later replaced by composeSong's tempo effect.
        p.fx(row, 3, 0xC, vol);
      }
    }
  }

  // Bass line of one bar; the second half follows `second` when the bar holds two chords.
  void bass(Pattern& p, int bar, std::pair<int, bool> first, std::pair<int, bool> second,
            std::pair<int, bool> next) const {
    const std::string& g = song.groove;
    // Steps 0..7 follow the bar's first chord and steps 8..15 the second. All bass pitches use
    // base 36.
    auto rootOf = [&](int step) { return pitch((step < 8 ? first : second).first, 36); };
    auto fifthOf = [&](int step) { return pitch((step < 8 ? first : second).first + 4, 36); };
    auto thirdOf = [&](int step) { return pitch((step < 8 ? first : second).first + 2, 36); };
    // The bass cycle is 64 samples: one octave lower than the lead for the same note index.
    auto put = [&](int step, int pitchValue, int vol, int slide) {
      int row = bar * StepsPerBar + step;
      // The extra octave in the note index cancels the 64-sample cycle's octave drop, so the bass
      // sounds at the pitch asked for.
      p.set(row, 1, noteFor(pitchValue, 12), Bass);
      p.fx(row, 1, 0xC, vol);
      // Axy with x = 0 slides the volume down on the next row. The puts below are always at least
      // two steps apart, so a slide never takes the row holding the next note's volume.
      if (slide && row + 1 < PatternRows) p.fx(row + 1, 1, 0xA, slide);
    };
    if (g == "drive" || g == "reel") {
      // These are eighth notes, with steps 6 and 14 an octave up. Quarter-beat steps (s % 4 == 0)
      // are louder, 56 against 44.
      for (int s = 0; s < 16; s += 2) put(s, (s % 8 == 6) ? rootOf(s) + 12 : rootOf(s), s % 4 ? 44 : 56, 0x02);
    } else if (g == "shuffle") {
      put(0, rootOf(0), 52, 0x01);
      put(4, thirdOf(4), 48, 0x01);
      put(8, fifthOf(8), 52, 0x01);
      put(10, fifthOf(10), 34, 0x03);
      put(12, rootOf(12) + 12, 48, 0x01);
    } else if (g == "halftime") {
      put(0, rootOf(0), 60, 0x01);
      put(6, rootOf(6), 44, 0x02);
      put(10, fifthOf(10), 48, 0x01);
    } else if (g == "march") {
      put(0, rootOf(0), 56, 0x02);
      put(4, fifthOf(4) - 12, 48, 0x02);
      put(8, rootOf(8), 56, 0x02);
      put(12, fifthOf(12) - 12, 48, 0x02);
    } else {  // calm: roots and a scale step leading into the next chord
      // `here` is the bar's last chord. Step 12 lands one scale step short of the next chord's
      // root. For example here 0 and target 3 give degree 2; a matching target repeats it.
      int target = next.first, here = (first == second ? first : second).first;
      put(0, rootOf(0), 52, 0);
      put(8, fifthOf(8), 44, 0);
      put(12, pitch(target > here ? target - 1 : target == here ? here : target + 1, 36), 40, 0x01);
    }
  }

  void chords(Pattern& p, int bar, int firstStep, int steps, std::pair<int, bool> ch) const {
    std::vector<int> d = chordDegrees(ch);
    int root = pitch(d[0], 48);
    int x = pitch(d[1], 48) - root, y = pitch(d[2], 48) - root;
    int arp = (x & 15) << 4 | (y & 15);
    for (int s = firstStep; s < firstStep + steps; ++s) {
      int row = bar * StepsPerBar + s;
      if (song.chords == "broken") {
        if (s % 2 == 0) {
          // On even steps the broken style cycles through the chord tones, then the root an octave
          // up. A triad gives d0, d1, d2, d0 + 7 on steps 0, 2, 4, 6.
          int idx = (s / 2) % int(d.size() + 1);
          int deg = idx < int(d.size()) ? d[size_t(idx)] : d[0] + 7;
          p.set(row, 2, noteFor(pitch(deg, 60)), Bell);
          p.fx(row, 2, 0xC, 30);
        }
      } else if (song.chords == "stabs") {
        // The stab row gets its volume first, so the arpeggio write on the same row is dropped.
        // Step 3 cuts the volume to 0, so each stab sounds for one step.
        if (s % 4 == 2) {
          p.set(row, 2, noteFor(root), Pad);
          p.fx(row, 2, 0xC, 26);
        }
        if (s % 4 == 3) p.fx(row, 2, 0xC, 0);
        else p.fx(row, 2, 0x0, arp);
      } else {  // sustain
        // Sustain strikes once at the chord's first step and keeps the arpeggio running on every
        // following row.
        if (s == firstStep) {
          p.set(row, 2, noteFor(root), Pad);
          p.fx(row, 2, 0xC, 20);
        } else {
          p.fx(row, 2, 0x0, arp);
        }
      }
    }
  }

  // A melody for one 4-bar section: bars 1 and 3 share a motif, bar 4 cadences.
  void melody(Pattern& p, const std::vector<std::pair<int, bool>>& prog, Rng& rng, int register_) const {
    // An 'x' marks a note onset among the 16 steps. Each pair gives the rhythm for bars 1 and 3,
    // then bar 2.
    static const char* rhythms[][2] = {
        {"x.x.x...x.x.x...", "x...x.x.x.......",},
        {"x..x..x.x.x.x...", "x.x.x.x.x.......",},
        {"x...x...x.x.x.x.", "x.....x.x...x...",},
        {"x.xxx.x.x...x.x.", "x.x.x...x.......",},
    };
    static const char* calmRhythms[][2] = {{"x.......x...x...", "x...........x..."}, {"x.....x.x.......", "x...x...x......."}};
    // Calm and halftime grooves take the sparser rhythms. The rhythm choice is the first draw from
    // the melody's rng.
    bool calm = song.groove == "calm" || song.groove == "halftime";
    int r = calm ? rng.below(2) : rng.below(4);
    const char* a = calm ? calmRhythms[r][0] : rhythms[r][0];
    const char* b = calm ? calmRhythms[r][1] : rhythms[r][1];
    int instrument = song.lead == "flute" ? Flute : song.lead == "bell" ? Bell : Lead;
    // The tonic nearest middle C keeps every key's melody in the same comfortable range.
    int base = (song.key <= 5 ? 60 : 48) + 12 * song.leadOctave;
    // register_ comes from section: 2 for progression B, -1 for C, otherwise 0.
    int cur = 2 + register_;  // scale degree relative to the key at `base`
    std::vector<int> motifSteps;
    std::vector<int> motifMoves;
    auto chordAt = [&](int bar, int step) {
      // With eight chords, steps 8..15 take the bar's second chord.
      return prog.size() == 8 ? prog[size_t(bar * 2 + (step >= 8))] : prog[size_t(bar)];
    };
    auto nearestChordTone = [&](int deg, std::pair<int, bool> ch) {
      int best = deg, bestD = 99;
      for (int d : chordDegrees(ch))
        for (int o = -14; o <= 14; o += 7) {
          int c = d + o;
          if (std::abs(c - deg) < bestD) bestD = std::abs(c - deg), best = c;
        }
      return best;
    };
    auto place = [&](int bar, int step, int deg, int len) {
      // The clamp keeps notes from three degrees below the tonic to eleven above. The clamped
      // degree is returned, so cur follows what actually plays.
      deg = std::clamp(deg, -3, 11);
      int row = bar * StepsPerBar + step;
      p.set(row, 0, noteFor(pitch(deg, base)), instrument);
      p.fx(row, 0, 0xC, instrument == Bell ? 44 : 34);
      // Notes of six or more steps get vibrato (speed 4, depth 3) from their third row on, except
      // bells. Otherwise, notes of three steps or more dip to volume 8 on their last row unless
      // the groove is calm.
      if (len >= 6 && instrument != Bell && row + 2 < PatternRows)
        for (int k = 2; k < len && row + k < PatternRows; ++k) p.fx(row + k, 0, 0x4, 0x43);  // vibrato on long notes
      else if (len >= 3 && row + len - 1 < PatternRows && song.groove != "calm")
        p.fx(row + len - 1, 0, 0xC, 8);  // short release before the next note
      return deg;
    };
    for (int bar = 0; bar < 4; ++bar) {
      // Bars 1 and 3 share rhythm a, which keeps the motif's note count equal for the repeat in
      // bar 3. Bar 4 uses a fixed cadence rhythm.
      const char* rh = bar == 3 ? (calm ? "x.......x......." : "x...x...x.......") : (bar % 2 ? b : a);
      std::vector<int> steps;
      for (int s = 0; s < 16; ++s)
        if (rh[s] == 'x') steps.push_back(s);
      for (size_t i = 0; i < steps.size(); ++i) {
        int s = steps[i];
        // A note lasts until the next onset, or until the end of the bar for the last note.
        int len = (i + 1 < steps.size() ? steps[i + 1] : 16) - s;
        auto ch = chordAt(bar, s);
        int deg;
        // Bar 3 replays bar 1's steps relative to the current degree, so the contour returns
        // transposed. Notes on beat steps still snap to the new chord.
        if (bar == 2 && i < motifMoves.size()) {
          // Repeat the first bar's contour over the new chord.
          deg = cur + motifMoves[i];
          if (s % 4 == 0) deg = nearestChordTone(deg, ch);
        } else if (bar == 3 && i + 1 == steps.size()) {
          deg = nearestChordTone(cur, {ch.first, false});
          int rootDeg = ch.first;
          while (rootDeg < cur - 3) rootDeg += 7;
          while (rootDeg > cur + 3) rootDeg -= 7;
          deg = rng.below(2) ? rootDeg : deg;
        } else {
          // A zero step becomes ±1. Above degree 8 the melody is forced down, and below 0 it is
          // forced up.
          int move = rng.below(5) - 2;  // -2..2 scale steps
          if (move == 0) move = rng.below(2) ? 1 : -1;
          if (cur > 8) move = -std::abs(move);
          if (cur < 0) move = std::abs(move);
          deg = cur + move;
          if (s % 4 == 0) deg = nearestChordTone(deg, ch);
        }
        // Bar 1's moves are recorded before place clamps them.
        if (bar == 0) motifMoves.push_back(deg - cur), motifSteps.push_back(s);
        cur = place(bar, s, deg, len);
      }
    }
  }

  Pattern section(int progIndex, bool withMelody, int variant) const {
    Pattern p;
    const auto& prog = song.progressions[size_t(progIndex)];
    // This seed includes the variant, so repeats of a letter get different fills. The melody's
    // seed leaves out the variant, so the two variants share one tune.
    Rng rng(uint32_t(song.seed * 977 + progIndex * 131 + variant * 7));
    Rng melodyRng(uint32_t(song.seed * 31 + progIndex * 1009));  // same letter, same tune
    for (int bar = 0; bar < 4; ++bar) {
      std::pair<int, bool> first = prog.size() == 8 ? prog[size_t(bar * 2)] : prog[size_t(bar)];
      std::pair<int, bool> second = prog.size() == 8 ? prog[size_t(bar * 2 + 1)] : first;
      // The last bar's next chord wraps to the progression's first chord.
      std::pair<int, bool> next = prog.size() == 8 ? prog[size_t((bar * 2 + 2) % 8)] : prog[size_t((bar + 1) % 4)];
      // Only odd variants end with a fill, on their fourth bar.
      drums(p, bar, bar == 3 && variant % 2 == 1, rng);
      bass(p, bar, first, second, next);
      // A bar splits into two chord halves only when its two chords differ.
      if (first == second) {
        chords(p, bar, 0, 16, first);
      } else {
        chords(p, bar, 0, 8, first);
        chords(p, bar, 8, 8, second);
      }
    }
    if (withMelody) melody(p, prog, melodyRng, progIndex == 1 ? 2 : progIndex == 2 ? -1 : 0);
    return p;
  }
};

Bytes writeModule(const Song& song, const std::vector<Pattern>& patterns, const std::vector<int>& order,
                  const std::vector<Sample>& samples) {
  Bytes b;
  // MOD header words are big-endian.
  auto put16 = [&](int v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  };
  // The title is cut or padded with zero bytes to exactly 20 bytes.
  std::string title = song.title.substr(0, 20);
  title.resize(20, '\0');
  b.insert(b.end(), title.begin(), title.end());
  for (int i = 1; i <= 31; ++i) {
    // s is a copy, so the padding below leaves the shared instruments unchanged. Slots beyond the
    // instruments are written as empty samples.
    Sample s = i < int(samples.size()) ? samples[size_t(i)] : Sample{};
    if (s.data.size() % 2) s.data.push_back(0);
    std::string name = s.name.substr(0, 22);
    name.resize(22, '\0');
    b.insert(b.end(), name.begin(), name.end());
    // Lengths are stored in 16-bit words, so odd data was padded above.
    put16(int(s.data.size() / 2));
    b.push_back(0);  // finetune
    b.push_back(uint8_t(s.data.empty() ? 0 : s.volume));
    // Unlooped samples get the loop pair 0/1.
    if (s.loopLength > 0) {
      put16(s.loopStart / 2);
      put16(s.loopLength / 2);
    } else {
      put16(0);
      put16(1);
    }
  }
  // composeSong caps the order list at 100, so its length fits this byte and the 128-entry table.
  b.push_back(uint8_t(order.size()));
  b.push_back(0);  // restart at the first order
  for (int i = 0; i < 128; ++i) b.push_back(uint8_t(i < int(order.size()) ? order[size_t(i)] : 0));
  b.insert(b.end(), {'M', '.', 'K', '.'});
  // Each cell is four bytes: the sample's high nibble plus the 12-bit period, the period's low
  // byte, the sample's low nibble plus the effect, then the param. For example kick (6) on note 12
  // (period 428) with C40 gives 01 AC 6C 40.
  for (const Pattern& p : patterns)
    for (int row = 0; row < PatternRows; ++row)
      for (int ch = 0; ch < 4; ++ch) {
        const Cell& c = p.cells[row][ch];
        int period = c.note >= 0 ? Periods[c.note] : 0;
        // An empty note writes sample 0 even if the cell holds one.
        int smp = c.note >= 0 ? c.sample : 0;
        int eff = c.hasEffect ? c.effect : 0, par = c.hasEffect ? c.param : 0;
        b.push_back(uint8_t((smp & 0xF0) | (period >> 8)));
        b.push_back(uint8_t(period & 0xFF));
        b.push_back(uint8_t((smp & 0x0F) << 4 | (eff & 0x0F)));
        b.push_back(uint8_t(par));
      }
  // Data follows in header order from slot 1, with the same odd-length padding the header counted.
  for (int i = 1; i < int(samples.size()); ++i) {
    for (int8_t v : samples[size_t(i)].data) b.push_back(uint8_t(v));
    if (samples[size_t(i)].data.size() % 2) b.push_back(0);
  }
  return b;
}

bool composeSong(const Song& song, const std::vector<Sample>& instruments, Bytes& out) {
  Composer composer(song);
  // Enough sections for at least 62 seconds: a pattern is 16 beats.
  double patternSeconds = 16 * 60.0 / song.tempo;
  std::string form = song.form;
  while (form.size() * patternSeconds < 62.0) form += song.form.substr(form.size() % song.form.size(), 1);
  if (form.size() > 100) {
    std::fprintf(stderr, "%s: error: the form is too long for one module\n", song.source.c_str());
    return false;
  }
  std::vector<Pattern> patterns;
  std::vector<int> order;
  // made maps letter plus variant to a pattern index, so repeated sections reuse one pattern.
  std::map<std::string, int> made;
  std::map<char, int> seen;
  for (char letter : form) {
    // Occurrences of the same letter alternate between variants 0 and 1. Case matters, so 'A' and
    // 'a' are counted separately.
    int variant = seen[letter]++ % 2;
    std::string id = std::string(1, letter) + char('0' + variant);
    auto it = made.find(id);
    if (it == made.end()) {
      int prog = std::toupper(static_cast<unsigned char>(letter)) - 'A';
      Pattern p = composer.section(prog, std::isupper(static_cast<unsigned char>(letter)) != 0, variant);
      it = made.emplace(id, int(patterns.size())).first;
      patterns.push_back(p);
    }
    order.push_back(it->second);
  }
  // Every pattern states the tempo on its first row (the drum channel gives up that
  // row's volume), so the song and its loop restart always run at the song's tempo; the
  // speed stays at the default 6 ticks per row, four rows to a beat.
  for (Pattern& p : patterns) {
    Cell& c = p.cells[0][3];
    // This is written directly rather than through fx, so it replaces the drum's volume effect on
    // row 0.
    c.effect = 0xF, c.param = song.tempo, c.hasEffect = true;
  }
  // Where the parts stand (8xx: 0 left, 128 middle, 255 right): the bass and the drums
  // near the middle, the lead a little left, the chords on their channel's left side.
  // Left on their channels' sides, the bass and the drums (channels 2 and 4, both on the
  // right) would pull the whole song there. Every pattern says so on each part's first
  // row without an effect (a bass note whose set-volume only repeats its sample's volume
  // gives that up too), so a song resumed anywhere has its parts in place; the notes and
  // volumes stay exactly as they were.
  const int placements[4] = {0x40, 0x90, -1, 0xD0};
  for (Pattern& p : patterns)
    for (int ch = 0; ch < 4; ++ch) {
      if (placements[ch] < 0) continue;
      for (int row = 0; row < PatternRows; ++row) {
        Cell& c = p.cells[row][ch];
        // A bass note's Cxx that only restates the sample volume is redundant, because the note
        // already sets that volume, so the pan can take its place.
        const bool repeatsVolume = c.note >= 0 && c.sample == Bass && c.hasEffect && c.effect == 0xC &&
                                   c.param == instruments[Bass].volume;
        if (!c.hasEffect || repeatsVolume) {
          c.effect = 0x8, c.param = placements[ch], c.hasEffect = true;
          // Only the first free row per channel gets the pan. A channel with no free row has no
          // placement in that pattern.
          break;
        }
      }
    }
  out = writeModule(song, patterns, order, instruments);
  return true;
}

}  // namespace

bool makeMusic(Content& c) {
  std::vector<std::string> files;
  std::error_code ec;
  // With an error_code the iteration does not throw; a missing directory sets ec and yields no
  // files.
  for (const auto& e : fs::directory_iterator(c.sourceDir + "/music", ec))
    if (e.path().extension() == ".song") files.push_back(e.path().string());
  if (ec || files.empty()) {
    std::fprintf(stderr, "contentgen: no songs in %s/music\n", c.sourceDir.c_str());
    return false;
  }
  // Sorting gives the same order of songs and error reports on every run.
  std::sort(files.begin(), files.end());
  // The instruments are synthesised once and written into every module.
  std::vector<Sample> instruments = makeInstruments();
  for (const std::string& f : files) {
    Song song;
    if (!parseSong(f, song)) return false;
    Bytes data;
    if (!composeSong(song, instruments, data)) return false;
    // The check covers songs from this loop and any resource already stored under the same name.
    if (c.resources.count(song.file)) {
      std::fprintf(stderr, "%s: error: %s is produced twice\n", f.c_str(), song.file.c_str());
      return false;
    }
    c.resources[song.file] = std::move(data);
  }
  return true;
}
