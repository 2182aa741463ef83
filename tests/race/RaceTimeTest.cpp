// The one race time format: hundredths cut from whole milliseconds, minutes past 99, the
// score file's field from the same milliseconds, and a file written and read back showing
// the same text as the HUD did for any time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TestFolder.h"
#include "race/RaceScore.h"
#include "race/RaceTime.h"

namespace {

TEST(RaceTime, FormatsCutHundredthsConsistently) {
  struct Case {
    float seconds;
    const char16_t* shown;
  } cases[] = {{202.637f, u"03:22.63"}, {59.999f, u"00:59.99"}, {59.9996f, u"01:00.00"}, {0.0f, u"00:00.00"},
               {125.4f, u"02:05.40"},   {6000.0f, u"100:00.00"}, {59.6f, u"00:59.60"},  {-1.0f, u"00:00.00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(raceTimeText(c.seconds), c.shown) << c.seconds;
    char16_t text[32];
    const size_t n = formatRaceTime(c.seconds, text, 32);
    EXPECT_EQ(os::WString(text, n), c.shown) << c.seconds;
  }
  // A short buffer is cut and still terminated.
  char16_t shortText[4];
  EXPECT_EQ(formatRaceTime(202.637f, shortText, 4), 3u);
  EXPECT_EQ(os::WString(shortText), u"03:");
  char field[24];
  formatScoreFileTime(83.125f, field);
  EXPECT_STREQ(field, "  83.125");
  formatScoreFileTime(202.637f, field);
  EXPECT_STREQ(field, " 202.637");
}

TEST(RaceTime, AScoreFileReadBackShowsTheSameTime) {
  testfolder::TestFolder scratch;
  ASSERT_TRUE(scratch.valid());
  const os::WString dir = os::fromUtf8(scratch.path());
  std::srand(7);
  for (int i = 0; i < 1000; ++i) {
    const float t = 20.0f + 580.0f * float(std::rand()) / float(RAND_MAX);
    auto record = makeRaceScore(u"Alberta", u"Ann", u"Rocky", u"2026/12/13", t, 0);
    ASSERT_TRUE(addRaceScore(*record, 6, u"KS.", dir));
    RaceScoreList list;
    std::unique_ptr<RaceScore> latest;
    ASSERT_TRUE(readRaceScores(list, &latest, u"KS.", dir));
    ASSERT_NE(latest, nullptr);
    ASSERT_EQ(raceTimeText(latest->time), raceTimeText(t)) << t;
    ASSERT_EQ(raceMilliseconds(latest->time), raceMilliseconds(t)) << t;
  }
}

}  // namespace
