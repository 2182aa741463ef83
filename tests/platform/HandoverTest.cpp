// The values one page run hands to the next: what is set goes out as one environment
// entry, passes whole to the next run in one process, and unsafe texts are refused
// rather than corrupting the entries around them.
#include <gtest/gtest.h>

#include "platform/BackendDriver.h"
#include "platform/Handover.h"

using namespace os;

TEST(HandoverTest, SetValuesReachTheNextRunAndUnsafeTextsAreRefused) {
  EXPECT_TRUE(handOver("music", "12:3"));
  EXPECT_TRUE(handOver("window", "10,20,640,480"));
  EXPECT_TRUE(handOver("music", "14:0"));  // a later value replaces the earlier
  struct Refused { const char* key; const char* value; } refused[] = {
      {"", "x"}, {"a;b", "x"}, {"a=b", "x"}, {"key", "x;music=0"}, {"key", "x=y"}, {"key", "line\nbreak"},
  };
  for (const Refused& r : refused) EXPECT_FALSE(handOver(r.key, r.value)) << r.key << " / " << r.value;

  EXPECT_EQ(detail::handoverEnvironmentEntry(), "KESTRUNE_HANDOVER=music=14:0;window=10,20,640,480");
  EXPECT_FALSE(takeOver("music").has_value());  // not before the next run

  detail::passHandoverInProcess();
  EXPECT_EQ(takeOver("music").value_or(""), "14:0");
  EXPECT_EQ(takeOver("window").value_or(""), "10,20,640,480");
  EXPECT_FALSE(takeOver("key").has_value());
  EXPECT_EQ(detail::handoverEnvironmentEntry(), "");  // nothing goes on unless set again
}

// The desktop window's place as it travels to the next page run: every state comes back
// as it went, and texts that are no place (cut short, out of range, trailing junk) are
// refused, so a relaunch with a damaged value opens the window at its default place.
TEST(HandoverTest, WindowPlacesTravelWholeAndDamagedOnesAreRefused) {
  detail::HostWindowPlace full;
  full.x = -20;
  full.y = 35;
  full.width = 480;
  full.height = 640;
  full.frameLeft = 1;
  full.frameTop = 20;
  full.fullScreen = true;
  detail::HostWindowPlace maximized = full;
  maximized.fullScreen = false;
  maximized.maximized = true;
  for (const detail::HostWindowPlace& sent : {full, maximized, detail::HostWindowPlace{10, 20, 300, 400, 0, 0}}) {
    const std::string text = detail::formatWindowPlace(sent);
    detail::HostWindowPlace got;
    ASSERT_TRUE(detail::parseWindowPlace(text, got)) << text;
    EXPECT_EQ(detail::formatWindowPlace(got), text);
    EXPECT_EQ(got.fullScreen, sent.fullScreen);
    EXPECT_EQ(got.maximized, sent.maximized);
  }
  EXPECT_EQ(detail::formatWindowPlace(full), "-20,35,480,640,1,20,full");
  for (const char* bad : {"", "10,20,300,400", "10,20,300,400,0,0", "10,20,300,400,0,0,tiny", "10,20,8,400,0,0,windowed",
                          "10,20,300,99999,0,0,windowed", "10,20,300,400,0,-3,windowed", "10,20,300,400,0,0,windowed,",
                          "10,20,300,400,0,0,windowedx", "a,20,300,400,0,0,windowed"}) {
    detail::HostWindowPlace got;
    EXPECT_FALSE(detail::parseWindowPlace(bad, got)) << bad;
  }
}
