// Page runs one after the other in one process, as the browser runs the game's pages:
// each relaunch must close the main window of the run that asks, and the next run starts
// with the queued command line and none of the ended run's windows.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "platform/BackendDriver.h"
#include "platform/NativeWindows.h"
#include "platform/PageRuns.h"

using namespace os;

namespace {

std::vector<HWND> closed;

// A page's main window: told to close, it ends its run without destroying itself (the
// game's application window ends its message loop; the run's end takes the rest).
LRESULT pageWindowProc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    closed.push_back(hwnd);
    return 0;
  }
  return defWindowProc(hwnd, message, wParam, lParam);
}

HWND openPage(const char16_t* title) {
  if (!isClassRegistered(u"PAGE_RUN")) {
    WNDCLASS c;
    c.className = u"PAGE_RUN";
    c.windowProc = pageWindowProc;
    registerClass(c);
  }
  return createWindowEx(0, u"PAGE_RUN", title, WS_VISIBLE, 0, 0, 240, 320, 0, 0, nullptr);
}

TEST(PageRunsTest, EachRelaunchClosesTheMainWindowOfTheRunThatAsks) {
  kstest::pumpAll();
  closed.clear();
  const HWND menus = openPage(u"menus");
  ASSERT_NE(menus, HWND(0));
  ASSERT_TRUE(detail::queuePageRun(u"ARG:race /Level:0"));
  kstest::pumpAll();
  EXPECT_EQ(closed, std::vector<HWND>{menus});

  ASSERT_TRUE(startNextPageRun());
  EXPECT_EQ(detail::currentPageRunLine(), u"ARG:race /Level:0");
  EXPECT_FALSE(isWindow(menus));  // gone with its run, as with a process
  const HWND race = openPage(u"race");
  ASSERT_NE(race, HWND(0));
  ASSERT_TRUE(detail::queuePageRun(u"ARG:scoreboard"));
  kstest::pumpAll();
  EXPECT_EQ(closed, (std::vector<HWND>{menus, race}));

  ASSERT_TRUE(startNextPageRun());
  EXPECT_EQ(detail::currentPageRunLine(), u"ARG:scoreboard");
  EXPECT_FALSE(startNextPageRun());  // nothing more was queued
}

}  // namespace
