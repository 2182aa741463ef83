// The game's random numbers: one sequence per seed on every platform, the one the
// desktop's C library (glibc's rand) has always drawn. Tracks are shaped, scenery placed
// and vehicles shaken from it, so a seed gives the same race in the browser (whose C
// library draws another sequence) as on the desktop, and the recorded keys of a race
// drive it the same way there. One generator for the whole program; thread-safe.
#pragma once

#include <cstdint>

namespace os {

// The largest number random() returns, as the desktop's RAND_MAX.
constexpr int32_t kRandomMax = 0x7FFFFFFF;

// Starts the sequence for a seed (0 gives the same sequence as 1, as the C library's).
void seedRandom(uint32_t seed);
// The next number of the sequence, 0 .. kRandomMax. Unseeded, it is seed 1's sequence.
int32_t random();

}  // namespace os
