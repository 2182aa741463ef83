// Counting heap allocations in tests that promise allocation-free frames, and the net
// heap change over a stretch of work in tests that promise nothing is kept. The program
// that links AllocationCounter.cpp replaces the global allocation functions; they only
// count while a test has switched counting on (sizes are always recorded, so memory
// allocated before counting and freed during it counts as given back).
#pragma once

#include <cstdint>

namespace allocations {

void startCounting();
void stopCounting();
int counted();  // allocations since the last startCounting

// Since the last startCounting: allocations made less those freed, and their bytes.
int64_t liveAllocations();
int64_t liveBytes();

}  // namespace allocations
