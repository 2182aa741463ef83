// An additive lagged-Fibonacci generator on 31 words, r[i] = r[i-31] + r[i-3] with the
// lowest bit dropped, its words filled from the seed by the Park-Miller step and the
// first 310 outputs discarded: the desktop C library's rand(), to the bit.
#include "platform/Random.h"

#include <mutex>

namespace os {

namespace {

constexpr int kWords = 31;
constexpr int kLag = 3;
constexpr int kWarmUp = 10 * kWords;

struct Generator {
  std::mutex lock;
  uint32_t words[kWords] = {};
  int front = kLag;  // the word that is added to and read
  int rear = 0;      // the word added to it
  bool seeded = false;

  int32_t next() {
    const uint32_t value = words[front] += words[rear];
    front = (front + 1) % kWords;
    rear = (rear + 1) % kWords;
    return int32_t(value >> 1);
  }

  void seed(uint32_t seed) {
    if (seed == 0) seed = 1;
    // 16807 * word mod (2^31 - 1) without leaving 32 bits (Schrage), on the seed read as
    // a signed word, as the library reads it.
    int32_t word = int32_t(seed);
    words[0] = seed;
    for (int i = 1; i < kWords; ++i) {
      const int32_t hi = word / 127773;
      const int32_t lo = word % 127773;
      word = 16807 * lo - 2836 * hi;
      if (word < 0) word += 2147483647;
      words[i] = uint32_t(word);
    }
    front = kLag;
    rear = 0;
    for (int i = 0; i < kWarmUp; ++i) next();
    seeded = true;
  }
};

Generator& generator() {
  static Generator g;
  return g;
}

}  // namespace

void seedRandom(uint32_t seed) {
  Generator& g = generator();
  std::lock_guard<std::mutex> hold(g.lock);
  g.seed(seed);
}

int32_t random() {
  Generator& g = generator();
  std::lock_guard<std::mutex> hold(g.lock);
  if (!g.seeded) g.seed(1);
  return g.next();
}

}  // namespace os
