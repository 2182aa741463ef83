// Wave loading: PCM layouts, the format chunk's length, chunk search, Microsoft ADPCM
// (checked against a small encoder written here), and files that are cut short or lie
// about their sizes: refused or cut, never read outside the file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SoundFixtures.h"
#include "sound/Sound.h"

namespace {

using fixtures::WavSpec;

// Loads a whole byte vector and returns the loader's result code.
int load(WaveSample& w, const std::vector<uint8_t>& file) { return w.loadFromMemory(file.data(), file.size()); }

// Predictor coefficient pairs scaled by 256, indexed by a block's predictor byte. adpcmSpec writes
// them into the format chunk, and the encoder uses them to predict.
const int16_t StandardCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
const int Adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// A plain Microsoft ADPCM encoder: per channel a fixed predictor, nibbles chosen by
// rounding the prediction error, the decoder's own state update mirrored.
std::vector<uint8_t> encodeAdpcm(const std::vector<int16_t>& pcm, int channels, int blockAlign,
                                 const int predictor[2]) {
  // Frames per block per channel: the two samples in the 7-byte per-channel header, plus two
  // nibbles for each byte left. Mono with 256-byte blocks gives 2 + 249 * 2 = 500, stereo with 512
  // gives 2 + 498 = 500, and mono with 64 gives 116.
  const int perBlock = 2 + (blockAlign - 7 * channels) * 2 / channels;
  const size_t frames = pcm.size() / channels;
  std::vector<uint8_t> out;
  // One block per pass. The last block may start close to the end and is filled past it.
  for (size_t start = 0; start < frames; start += perBlock) {
    size_t blockStart = out.size();
    int s1[2], s2[2], delta[2];
    for (int c = 0; c < channels; ++c) out.push_back(uint8_t(predictor[c]));
    for (int c = 0; c < channels; ++c) { delta[c] = 16; fixtures::put16(out, 16); }
    // The header stores the second frame (s1) before the first (s2). The decoder emits s2 and then
    // s1 ahead of the nibbles.
    for (int c = 0; c < channels; ++c) { s1[c] = pcm[(start + 1) * channels + c]; fixtures::put16(out, uint16_t(s1[c])); }
    for (int c = 0; c < channels; ++c) { s2[c] = pcm[start * channels + c]; fixtures::put16(out, uint16_t(s2[c])); }
    // Holds a high nibble until its partner arrives. In stereo, the left channel fills the high
    // nibble and the right the low one of the same byte.
    int pending = -1;
    for (size_t f = start + 2; f < start + perBlock; ++f) {
      for (int c = 0; c < channels; ++c) {
        // Frames past the source are encoded as silence, so every block is full. This is why the
        // decoded length is a whole number of blocks.
        int x = f < frames ? pcm[f * channels + c] : 0;
        const int16_t* k = StandardCoefficients[predictor[c]];
        int predicted = (s1[c] * k[0] + s2[c] * k[1]) >> 8;
        // The rounded error in units of delta, clamped to a signed nibble's range, -8 to 7.
        int n = int(std::lround(double(x - predicted) / delta[c]));
        n = n < -8 ? -8 : (n > 7 ? 7 : n);
        // Rebuilds the value as the decoder will, with the same 16-bit clamp. The next prediction
        // then uses the decoder's samples, not the source, and errors don't build up.
        int value = predicted + n * delta[c];
        value = value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
        s2[c] = s1[c];
        s1[c] = value;
        int nibble = n & 15;
        delta[c] = Adaptation[nibble] * delta[c] >> 8;
        if (delta[c] < 16) delta[c] = 16;
        if (pending < 0) pending = nibble << 4;
        else { out.push_back(uint8_t(pending | nibble)); pending = -1; }
      }
    }
    // Flushes a final lone nibble, which only happens when a block holds an odd number of them.
    if (pending >= 0) out.push_back(uint8_t(pending));
    // Pads or cuts each block to exactly blockAlign bytes, so block k starts at k * blockAlign.
    // The bad-predictor test relies on this.
    out.resize(blockStart + blockAlign, 0);
  }
  return out;
}

// Builds a Microsoft ADPCM format: tag 2 and 4 bits, then the extra size (4 + 4 per pair), the
// frames per block from the same formula as the encoder, the pair count and the pairs. A count
// other than 7 repeats the table.
WavSpec adpcmSpec(int channels, int blockAlign, const std::vector<uint8_t>& data, int coefficientCount = 7) {
  WavSpec s;
  s.tag = 2;
  s.bits = 4;
  s.channels = uint16_t(channels);
  s.rate = 11025;
  s.blockAlign = uint16_t(blockAlign);
  fixtures::put16(s.fmtExtra, uint16_t(4 + 4 * coefficientCount));
  fixtures::put16(s.fmtExtra, uint16_t(2 + (blockAlign - 7 * channels) * 2 / channels));
  fixtures::put16(s.fmtExtra, uint16_t(coefficientCount));
  for (int i = 0; i < coefficientCount; ++i) {
    fixtures::put16(s.fmtExtra, uint16_t(StandardCoefficients[i % 7][0]));
    fixtures::put16(s.fmtExtra, uint16_t(StandardCoefficients[i % 7][1]));
  }
  s.data = data;
  return s;
}

// Amplitude 12000, with a different step per channel (0.05 and 0.08 radians per frame), so swapped
// channels would raise the error.
std::vector<int16_t> sine(size_t frames, int channels) {
  std::vector<int16_t> pcm;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.push_back(int16_t(12000 * std::sin(double(i) * (0.05 + 0.03 * c))));
  return pcm;
}

}  // namespace

