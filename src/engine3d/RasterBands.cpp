// The record of a banded frame and the two threads that draw it. A band is a rasterizer
// target clipped to some rows: the rasterizer steps a half's edges and attributes past
// the rows above its clip exactly as it would have stepped them row by row, so a band
// draws its rows as the whole frame would. No frame allocates once the record has grown
// to the scene's size, and no thread is started after the first.
#include "engine3d/RasterBands.h"

#include <algorithm>
#include <climits>

#include "platform/Threads.h"

namespace {
std::atomic<int> gThreads{2};
// A browser build without threads never asks for one (its platform could not start it).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsBuilt = false;
#else
constexpr bool kThreadsBuilt = true;
#endif
}  // namespace

void setRasterThreads(int threads) { gThreads.store(threads < 1 ? 1 : threads, std::memory_order_relaxed); }
int rasterThreads() { return gThreads.load(std::memory_order_relaxed); }

RasterBands::~RasterBands() {
  if (thread_ != nullptr) {
    quit_.store(true, std::memory_order_release);
    os::releaseSemaphore(start_);
    os::closeThread(thread_);
  }
  if (start_ != nullptr) os::closeSemaphore(start_);
  if (done_ != nullptr) os::closeSemaphore(done_);
}

bool RasterBands::startWorker() {
  if (thread_ != nullptr) return true;
  if (failed_ || !kThreadsBuilt) return false;
  start_ = os::createSemaphore(0, 1);
  done_ = os::createSemaphore(0, 1);
  if (start_ != nullptr && done_ != nullptr) thread_ = os::createThread(&RasterBands::workerMain, this, false);
  failed_ = thread_ == nullptr;
  return !failed_;
}

uint32_t RasterBands::workerMain(void* self) {
  auto* bands = static_cast<RasterBands*>(self);
  for (;;) {
    os::waitForSemaphore(bands->start_, os::INFINITE_WAIT);
    if (bands->quit_.load(std::memory_order_acquire)) return 0;
    bands->takeBands(bands->worker_, bands->workerRows_);
    os::releaseSemaphore(bands->done_);
  }
}

void RasterBands::begin(const DepthBand& band, const FogRecord* fog) {
  commands_.clear();
  vertices_.clear();
  depthWrite_ = true;
  target_ = raster_.target();
  const int64_t pixels = int64_t(target_.width - target_.clipLeft) * (target_.height - target_.clipTop);
  recording_ = rasterThreads() > 1 && pixels >= kLeastPixels && target_.height - target_.clipTop >= kBands &&
               startWorker();
  band_ = band;
  fog_ = fog;
  wholeHalves_ = raster_.wholeHalves;
}

void RasterBands::setLightingRotation(const int32_t row0[3], const int32_t row1[3]) {
  if (recording_)
    push(Command{Kind::Lighting, false, 0, nullptr, {row0[0], row0[1], row0[2], row1[0], row1[1], row1[2]}});
  else
    raster_.setLightingRotation(row0, row1);
}

void RasterBands::record(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, bool perspective) {
  const uint32_t first = uint32_t(vertices_.size());
  vertices_.push_back(a);
  vertices_.push_back(b);
  vertices_.push_back(c);
  push(Command{Kind::Triangle, perspective, first | (depthWrite_ ? 0x80000000u : 0u), nullptr, {}});
}

void RasterBands::drawBand(Rasterizer& r, int b, DepthRows& rows) {
  const int top = target_.clipTop, rowCount = target_.height - top;
  RasterTarget t = target_;
  t.clipTop = top + int(int64_t(rowCount) * b / kBands);
  t.height = top + int(int64_t(rowCount) * (b + 1) / kBands);
  t.written = &rows;
  r.create(t);
  r.wholeHalves = wholeHalves_;
  r.setDepthBand(band_);
  r.beginFrame(fog_);
  const MeshVertex* const v = vertices_.data();
  for (const Command& c : commands_) {
    switch (c.kind) {
      case Kind::Material: r.setMaterial(*static_cast<const Material*>(c.what)); break;
      case Kind::Mesh: r.setMesh(*static_cast<const Mesh*>(c.what)); break;
      case Kind::Lighting: r.setLightingRotation(c.values, c.values + 3); break;
      case Kind::FaceNormal: r.setFaceNormal(c.values[0], c.values[1], c.values[2]); break;
      case Kind::Triangle: {
        const MeshVertex* const a = v + (c.index & 0x7FFFFFFFu);
        r.depthWrite = (c.index & 0x80000000u) != 0;
        r.setVertices(a, a + 1, a + 2);
        if (c.flag)
          r.drawPerspectiveTriangle();
        else
          r.drawTriangle();
        break;
      }
    }
  }
}

void RasterBands::takeBands(Rasterizer& r, DepthRows& rows) {
  rows = DepthRows{INT_MAX, INT_MIN};
  for (int b = next_.fetch_add(1, std::memory_order_relaxed); b < kBands; b = next_.fetch_add(1, std::memory_order_relaxed))
    drawBand(r, b, rows);
}

void RasterBands::finish() {
  if (!recording_) return;
  recording_ = false;
  ++bandedFrames_;
  next_.store(0, std::memory_order_relaxed);
  os::releaseSemaphore(start_);
  DepthRows own{INT_MAX, INT_MIN};
  takeBands(raster_, own);
  os::waitForSemaphore(done_, os::INFINITE_WAIT);
  // The rows both threads wrote, as drawing at once would have widened them.
  if (DepthRows* written = target_.written) {
    for (const DepthRows& rows : {own, workerRows_}) {
      written->top = std::min(written->top, rows.top);
      written->bottom = std::max(written->bottom, rows.bottom);
    }
  }
  // The rasterizer again as the renderer bound it, for the next frame.
  raster_.create(target_);
  raster_.wholeHalves = wholeHalves_;
  raster_.setDepthBand(band_);
  raster_.beginFrame(fog_);
}
