// The ghost file and recorder: a saved run reads back the same; every cut, a changed
// byte, another version, magic, track or a value no race gives are refused; sampling
// interpolates between frames and stops at the last; the recorder fills one frame per
// interval without allocating; the split text's sign and rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "AllocationCounter.h"
#include "TestFolder.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "race/GhostRun.h"
#include "race/RaceScore.h"

namespace {

// Sets the rotation first and the translation second, so the car stands at (x, 1.5, z) turned by
// `turn` about the vertical axis.
Matrix4 placementAt(float x, float z, float turn) {
  Matrix4 m = rotationY(turn);
  setTranslation(m, Vector3{x, 1.5f, z});
  return m;
}

// Frame i is recorded at time 0.1 i, at x = i and z = 2 i, in section i / 3. With 30 frames the
// run ends at 2.9 s in section 9, and the tenth checkpoint equals the finish time.
GhostRun sampleRun(int frames = 30) {
  GhostRecorder recorder;
  recorder.begin(u"Nova Scotia", u"Rocky");
  for (int i = 0; i < frames; ++i) recorder.tick(float(i) * 0.1f, placementAt(float(i), 2.0f * float(i), 0.0f), i / 3);
  const float finish = float(frames - 1) * 0.1f;
  for (int k = 0; k < 10; ++k) recorder.checkpoint(k, finish * float(k + 1) / 10.0f);
  recorder.finish(finish);
  return recorder.run();
}

// Rewrites the checksum so that only the change under test is wrong.
void reseal(std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  // The last four bytes hold the checksum, so the hash covers every byte before them and none of
  // its own.
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= 16777619u;
  }
  // Stores the hash low byte first, the same order the encoder must use or the untouched copy in
  // WellSealedNonsenseIsRefused would not decode.
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + size_t(i)] = uint8_t(h >> (8 * i));
}

TEST(GhostFile, ARunReadsBackAsSaved) {
  const GhostRun run = sampleRun();
  const std::vector<uint8_t> bytes = encodeGhost(run);
  GhostRun back;
  ASSERT_TRUE(decodeGhost(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.track, u"Nova Scotia");
  EXPECT_EQ(back.vehicle, u"Rocky");
  EXPECT_FLOAT_EQ(back.interval, 0.1f);
  EXPECT_FLOAT_EQ(back.finishTime, 2.9f);
  ASSERT_EQ(back.splits.size(), 10u);
  EXPECT_FLOAT_EQ(back.splits[9], 2.9f);
  ASSERT_EQ(back.frames.size(), 30u);
  EXPECT_FLOAT_EQ(back.frames[29].position[0], 29.0f);
  EXPECT_FLOAT_EQ(back.frames[29].position[2], 58.0f);
  EXPECT_EQ(back.frames[29].section, 9);
  // Re-encoding the decoded run gives the same bytes, so decoding drops nothing the encoder
  // writes.
  EXPECT_EQ(encodeGhost(back), bytes);
}

TEST(GhostFile, EveryCutAndEveryChangedByteIsRefused) {
  // Four frames keep the byte-by-byte loops short.
  const std::vector<uint8_t> bytes = encodeGhost(sampleRun(4));
  GhostRun run;
  ASSERT_TRUE(decodeGhost(bytes.data(), bytes.size(), run));
  // Every prefix, from empty to one byte short, must fail.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(decodeGhost(bytes.data(), n, run)) << "cut at " << n;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> changed = bytes;
    changed[i] ^= 0x10;
    EXPECT_FALSE(decodeGhost(changed.data(), changed.size(), run)) << "byte " << i;
  }
  std::vector<uint8_t> longer = bytes;
  // Adds one zero byte before the checksum and reseals it, so the checksum is right and only the
  // surplus byte can be refused.
  longer.insert(longer.end() - 4, uint8_t(0));
  reseal(longer);
  EXPECT_FALSE(decodeGhost(longer.data(), longer.size(), run));
}

