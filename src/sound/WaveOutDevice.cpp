// The mixer's output device. Every buffer is queued once at open (silence, while the
// device is paused); afterwards each done notification releases the semaphore and the
// output thread refills and requeues the next buffer in ring order under the lock. The
// thread wakes only for a done buffer or to quit.
#include "sound/WaveOutDevice.h"

#include <cstring>
#include <new>

namespace {
constexpr uint32_t kBufferMs = 30;
constexpr int kMinBuffers = 4;
constexpr int kMaxBuffers = 32;
// Device ids tried in turn until one takes the format (an unknown id ends the search).
constexpr uint32_t kMaxDevices = 16;
}  // namespace

WaveOutDevice::WaveOutDevice(WaveOutOpener opener) : opener_(opener) {}

WaveOutDevice::~WaveOutDevice() {
  if (opened_) close();
}

const char* WaveOutDevice::backendName() const { return waveOut_ ? os::waveOutBackendName(waveOut_) : ""; }

void WaveOutDevice::freeAll() {
  delete[] headers_;
  headers_ = nullptr;
  delete[] block_;
  block_ = nullptr;
  if (quit_) os::closeEvent(quit_);
  if (finished_) os::closeEvent(finished_);
  if (bufferDone_) os::closeSemaphore(bufferDone_);
  if (section_) os::deleteCriticalSection(section_);
  quit_ = finished_ = nullptr;
  bufferDone_ = nullptr;
  section_ = nullptr;
}

int WaveOutDevice::open(const WaveOutFormat* format, uint32_t latencySamples, WaveFillCallback callback,
                        void* user) {
  if (opened_) return kSoundAlreadyOpen;
  if (!format || !callback || !opener_) return kSoundBadFormat;
  const uint32_t sizes = format->flags & (kWaveFormat8Bit | kWaveFormat16Bit);
  const uint32_t signs = format->flags & (kWaveFormatUnsigned | kWaveFormatSigned);
  if (format->flags == 0 || sizes == (kWaveFormat8Bit | kWaveFormat16Bit) ||
      signs == (kWaveFormatUnsigned | kWaveFormatSigned))
    return kSoundBadFormat;
  if (format->channels != 1 && format->channels != 2) return kSoundBadFormat;
  if (format->rate < 1000 || format->rate > 192000) return kSoundBadFormat;  // no such device rates
  format_ = *format;
  const bool sixteen = (format->flags & kWaveFormat16Bit) != 0;
  const uint32_t frameBytes = (sixteen ? 2u : 1u) * uint32_t(format->channels);

  uint32_t latencyMs = uint32_t(uint64_t(latencySamples) * 1000 / format->rate);
  int count = int(latencyMs / kBufferMs);
  bufferCount_ = count < kMinBuffers ? kMinBuffers : (count > kMaxBuffers ? kMaxBuffers : count);
  bufferSize_ = (format->rate * frameBytes * kBufferMs / 1000 + 7) & ~7u;

  block_ = new (std::nothrow) uint8_t[size_t(bufferSize_) * bufferCount_];
  headers_ = new (std::nothrow) os::WaveHeader[bufferCount_];
  if (!block_ || !headers_) {
    freeAll();
    return kSoundNoMemory;
  }
  std::memset(block_, sixteen ? 0 : 128, size_t(bufferSize_) * bufferCount_);

  // The thread's objects exist before it does, so a thread that must be ended
  // before the device ever ran can still be told to quit.
  section_ = os::createCriticalSection();
  bufferDone_ = os::createSemaphore(0, bufferCount_ + 1);
  quit_ = os::createEvent(false, false);
  finished_ = os::createEvent(false, false);
  callback_ = callback;
  user_ = user;
  next_ = 0;

  thread_ = os::createThread(threadMain, this, true);
  if (!thread_) {
    freeAll();
    return kSoundNoThread;
  }
  // No settling pause: the thread starts suspended and waits on its own objects, and a
  // fixed sleep here would hold the UI thread back before the first frame.
  os::setThreadPriority(thread_, 1);

  os::WaveFormat wave;
  wave.formatTag = 1;
  wave.channels = uint16_t(format->channels);
  wave.samplesPerSec = format->rate;
  wave.bitsPerSample = sixteen ? 16 : 8;
  wave.blockAlign = uint16_t(frameBytes);
  wave.avgBytesPerSec = frameBytes * format->rate;
  wave.extraSize = 0;
  int result = os::MMSYSERR_BADDEVICEID;
  for (uint32_t id = 0; id < kMaxDevices; ++id) {
    result = opener_(&waveOut_, id, wave, waveCallback, this);
    if (result == os::MMSYSERR_NOERROR || result == os::MMSYSERR_BADDEVICEID) break;
  }
  if (result != os::MMSYSERR_NOERROR) {
    waveOut_ = nullptr;
    os::setEvent(quit_);
    os::releaseSemaphore(bufferDone_, 1);
    os::closeThread(thread_);
    thread_ = nullptr;
    freeAll();
    return kSoundBadFormat;
  }

  os::waveOutPause(waveOut_);
  for (int i = 0; i < bufferCount_; ++i) {
    headers_[i] = os::WaveHeader();
    headers_[i].data = block_ + size_t(i) * bufferSize_;
    headers_[i].bufferLength = bufferSize_;
    os::waveOutPrepareHeader(waveOut_, &headers_[i]);
    os::waveOutWrite(waveOut_, &headers_[i]);
  }
  opened_ = true;
  paused_ = true;
  return kSoundOk;
}

