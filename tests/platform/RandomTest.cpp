// The game's generator draws the desktop C library's sequence for every seed, so tracks,
// scenery and recorded races stay what they were and come out the same on a platform
// whose C library draws another sequence (the browser's).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/Random.h"

namespace {

TEST(Random, SeedOneBeginsAsTheDesktopLibraryDoes) {
  os::seedRandom(1);
  EXPECT_EQ(os::random(), 1804289383);
  EXPECT_EQ(os::random(), 846930886);
  EXPECT_EQ(os::random(), 1681692777);
  // Seed 0 is taken as 1, as the library takes it.
  os::seedRandom(0);
  EXPECT_EQ(os::random(), 1804289383);
}

#ifdef __GLIBC__
TEST(Random, EverySeedGivesTheLibrarysSequence) {
  // Small seeds, tick counts, and seeds whose top bit makes the first word negative.
  for (uint32_t seed : {1u, 2u, 7u, 12345u, 127773u, 2147483647u, 2147483648u, 3000000000u, 4294967295u}) {
    os::seedRandom(seed);
    std::srand(seed);
    for (int i = 0; i < 2000; ++i) {
      const int expected = std::rand();
      ASSERT_EQ(os::random(), expected) << "seed " << seed << ", number " << i;
    }
  }
}
#endif

}  // namespace
