// The shared half of the wave-out interface: the queue of written buffers, their done
// notifications, pause and reset, and the optional WAV capture. Backends only pull
// bytes from here at their own pace. The capture holds exactly the bytes of the
// buffers played (gaps while starved are not written) and is renamed into place at close.
#include "platform/Audio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <unistd.h>

namespace os {

// Every "%p" becomes the process id, and the search resumes just past the inserted id. Without
// "%p" the id goes before the extension. A dot counts as one only if it comes after the last slash
// and is not the name's first character. So "run.wav" with 4711 gives "run-4711.wav", ".wav" gives
// ".wav-4711", and "a.b/run" gives "a.b/run-4711".
std::string captureFilePath(const std::string& requested, long processId) {
  const std::string id = std::to_string(processId);
  std::string path = requested;
  bool substituted = false;
  for (size_t at = path.find("%p"); at != std::string::npos; at = path.find("%p", at + id.size())) {
    path.replace(at, 2, id);
    substituted = true;
  }
  if (substituted) return path;
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
  if (!hasExtension) return path + "-" + id;
  return path.substr(0, dot) + "-" + id + path.substr(dot);
}

// One open device. The mutex guards the queue, headOffset, paused and the capture writes made
// while pulling; the queue is singly linked through WaveHeader::next.
struct WaveOut {
  const AudioBackend* backend = nullptr;
  void* stream = nullptr;
  WaveFormat format;
  WaveOutProc proc = nullptr;
  void* instance = nullptr;
  std::mutex mutex;
  WaveHeader* head = nullptr;  // queue of written buffers, oldest first
  WaveHeader* tail = nullptr;
  // Goes back to 0 whenever the head is retired, so a paused device resumes partway through the
  // same buffer.
  uint32_t headOffset = 0;     // bytes of head already played
  bool paused = false;
  FILE* capture = nullptr;
  std::string capturePath;
  std::string capturePart;     // the temporary being written, renamed to capturePath
  // Counts only chunks that fwrite fully wrote; closeCapture puts this count into the header.
  uint32_t capturedBytes = 0;
};

namespace {

// Little-endian: value 0x12345678 with 4 bytes is stored as 78 56 34 12.
void putLe(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(value >> (8 * i));
}

// The 44-byte header of a PCM WAV file holding dataBytes of sound.
void waveFileHeader(uint8_t* h, const WaveFormat& f, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size excludes its own 8-byte id and size field: 44 - 8 = 36 bytes of header, plus the
  // sound.
  putLe(h + 4, 36 + dataBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  putLe(h + 16, 16, 4);
  putLe(h + 20, 1, 2);
  putLe(h + 22, f.channels, 2);
  putLe(h + 24, f.samplesPerSec, 4);
  putLe(h + 28, f.avgBytesPerSec, 4);
  putLe(h + 32, f.blockAlign, 2);
  putLe(h + 34, f.bitsPerSample, 2);
  std::memcpy(h + 36, "data", 4);
  putLe(h + 40, dataBytes, 4);
}

// An unset or empty variable means no capture. If mkstemp or fdopen fails, the device plays
// without capture. The header is written now with 0 data bytes and patched in closeCapture.
void openCapture(WaveOut* device) {
  const char* path = std::getenv("KESTRUNE_AUDIO_CAPTURE");
  if (!path || !*path) return;
  device->capturePath = captureFilePath(path, long(::getpid()));
  // A fresh temporary of our own beside the target (never a name a link could sit on),
  // renamed over it when the device closes.
  std::string part = device->capturePath + ".XXXXXX";
  // mkstemp overwrites the XXXXXX of the string in place, so it needs the writable buffer.
  int fd = ::mkstemp(&part[0]);
  if (fd < 0) return;
  ::fchmod(fd, 0644);
  device->capture = ::fdopen(fd, "wb");
  if (!device->capture) {
    ::close(fd);
    ::unlink(part.c_str());
    return;
  }
  // Set only once the stream exists, so the cleanup in closeCapture or waveOutOpenOn removes the
  // file that was actually made.
  device->capturePart = part;
  uint8_t header[44];
  waveFileHeader(header, device->format, 0);
  std::fwrite(header, 1, sizeof header, device->capture);
}

// The header is rewritten with the final byte count. A failed seek, write or fclose removes the
// temporary instead of renaming it, so no half-written file replaces the target.
void closeCapture(WaveOut* device) {
  if (!device->capture) return;
  uint8_t header[44];
  waveFileHeader(header, device->format, device->capturedBytes);
  bool ok = std::fseek(device->capture, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, device->capture) == sizeof header;
  ok = (std::fclose(device->capture) == 0) && ok;
  device->capture = nullptr;
  const std::string& part = device->capturePart;
  if (ok) ok = std::rename(part.c_str(), device->capturePath.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
}

// The midpoint of the sample range: 8-bit PCM is unsigned (0x80), 16-bit is signed (0).
uint8_t silenceByte(const WaveFormat& format) { return format.bitsPerSample == 8 ? 0x80 : 0x00; }

// Delivers done notifications collected under the lock, oldest first.
void notifyDone(WaveOut* device, WaveHeader* done) {
  // Runs without the mutex held. next is cleared before the callback, so the header leaves the
  // queue unlinked.
  while (done) {
    WaveHeader* next = done->next;
    done->next = nullptr;
    if (device->proc) device->proc(device, WOM_DONE, device->instance, done);
    done = next;
  }
}

// Takes the head buffer off the queue and appends it to the done list.
void retireHead(WaveOut* device, WaveHeader*& doneHead, WaveHeader*& doneTail) {
  // The head must be non-null. In flags, INQUEUE is cleared and DONE set.
  WaveHeader* header = device->head;
  device->head = header->next;
  if (!device->head) device->tail = nullptr;
  device->headOffset = 0;
  header->flags = (header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
  header->next = nullptr;
  if (doneTail) doneTail->next = header; else doneHead = header;
  doneTail = header;
}

// Copies across buffer boundaries until the request is met, the queue empties or the device is
// paused. Example: a head of 1000 bytes at offset 600 with 512 requested gives 400 bytes, retires
// that buffer, then takes 112 from the next. If the queue runs dry after 300 bytes, the remaining
// 212 are silence and 300 is returned.
uint32_t pullFromQueue(void* context, uint8_t* dst, uint32_t bytes) {
  WaveOut* device = static_cast<WaveOut*>(context);
  WaveHeader* doneHead = nullptr;
  WaveHeader* doneTail = nullptr;
  uint32_t delivered = 0;
  {
    std::lock_guard<std::mutex> lock(device->mutex);
    while (!device->paused && delivered < bytes && device->head) {
      WaveHeader* header = device->head;
      uint32_t available = header->bufferLength - device->headOffset;
      uint32_t count = available < bytes - delivered ? available : bytes - delivered;
      std::memcpy(dst + delivered, header->data + device->headOffset, count);
      // Only queued bytes reach the capture; the silence padding below never does.
      if (device->capture && std::fwrite(header->data + device->headOffset, 1, count, device->capture) == count)
        device->capturedBytes += count;
      delivered += count;
      device->headOffset += count;
      if (device->headOffset >= header->bufferLength) retireHead(device, doneHead, doneTail);
    }
  }
  // The backend always gets all the bytes it asked for, whether it is starved or paused.
  if (delivered < bytes) std::memset(dst + delivered, silenceByte(device->format), bytes - delivered);
  notifyDone(device, doneHead);
  return delivered;
}

// The format must be PCM, mono or stereo, 8 or 16 bits, 1000 to 192000 Hz, with the derived fields
// exact. For example, 16-bit stereo at 44100 Hz needs blockAlign 4 and avgBytesPerSec 176400.
bool validFormat(const WaveFormat& f) {
  if (f.formatTag != 1) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec < 1000 || f.samplesPerSec > 192000) return false;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  return f.avgBytesPerSec == f.blockAlign * f.samplesPerSec;
}

}  // namespace

int waveOutOpenOn(const AudioBackend& backend, WaveOut** out, const WaveFormat& format, WaveOutProc proc,
                  void* instance) {
  // *out is cleared first, so every failure below leaves it null.
  if (!out) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  if (!validFormat(format)) return WAVERR_BADFORMAT;
  WaveOut* device = new WaveOut;
  device->backend = &backend;
  device->format = format;
  device->proc = proc;
  device->instance = instance;
  // The capture is opened before the backend starts, so the pull function sees it from the first
  // bytes.
  openCapture(device);
  device->stream = backend.start(format, pullFromQueue, device);
  if (!device->stream) {
    // Nothing was captured yet, so the temporary is just removed.
    if (device->capture) {
      std::fclose(device->capture);
      std::remove(device->capturePart.c_str());
    }
    delete device;
    return MMSYSERR_BADDEVICEID;
  }
  *out = device;
  // WOM_OPEN is sent only after *out holds the device.
  if (proc) proc(device, WOM_OPEN, instance, nullptr);
  return MMSYSERR_NOERROR;
}

int waveOutPrepareHeader(WaveOut* device, WaveHeader* header) {
  if (!device) return MMSYSERR_INVALHANDLE;
  if (!header || !header->data) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(device->mutex);
  header->flags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

int waveOutUnprepareHeader(WaveOut* device, WaveHeader* header) {
  if (!device) return MMSYSERR_INVALHANDLE;
  if (!header) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(device->mutex);
  // A queued buffer cannot be unprepared until it is played or reset.
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->flags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

int waveOutWrite(WaveOut* device, WaveHeader* header) {
  if (!device) return MMSYSERR_INVALHANDLE;
  if (!header || !header->data) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(device->mutex);
  // A buffer must be prepared and not already queued. It is appended at the tail, with DONE
  // cleared.
  if (!(header->flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->next = nullptr;
  if (device->tail) device->tail->next = header; else device->head = header;
  device->tail = header;
  return MMSYSERR_NOERROR;
}

int waveOutPause(WaveOut* device) {
  if (!device) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(device->mutex);
  // pullFromQueue then delivers no queued bytes and outputs silence; the queue and offset stay as
  // they are.
  device->paused = true;
  return MMSYSERR_NOERROR;
}

int waveOutRestart(WaveOut* device) {
  if (!device) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(device->mutex);
  device->paused = false;
  return MMSYSERR_NOERROR;
}

int waveOutReset(WaveOut* device) {
  if (!device) return MMSYSERR_INVALHANDLE;
  WaveHeader* doneHead = nullptr;
  WaveHeader* doneTail = nullptr;
  {
    std::lock_guard<std::mutex> lock(device->mutex);
    while (device->head) retireHead(device, doneHead, doneTail);
  }
  notifyDone(device, doneHead);
  return MMSYSERR_NOERROR;
}

int waveOutClose(WaveOut* device) {
  if (!device) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> lock(device->mutex);
    // Callers must reset, or wait for every done notification, before closing.
    if (device->head) return WAVERR_STILLPLAYING;
  }
  // Stopping first ensures no pull writes to the capture while closeCapture finishes it.
  device->backend->stop(device->stream);
  closeCapture(device);
  if (device->proc) device->proc(device, WOM_CLOSE, device->instance, nullptr);
  delete device;
  return MMSYSERR_NOERROR;
}

// A null device gives an empty name.
const char* waveOutBackendName(WaveOut* device) { return device ? device->backend->name : ""; }

}  // namespace os