TEST(GhostFile, WellSealedNonsenseIsRefused) {
  const std::vector<uint8_t> good = encodeGhost(sampleRun(4));
  // Offsets: magic 0..7, version 8..9, track length 10..11 then 11 bytes, vehicle length
  // then 5 bytes, interval, finish time, split count, frame count, splits, frames.
  const size_t vehicle = 12 + 11 + 2, interval = vehicle + 5, finish = interval + 4,
               splitCount = finish + 4, frameCount = splitCount + 4, firstSplit = frameCount + 4,
               firstFrame = firstSplit + 40;
  // Writes little-endian, so patched fields match the layout the offsets describe.
  auto putU32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // Moves the float's bits through memcpy to get its exact pattern.
  auto putF32 = [&putU32](std::vector<uint8_t>& b, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, at, bits);
  };
  // Track "Nova Scotia" puts vehicle at 25, interval 30, finish 34, split count 38, frame count
  // 42, splits 46 and frames 86. In sampleRun(4) the finish is 0.3 and split k is 0.03 (k + 1). So
  // 0.2 at the first split exceeds the second (0.06), and 0.5 at the tenth exceeds the finish. A
  // frame count of 3 leaves one frame's bytes unread. Offset firstFrame + 12 lies past the three
  // position floats. The track length bytes 0xFF, 0x00 give 255.
  std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> cases = {
      {"version 2", [](std::vector<uint8_t>& b) { b[8] = 2; }},
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"NaN interval", [&](std::vector<uint8_t>& b) { putF32(b, interval, std::nanf("")); }},
      {"interval 0", [&](std::vector<uint8_t>& b) { putF32(b, interval, 0.0f); }},
      {"negative finish", [&](std::vector<uint8_t>& b) { putF32(b, finish, -3.0f); }},
      {"more splits than there are", [&](std::vector<uint8_t>& b) { putU32(b, splitCount, 11); }},
      {"no splits", [&](std::vector<uint8_t>& b) { putU32(b, splitCount, 0); }},
      {"a huge frame count", [&](std::vector<uint8_t>& b) { putU32(b, frameCount, 0xFFFFFFF0u); }},
      {"fewer frames than there are", [&](std::vector<uint8_t>& b) { putU32(b, frameCount, 3); }},
      {"splits out of order", [&](std::vector<uint8_t>& b) { putF32(b, firstSplit, 0.2f); }},
      {"a split after the finish", [&](std::vector<uint8_t>& b) { putF32(b, firstSplit + 36, 0.5f); }},
      {"infinite position", [&](std::vector<uint8_t>& b) { putF32(b, firstFrame, INFINITY); }},
      {"rotation beyond a unit matrix", [&](std::vector<uint8_t>& b) { putF32(b, firstFrame + 12, 7.0f); }},
      {"track name longer than the file", [&](std::vector<uint8_t>& b) { b[10] = 0xFF; b[11] = 0x00; }},
  };
  GhostRun run;
  for (auto& [what, change] : cases) {
    std::vector<uint8_t> bytes = good;
    change(bytes);
    // Reseals after each change, so the checksum passes and only the content check can refuse.
    reseal(bytes);
    EXPECT_FALSE(decodeGhost(bytes.data(), bytes.size(), run)) << what;
  }
  std::vector<uint8_t> bytes = good;
  reseal(bytes);
  // The untouched copy still decodes after resealing, which shows reseal reproduces the encoder's
  // checksum.
  EXPECT_TRUE(decodeGhost(bytes.data(), bytes.size(), run));  // the offsets above are right
}

TEST(GhostFile, SavedBesideTheScoresAndReadOnlyForItsTrack) {
  testfolder::TestFolder scratch;
  ASSERT_TRUE(scratch.valid());
  const os::WString folder = os::fromUtf8(scratch.path());
  GhostRun run = sampleRun();
  EXPECT_EQ(ghostFileName(u"KS.", u"Nova Scotia"), u"KS.ghost-NovaScotia.dat");
  // Spaces, dots, slashes and backslashes are dropped from the track part, so "..\\..\\x/y"
  // becomes "xy".
  EXPECT_EQ(ghostFileName(u"KS.", u"..\\..\\x/y"), u"KS.ghost-xy.dat");
  GhostRun loaded;
  EXPECT_FALSE(loadGhost(u"KS.", u"Nova Scotia", loaded, folder));  // none yet
  ASSERT_TRUE(saveGhost(u"KS.", run, folder));
  ASSERT_TRUE(loadGhost(u"KS.", u"Nova Scotia", loaded, folder));
  EXPECT_EQ(loaded.frames.size(), 30u);
  // Only the file and nothing half-written beside it.
  EXPECT_EQ(os::findFiles(folder + u"*").size(), 1u);
  // A file whose letters match another track's name is not that track's ghost.
  run.track = u"NovaScotia";
  // "NovaScotia" maps to the same file name as "Nova Scotia", so this save replaces the file. The
  // load that follows must compare the stored track name, not just the file name.
  ASSERT_TRUE(saveGhost(u"KS.", run, folder));
  EXPECT_FALSE(loadGhost(u"KS.", u"Nova Scotia", loaded, folder));
}