TEST(WaveLoading, PcmLayoutsGiveFramesRateAndFormat) {
  struct Case { uint16_t bits, channels; size_t bytes; uint32_t frames; };
  // Byte i holds i * 7, so the 16-bit sample 1 is bytes 2 and 3, which is 14 | 21 << 8
  // little-endian, and pcm8[3] is 21. The 101-byte case shows that an odd trailing byte is
  // dropped. Pitch 128 means the file's own rate.
  const Case cases[] = {{8, 1, 100, 100}, {8, 2, 100, 50}, {16, 1, 100, 50}, {16, 2, 100, 25}, {16, 1, 101, 50}};
  for (const Case& c : cases) {
    WavSpec s;
    s.bits = c.bits;
    s.channels = c.channels;
    s.rate = 22050;
    for (size_t i = 0; i < c.bytes; ++i) s.data.push_back(uint8_t(i * 7));
    WaveSample w;
    ASSERT_EQ(load(w, fixtures::makeWav(s)), kSoundLoaded);
    EXPECT_EQ(w.length, c.frames) << c.bits << "-bit " << c.channels << "ch";
    EXPECT_EQ(w.eightBit, c.bits == 8);
    EXPECT_EQ(w.stereo, c.channels == 2);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.frequency, 22050u);
    EXPECT_EQ(w.pitch, 128);
    if (c.bits == 16) EXPECT_EQ(w.pcm16[1], int16_t(uint16_t(14 | (21 << 8))));
    else EXPECT_EQ(w.pcm8[3], 21);
  }
}

TEST(WaveLoading, FormatChunkLengthAndOtherChunks) {
  struct Case { const char* what; size_t fmtExtra; std::vector<std::vector<uint8_t>> before; };
  // Covers format chunks of 16, 18 and 106 bytes, and other chunks that must be skipped on the way
  // to the data.
  const Case cases[] = {
      {"16-byte fmt chunk", 0, {}},
      {"18-byte fmt chunk", 2, {}},
      {"fmt chunk longer than 80 bytes", 90, {}},
      {"LIST and fact chunks before the data", 0, {fixtures::chunk("LIST", 26, 26), fixtures::chunk("fact", 4, 4)}},
  };
  for (const Case& c : cases) {
    WavSpec s;
    s.fmtExtra.assign(c.fmtExtra, 0);
    s.chunksBeforeData = c.before;
    s.data = {10, 20, 30, 40, 50};
    WaveSample w;
    ASSERT_EQ(load(w, fixtures::makeWav(s)), kSoundLoaded) << c.what;
    EXPECT_EQ(w.pcm8, (std::vector<uint8_t>{10, 20, 30, 40, 50})) << c.what;
  }
}

