// The image cache's shared lookup: a second name for a file already loaded takes the
// same texture (one decode) only when asked to, with the same flags, and each name
// keeps its own holders.
#include <gtest/gtest.h>

#include <filesystem>

#include "GuiTestSupport.h"
#include "gui/PageCaches.h"
#include "gui/Texture.h"

namespace {

TEST(ImageCacheSharing, ASecondNameOfTheSameFileSharesOnlyWhenAskedAndFlagsMatch) {
  const std::string folder = guitest::makePageFolder();
  std::filesystem::create_directories(folder + "sub/deeper");
  const os::WString game = guitest::gameFolder(folder);
  const os::WString sub = game + u"sub\\";
  ImageCache cache;
  Texture* first = cache.get(game, u"yellow.gif", TextureSizing::NearestPowerOfTwo);
  ASSERT_TRUE(first != nullptr && first->valid());
  // The same file through another folder and name.
  EXPECT_EQ(cache.getShared(sub, u"..\\yellow.gif", TextureSizing::NearestPowerOfTwo), first);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.holders(u"..\\yellow.gif"), 1);
  // Other flags or a plain get decode a picture of their own.
  Texture* rounded = cache.getShared(sub + u"deeper\\", u"..\\..\\yellow.gif", TextureSizing::PaddedToPowerOfTwo);
  EXPECT_NE(rounded, first);
  EXPECT_NE(cache.get(game, u"sub\\..\\yellow.gif", TextureSizing::NearestPowerOfTwo), first);
  // Releasing one name leaves the picture to the other.
  EXPECT_TRUE(cache.release(first));
  EXPECT_TRUE(cache.stored(u"..\\yellow.gif") == first || cache.stored(u"yellow.gif") == first);
  EXPECT_EQ(first->width(), 32);  // still alive: 40 x 20 to the nearest powers
  EXPECT_EQ(first->height(), 16);
  // A missing file is not shared: the next name tries (and reports) it again.
  Texture* none = cache.get(game, u"none.gif", TextureSizing::NearestPowerOfTwo);
  EXPECT_NE(cache.getShared(sub, u"..\\none.gif", TextureSizing::NearestPowerOfTwo), none);
}

}  // namespace
