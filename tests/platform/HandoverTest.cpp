// The values one page run hands to the next: what is set goes out as one environment
// entry, passes whole to the next run in one process, and unsafe texts are refused
// rather than corrupting the entries around them.
#include <gtest/gtest.h>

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
