// The replaced global allocation functions behind AllocationCounter.h. Each block keeps
// its size in a header of one maximal alignment in front of what the caller gets, so a
// release knows how many bytes go back.
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<int> count{0};
std::atomic<int64_t> liveCount{0};
std::atomic<int64_t> liveSize{0};

constexpr std::size_t kHeader = alignof(std::max_align_t);
static_assert(kHeader >= sizeof(std::size_t), "the header holds the block size");
}  // namespace

void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) std::abort();
  *reinterpret_cast<std::size_t*>(block) = size;
  if (counting.load(std::memory_order_relaxed)) {
    count.fetch_add(1, std::memory_order_relaxed);
    liveCount.fetch_add(1, std::memory_order_relaxed);
    liveSize.fetch_add(int64_t(size), std::memory_order_relaxed);
  }
  return block + kHeader;
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  if (counting.load(std::memory_order_relaxed)) {
    liveCount.fetch_sub(1, std::memory_order_relaxed);
    liveSize.fetch_sub(int64_t(*reinterpret_cast<std::size_t*>(block)), std::memory_order_relaxed);
  }
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// Every other plain form goes through the two above, whatever the library's own do.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace allocations {

void startCounting() {
  count = 0;
  liveCount = 0;
  liveSize = 0;
  counting = true;
}
void stopCounting() { counting = false; }
int counted() { return count.load(); }
int64_t liveAllocations() { return liveCount.load(); }
int64_t liveBytes() { return liveSize.load(); }

}  // namespace allocations