TEST(WaveLoading, UnsupportedFormatsAreRefused) {
  struct Case { const char* what; uint16_t tag, bits, channels; };
  const Case cases[] = {{"4-bit IMA ADPCM", 0x11, 4, 1}, {"4-bit PCM", 1, 4, 1}, {"24-bit", 1, 24, 1},
                        {"32-bit float", 3, 32, 1},     {"three channels", 1, 8, 3}, {"12-bit", 1, 12, 1}};
  for (const Case& c : cases) {
    WavSpec s;
    s.tag = c.tag;
    s.bits = c.bits;
    s.channels = c.channels;
    // A 34-byte extra and 64 data bytes are kept in every case, so what sets each case apart is
    // its format fields.
    s.blockAlign = 4;
    s.fmtExtra.assign(34, 0);
    s.data.assign(64, 1);
    WaveSample w;
    EXPECT_EQ(load(w, fixtures::makeWav(s)), kSoundUnsupported) << c.what;
    EXPECT_FALSE(w.hasData());
  }
  // Microsoft ADPCM with other than the seven standard coefficient pairs.
  WaveSample w;
  // Four coefficient pairs are refused as unsupported, not as malformed.
  EXPECT_EQ(load(w, fixtures::makeWav(adpcmSpec(1, 256, std::vector<uint8_t>(256, 0), 4))), kSoundUnsupported);
}

TEST(WaveLoading, BrokenFilesAreRefusedOrCutNeverReadPastTheEnd) {
  WavSpec good;
  good.data.assign(40, 200);
  const auto file = fixtures::makeWav(good);
  struct Case { const char* what; std::vector<uint8_t> bytes; int expected; uint32_t frames; };
  std::vector<Case> cases;
  cases.push_back({"ten bytes", std::vector<uint8_t>(file.begin(), file.begin() + 10), kSoundMalformed, 0});
  auto notFmt = file;
  // Offset 12 is the id of the first chunk after the 12-byte RIFF header.
  notFmt.at(12) = 'j';  // "fmt " becomes "jmt "
  cases.push_back({"no fmt chunk first", notFmt, kSoundMalformed, 0});
  auto hugeFmt = file;
  // Bytes 16 to 19 are the format chunk's size, little-endian. Here it becomes 0x7FFFFFF0, far
  // past the end of the file.
  hugeFmt[16] = 0xF0; hugeFmt[17] = 0xFF; hugeFmt[18] = 0xFF; hugeFmt[19] = 0x7F;
  cases.push_back({"fmt size past the end", hugeFmt, kSoundMalformed, 0});
  auto tinyFmt = file;
  tinyFmt[16] = 8;
  cases.push_back({"fmt chunk of 8 bytes", tinyFmt, kSoundMalformed, 0});
  WavSpec noData = good;
  noData.withData = false;
  noData.chunksBeforeData = {fixtures::chunk("LIST", 4, 4)};
  cases.push_back({"no data chunk", fixtures::makeWav(noData), kSoundMalformed, 0});
  WavSpec liar = good;
  // A chunk before the data claims close to 2 GB, so skipping it would leave the file.
  liar.chunksBeforeData = {fixtures::chunk("LIST", 0x7FFFFFF0u, 4)};
  cases.push_back({"chunk size past the end", fixtures::makeWav(liar), kSoundMalformed, 0});
  WavSpec zero = good;
  zero.dataSizeOverride = 0;
  cases.push_back({"data size 0", fixtures::makeWav(zero), kSoundMalformed, 0});
  WavSpec longData = good;
  longData.dataSizeOverride = 100000;
  // A data size beyond the file is cut to the 40 bytes that are really there.
  cases.push_back({"data size past the end", fixtures::makeWav(longData), kSoundLoaded, 40});
  // With a 16-byte format chunk, the data chunk header sits at bytes 36 to 43, so 40 bytes cut it
  // in half.
  cases.push_back({"data cut in the header", std::vector<uint8_t>(file.begin(), file.begin() + 40), kSoundMalformed, 0});
  WavSpec noRate = good;
  noRate.rate = 0;
  cases.push_back({"rate 0", fixtures::makeWav(noRate), kSoundMalformed, 0});
  for (const Case& c : cases) {
    WaveSample w;
    // Copy into an exact-size heap block so a read past the end is caught by sanitizers.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
    std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(w.loadFromMemory(exact.get(), c.bytes.size()), c.expected) << c.what;
    // A refused file leaves a length of 0 and no data.
    EXPECT_EQ(w.length, c.frames) << c.what;
    EXPECT_EQ(w.hasData(), c.expected == kSoundLoaded) << c.what;
  }
}

