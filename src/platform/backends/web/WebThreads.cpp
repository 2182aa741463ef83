// Threads of the browser build: the page has one thread, so a thread here is a fiber
// (its own stacks, switched by ASYNCIFY) that runs whenever the main thread sleeps or
// waits, until it waits itself. Waits are the only switch points, so the objects below
// need no locks; a thread that never waits would hold the page, which the game's only
// thread (the sound output's refill loop) never does. Same interface as Threads.cpp.
#include <emscripten.h>
#include <emscripten/fiber.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/System.h"
#include "platform/Threads.h"

// clang-format off
EM_JS(int, ks_page_hidden, (), { return document.hidden ? 1 : 0; });
// clang-format on

namespace os {

struct Thread {
  emscripten_fiber_t fiber;
  std::unique_ptr<char[]> cStack;
  std::unique_ptr<char[]> asyncifyStack;
  ThreadProc proc = nullptr;
  void* arg = nullptr;
  int suspendCount = 0;
  bool finished = false;
  // What the fiber waits for; it runs again when this answers true or the deadline passed.
  std::function<bool()> ready;
  bool hasDeadline = false;
  uint32_t deadline = 0;
  bool woke = false;  // the wait ended by ready(), not by the deadline
};

struct CriticalSection {
  Thread* owner = nullptr;
  bool ownerIsMain = false;
  int depth = 0;
};

struct Semaphore {
  int32_t count = 0;
  int32_t maximum = 0;
};

struct Event {
  bool manualReset = false;
  bool set = false;
};

namespace {

constexpr size_t kCStackBytes = 256 * 1024;
constexpr size_t kAsyncifyStackBytes = 256 * 1024;

struct Scheduler {
  emscripten_fiber_t mainFiber;
  std::unique_ptr<char[]> mainAsyncifyStack;
  bool mainReady = false;
  Thread* current = nullptr;  // the running fiber, null for the main thread
  std::vector<Thread*> threads;
  bool running = false;       // inside runThreads: no nested scheduling
  double mainNappedMs = 0;    // the page's own thread's time in threadSleep
};

Scheduler& scheduler() {
  static Scheduler* s = new Scheduler;
  return *s;
}

bool passed(uint32_t deadline) { return int32_t(getTickCount() - deadline) >= 0; }

void fiberEntry(void* arg) {
  Thread* self = static_cast<Thread*>(arg);
  self->proc(self->arg);
  self->finished = true;
  // A fiber must never return: it hands the page back for good.
  Scheduler& s = scheduler();
  s.current = nullptr;
  emscripten_fiber_swap(&self->fiber, &s.mainFiber);
}

// Runs every thread that can run until each waits again or ends. Main thread only.
void runThreads() {
  Scheduler& s = scheduler();
  if (s.current || s.running || s.threads.empty()) return;
  s.running = true;
  for (int round = 0; round < 64; ++round) {
    bool ran = false;
    for (size_t i = 0; i < s.threads.size(); ++i) {
      Thread* t = s.threads[i];
      if (t->finished || t->suspendCount > 0) continue;
      bool wake = !t->ready || t->ready();
      if (!wake && !(t->hasDeadline && passed(t->deadline))) continue;
      t->woke = wake;
      t->ready = nullptr;
      s.current = t;
      emscripten_fiber_swap(&s.mainFiber, &t->fiber);
      s.current = nullptr;
      ran = true;
    }
    if (!ran) break;
  }
  s.running = false;
}

// Waits until ready() (which takes what it waited for) or the timeout; true when ready.
bool block(const std::function<bool()>& ready, uint32_t timeoutMs) {
  if (ready()) return true;
  if (timeoutMs == 0) return false;
  Scheduler& s = scheduler();
  const bool forever = timeoutMs == INFINITE_WAIT;
  const uint32_t deadline = getTickCount() + timeoutMs;
  if (Thread* self = s.current) {
    self->ready = ready;
    self->hasDeadline = !forever;
    self->deadline = deadline;
    s.current = nullptr;
    emscripten_fiber_swap(&self->fiber, &s.mainFiber);
    return self->woke;
  }
  for (;;) {
    runThreads();
    if (ready()) return true;
    if (!forever && passed(deadline)) return false;
    // os::sleep: under a virtual clock the deadline comes nearer only by the page's naps.
    sleep(1);
  }
}

}  // namespace

namespace detail {
bool onPageFiber() { return scheduler().current != nullptr; }
}  // namespace detail

Thread* createThread(ThreadProc proc, void* arg, bool createSuspended) {
  if (!proc) return nullptr;
  Scheduler& s = scheduler();
  if (!s.mainReady) {
    s.mainAsyncifyStack.reset(new char[kAsyncifyStackBytes]);
    emscripten_fiber_init_from_current_context(&s.mainFiber, s.mainAsyncifyStack.get(), kAsyncifyStackBytes);
    s.mainReady = true;
  }
  Thread* thread = new Thread;
  thread->proc = proc;
  thread->arg = arg;
  thread->suspendCount = createSuspended ? 1 : 0;
  thread->cStack.reset(new char[kCStackBytes]);
  thread->asyncifyStack.reset(new char[kAsyncifyStackBytes]);
  emscripten_fiber_init(&thread->fiber, fiberEntry, thread, thread->cStack.get(), kCStackBytes,
                        thread->asyncifyStack.get(), kAsyncifyStackBytes);
  s.threads.push_back(thread);
  return thread;
}

int suspendThread(Thread* thread) { return thread ? thread->suspendCount++ : -1; }

int resumeThread(Thread* thread) {
  if (!thread) return -1;
  int previous = thread->suspendCount;
  if (previous > 0) --thread->suspendCount;
  return previous;
}

bool setThreadPriority(Thread* thread, int) { return thread != nullptr; }

bool waitForThread(Thread* thread, uint32_t timeoutMs) {
  if (!thread) return false;
  return block([thread] { return thread->finished; }, timeoutMs);
}

void closeThread(Thread* thread) {
  if (!thread) return;
  thread->suspendCount = 0;
  waitForThread(thread, INFINITE_WAIT);
  Scheduler& s = scheduler();
  for (size_t i = 0; i < s.threads.size(); ++i) {
    if (s.threads[i] == thread) s.threads.erase(s.threads.begin() + long(i));
  }
  delete thread;
}

void threadSuspendPoint() {
  Thread* self = scheduler().current;
  if (self && self->suspendCount > 0) block([self] { return self->suspendCount <= 0; }, INFINITE_WAIT);
}

void threadSleep(uint32_t milliseconds) {
  if (scheduler().current) {
    block([] { return false; }, milliseconds ? milliseconds : 1);
    return;
  }
  // The main thread: the others run, then the browser has its turn. A hidden page
  // draws nothing and hears no keys (the game is inactive): it naps a tenth of a second
  // at a time, so it takes next to no processor time until it is shown again.
  const double from = emscripten_get_now();
  runThreads();
  constexpr uint32_t kHiddenNapMs = 100;
  emscripten_sleep(ks_page_hidden() && milliseconds < kHiddenNapMs ? kHiddenNapMs : milliseconds);
  runThreads();
  scheduler().mainNappedMs += emscripten_get_now() - from;
}

uint64_t threadBusyMicroseconds() {
  return uint64_t((emscripten_get_now() - scheduler().mainNappedMs) * 1000.0);
}

CriticalSection* createCriticalSection() { return new CriticalSection; }

void enterCriticalSection(CriticalSection* section) {
  Thread* me = scheduler().current;
  block(
      [section, me] {
        bool mine = section->depth > 0 && section->owner == me && section->ownerIsMain == (me == nullptr);
        if (section->depth > 0 && !mine) return false;
        section->owner = me;
        section->ownerIsMain = me == nullptr;
        ++section->depth;
        return true;
      },
      INFINITE_WAIT);
}

void leaveCriticalSection(CriticalSection* section) {
  Thread* me = scheduler().current;
  if (section->depth == 0 || section->owner != me || section->ownerIsMain != (me == nullptr)) return;
  if (--section->depth == 0) section->owner = nullptr;
}

void deleteCriticalSection(CriticalSection* section) { delete section; }

Semaphore* createSemaphore(int32_t initialCount, int32_t maximumCount) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
  Semaphore* semaphore = new Semaphore;
  semaphore->count = initialCount;
  semaphore->maximum = maximumCount;
  return semaphore;
}

bool releaseSemaphore(Semaphore* semaphore, int32_t count) {
  if (!semaphore || count <= 0 || semaphore->count > semaphore->maximum - count) return false;
  semaphore->count += count;
  return true;
}

uint32_t waitForSemaphore(Semaphore* semaphore, uint32_t timeoutMs) {
  threadSuspendPoint();
  bool taken = block(
      [semaphore] {
        if (semaphore->count <= 0) return false;
        --semaphore->count;
        return true;
      },
      timeoutMs);
  return taken ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

void closeSemaphore(Semaphore* semaphore) { delete semaphore; }

Event* createEvent(bool manualReset, bool initiallySet) {
  Event* event = new Event;
  event->manualReset = manualReset;
  event->set = initiallySet;
  return event;
}

void setEvent(Event* event) { event->set = true; }
void resetEvent(Event* event) { event->set = false; }

uint32_t waitForEvent(Event* event, uint32_t timeoutMs) {
  threadSuspendPoint();
  bool taken = block(
      [event] {
        if (!event->set) return false;
        if (!event->manualReset) event->set = false;
        return true;
      },
      timeoutMs);
  return taken ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

void closeEvent(Event* event) { delete event; }

}  // namespace os