void WaveOutDevice::waveCallback(os::WaveOut*, uint32_t message, void* instance, os::WaveHeader*) {
  if (message != os::WOM_DONE) return;
  WaveOutDevice* self = static_cast<WaveOutDevice*>(instance);
  os::releaseSemaphore(self->bufferDone_, 1);
}

uint32_t WaveOutDevice::threadMain(void* param) {
  WaveOutDevice* self = static_cast<WaveOutDevice*>(param);
  // The thread sleeps until a buffer is done or it is told to quit (which releases the
  // semaphore once more), so a device with nothing to refill costs no wake-ups.
  for (;;) {
    os::waitForSemaphore(self->bufferDone_, os::INFINITE_WAIT);
    if (os::waitForEvent(self->quit_, 0) == os::WAIT_OBJECT_0) break;
    {
      os::enterCriticalSection(self->section_);
      os::WaveHeader& header = self->headers_[self->next_];
      self->callback_(self->user_, header.data, header.bufferLength);
      os::waveOutUnprepareHeader(self->waveOut_, &header);
      uint8_t* data = header.data;
      uint32_t length = header.bufferLength;
      header = os::WaveHeader();
      header.data = data;
      header.bufferLength = length;
      os::waveOutPrepareHeader(self->waveOut_, &header);
      os::waveOutWrite(self->waveOut_, &header);
      self->next_ = (self->next_ + 1) % self->bufferCount_;
      os::leaveCriticalSection(self->section_);
    }
  }
  os::setEvent(self->finished_);
  return 0;
}

int WaveOutDevice::close() {
  if (!opened_) return kSoundNotOpen;
  lock();
  // The thread may be suspended by a pause; it has to run to see the quit event.
  while (os::resumeThread(thread_) > 1) {
  }
  os::setEvent(quit_);
  os::releaseSemaphore(bufferDone_, 1);
  unlock();
  // The finished event is the thread's last act, so its handles can go at once.
  os::waitForEvent(finished_, os::INFINITE_WAIT);
  os::closeThread(thread_);
  thread_ = nullptr;
  os::waveOutReset(waveOut_);
  for (int i = 0; i < bufferCount_; ++i) os::waveOutUnprepareHeader(waveOut_, &headers_[i]);
  os::waveOutClose(waveOut_);
  waveOut_ = nullptr;
  freeAll();
  opened_ = false;
  paused_ = false;
  return kSoundOk;
}

void WaveOutDevice::lock() {
  if (section_) os::enterCriticalSection(section_);
}

void WaveOutDevice::unlock() {
  if (section_) os::leaveCriticalSection(section_);
}

void WaveOutDevice::pause() {
  if (!opened_ || paused_) return;
  lock();
  os::waveOutPause(waveOut_);
  os::suspendThread(thread_);
  unlock();
  paused_ = true;
}

void WaveOutDevice::resume() {
  if (!opened_ || !paused_) return;
  lock();
  os::resumeThread(thread_);
  os::waveOutRestart(waveOut_);
  unlock();
  paused_ = false;
}