TEST(WaveLoading, AdpcmDecodesMonoAndStereoCloseToTheSource) {
  struct Case { int channels; int blockAlign; size_t frames; int predictors[2]; };
  // Mono with a 256-byte block and predictor 1, stereo with a 512-byte block and a different
  // predictor per channel, and 60 frames that fill one 116-frame block. The lengths come to 1500,
  // 1500 and 116 frames.
  const Case cases[] = {{1, 256, 1500, {1, 0}}, {2, 512, 1300, {4, 6}}, {1, 64, 60, {0, 0}}};
  for (const Case& c : cases) {
    const auto pcm = sine(c.frames, c.channels);
    const auto encoded = encodeAdpcm(pcm, c.channels, c.blockAlign, c.predictors);
    WaveSample w;
    ASSERT_EQ(load(w, fixtures::makeWav(adpcmSpec(c.channels, c.blockAlign, encoded))), kSoundLoaded);
    const size_t perBlock = 2 + size_t(c.blockAlign - 7 * c.channels) * 2 / c.channels;
    const size_t blocks = (c.frames + perBlock - 1) / perBlock;
    EXPECT_EQ(w.length, blocks * perBlock) << c.channels << " channels";
    EXPECT_FALSE(w.eightBit);
    EXPECT_EQ(w.stereo, c.channels == 2);
    double error = 0;
    // Only the source frames are compared, so the silent padding is ignored. A mean error under
    // 300 is small beside the amplitude of 12000.
    for (size_t i = 0; i < pcm.size(); ++i) error += std::abs(double(w.pcm16[i]) - pcm[i]);
    EXPECT_LT(error / double(pcm.size()), 300.0) << "mean error, " << c.channels << " channels";
  }
}

TEST(WaveLoading, AdpcmWithBadBlocksIsRefusedOrCut) {
  const int predictors[2] = {1, 1};
  const auto encoded = encodeAdpcm(sine(1500, 1), 1, 256, predictors);
  WaveSample w;
  // A predictor index past the seven pairs in the third block.
  auto badPredictor = encoded;
  // Byte 512 is the third block's first byte, its predictor. Index 9 has no pair, and the whole
  // file is refused.
  badPredictor[512] = 9;
  EXPECT_EQ(load(w, fixtures::makeWav(adpcmSpec(1, 256, badPredictor))), kSoundMalformed);
  EXPECT_FALSE(w.hasData());
  // A block size too small to hold a block header.
  EXPECT_EQ(load(w, fixtures::makeWav(adpcmSpec(1, 6, encoded))), kSoundMalformed);
  // A last block cut inside its header is dropped; one cut in its samples is kept in part.
  std::vector<uint8_t> cutHeader(encoded.begin(), encoded.begin() + 256 * 2 + 4);
  ASSERT_EQ(load(w, fixtures::makeWav(adpcmSpec(1, 256, cutHeader))), kSoundLoaded);
  EXPECT_EQ(w.length, 2u * 500);
  // The third block keeps its 7-byte header and 10 data bytes: 2 header frames plus 20 nibbles
  // gives 1022.
  std::vector<uint8_t> cutSamples(encoded.begin(), encoded.begin() + 256 * 2 + 7 + 10);
  ASSERT_EQ(load(w, fixtures::makeWav(adpcmSpec(1, 256, cutSamples))), kSoundLoaded);
  EXPECT_EQ(w.length, 2u * 500 + 2 + 20);
  // A format chunk too short for its coefficient table.
  WavSpec shortFmt = adpcmSpec(1, 256, encoded);
  // Ten bytes hold the extra size, the frames per block, the count and one pair, while the count
  // still says 7.
  shortFmt.fmtExtra.resize(10);
  EXPECT_EQ(load(w, fixtures::makeWav(shortFmt)), kSoundMalformed);
}

TEST(WaveLoading, SettersClampAndKeepPitchAndFrequencyTogether) {
  WavSpec s;
  s.rate = 11025;
  s.data.assign(10, 128);
  WaveSample w;
  ASSERT_EQ(load(w, fixtures::makeWav(s)), kSoundLoaded);
  // Frequency is the rate times pitch / 128, so 256 gives 11025 * 2 = 22050.
  w.setPitch(256);
  EXPECT_EQ(w.frequency, 22050u);
  w.setFrequency(5512);
  // (5512 << 16) / 11025 is 32765, and shifting that right by 9 gives 63, not 64, because both
  // steps truncate.
  EXPECT_EQ(w.pitch, 63);  // (5512 << 16) / 11025 >> 9
  w.setVolume(-3);
  // Volume and panning clamp into 0 to 255: -3 becomes 0 and 999 becomes 255.
  EXPECT_EQ(w.volume, 0);
  w.setPanning(999);
  EXPECT_EQ(w.panning, 255);
  w.setLoop(true);
  EXPECT_TRUE(w.loop);
}