TEST(GhostFile, BestTimeComesFromTheScoreList) {
  testfolder::TestFolder scratch;
  ASSERT_TRUE(scratch.valid());
  const os::WString folder = os::fromUtf8(scratch.path());
  float best = 0;
  EXPECT_FALSE(bestRaceTime(u"KS.", u"Yukon", best, folder));
  // Of Yukon's three times the best is 88.25. Alberta's 50 s is lower but belongs to another track
  // and must not be taken.
  for (float t : {91.5f, 88.25f, 95.0f}) addRaceScore(*makeRaceScore(u"Yukon", u"Ann", u"Rocky", u"", t, 0), 6, u"KS.", folder);
  addRaceScore(*makeRaceScore(u"Alberta", u"Ann", u"Rocky", u"", 50.0f, 0), 6, u"KS.", folder);
  ASSERT_TRUE(bestRaceTime(u"KS.", u"Yukon", best, folder));
  EXPECT_FLOAT_EQ(best, 88.25f);
}

TEST(GhostRunSample, InterpolatesBetweenFramesAndEndsAtTheLast) {
  const GhostRun run = sampleRun();
  Matrix4 m;
  int section = -1;
  // 0.25 s lies half way between frame 2 (x 2, z 4) and frame 3 (x 3, z 6), giving x 2.5 and z 5.
  ASSERT_TRUE(run.sample(0.25f, m, section));
  EXPECT_NEAR(getTranslation(m).x, 2.5f, 1e-4f);
  EXPECT_NEAR(getTranslation(m).z, 5.0f, 1e-4f);
  EXPECT_EQ(section, 1);  // half way from frame 2 (section 0) to frame 3 (section 1)
  // 2.9 s is exactly the last frame. Any later time, any negative time and an empty run give no
  // sample.
  ASSERT_TRUE(run.sample(2.9f, m, section));
  EXPECT_NEAR(getTranslation(m).x, 29.0f, 1e-3f);
  EXPECT_FALSE(run.sample(2.95f, m, section));
  EXPECT_FALSE(run.sample(-0.01f, m, section));
  EXPECT_FALSE(GhostRun{}.sample(0.0f, m, section));
}

TEST(GhostRecorderTest, OneFramePerIntervalWithoutAllocating) {
  GhostRecorder recorder;
  recorder.begin(u"Yukon", u"Thunder");
  // Only the ticks and checkpoints are counted, so begin must have reserved the whole buffer.
  allocations::startCounting();
  recorder.tick(0.02f, placementAt(1, 0, 0), 0);   // frame 0
  recorder.tick(0.05f, placementAt(2, 0, 0), 0);   // nothing new
  // 0.43 s falls in interval 4 (0.43 / 0.1 rounded down), so frames 1 to 4 are all written from
  // this tick's placement.
  recorder.tick(0.43f, placementAt(3, 0, 0), 4);   // frames 1..4 hold the same state
  for (int k = 0; k < 10; ++k) recorder.checkpoint(k, 0.43f);
  // These ticks run to about 700 s. The buffer stops at 6001 frames, which at 0.1 s apart are
  // times 0 to 600 s.
  for (int i = 0; i < 7000; ++i) recorder.tick(0.5f + float(i) * 0.1f, placementAt(4, 0, 0), 5);
  allocations::stopCounting();
  EXPECT_EQ(allocations::counted(), 0);
  const GhostRun& run = recorder.run();
  ASSERT_GE(run.frames.size(), 5u);
  EXPECT_FLOAT_EQ(run.frames[0].position[0], 1.0f);
  EXPECT_FLOAT_EQ(run.frames[1].position[0], 3.0f);
  EXPECT_FLOAT_EQ(run.frames[4].position[0], 3.0f);
  EXPECT_EQ(run.frames[4].section, 4);
  // The buffer holds the longest race and then stops.
  EXPECT_EQ(run.frames.size(), 6001u);
  EXPECT_TRUE(recorder.full());
}

TEST(GhostSplit, SignAndHundredths) {
  struct Case {
    float difference;
    const char16_t* text;
  } cases[] = {
      {-1.24f, u"\u22121.24"}, {0.57f, u"+0.57"}, {-0.004f, u"+0.00"}, {-0.006f, u"\u22120.01"},
      {61.5f, u"+61.50"},      {0.0f, u"+0.00"},  {-125.125f, u"\u2212125.13"},
  };
  // The minus sign is U+2212. A difference that rounds to zero, like −0.004, shows "+0.00". −0.006
  // rounds to "−0.01", and −125.125 to "−125.13".
  for (const Case& c : cases) {
    char16_t out[16];
    const size_t n = formatSplit(c.difference, out, 16);
    EXPECT_EQ(os::WString(out, n), os::WString(c.text)) << c.difference;
  }
  char16_t small[4];
  // A four-character buffer takes three characters plus the terminator: "−12" is returned with
  // count 3, and the terminator lets the WString be built from the array alone.
  EXPECT_EQ(formatSplit(-12.5f, small, 4), 3u);
  EXPECT_EQ(os::WString(small), u"\u221212");
}

}  // namespace
