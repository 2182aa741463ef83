// Draws a big scene's frame with two threads: what the renderer hands its rasterizer
// (materials, meshes, lighting, triangles) is recorded, then both threads draw the whole
// record into bands of rows, each band by one thread. Every pixel sees the same steps in
// the same order as when drawn at once, so the pictures are the same bit for bit. Small
// scenes, hosts without threads and a limit of one thread draw at once, on the caller's
// thread, with nothing recorded. The worker is started once, at the first banded frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine3d/Rasterizer.h"

namespace os {
struct Thread;
struct Semaphore;
}  // namespace os

class RasterBands {
 public:
  // Scenes of fewer pixels are drawn at once: the handheld's screens, where the set-up
  // that each band repeats and the hand-over to the worker cost more than they gain.
  static constexpr int64_t kLeastPixels = 1000000;
  // Bands per frame: both threads take the next band free, so one that the system holds
  // up leaves the rest to the other.
  static constexpr int kBands = 8;

  explicit RasterBands(Rasterizer& raster) : raster_(raster) {}
  ~RasterBands();
  RasterBands(const RasterBands&) = delete;
  RasterBands& operator=(const RasterBands&) = delete;

  // Starts a frame on the rasterizer's target, with the band and fog the rasterizer was
  // given for it: recorded when the scene is big and a second thread may draw.
  void begin(const DepthBand& band, const FogRecord* fog);
  // Draws what was recorded and widens the target's written rows by the bands'.
  void finish();
  bool recording() const { return recording_; }
  // Frames drawn in bands so far.
  int bandedFrames() const { return bandedFrames_; }

  // The rasterizer's calls, made at once or recorded.
  void setMaterial(const Material& material) {
    if (recording_)
      push(Command{Kind::Material, false, 0, &material, {}});
    else
      raster_.setMaterial(material);
  }
  void setMesh(const Mesh& mesh) {
    if (recording_)
      push(Command{Kind::Mesh, false, 0, &mesh, {}});
    else
      raster_.setMesh(mesh);
  }
  void setLightingRotation(const int32_t row0[3], const int32_t row1[3]);
  void setFaceNormal(int32_t nx, int32_t ny, int32_t nz) {
    if (recording_)
      push(Command{Kind::FaceNormal, false, 0, nullptr, {nx, ny, nz, 0, 0, 0}});
    else
      raster_.setFaceNormal(nx, ny, nz);
  }
  void setDepthWrite(bool on) {
    depthWrite_ = on;
    raster_.depthWrite = on;
  }
  void draw(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, bool perspective) {
    if (recording_) {
      record(a, b, c, perspective);
      return;
    }
    raster_.setVertices(&a, &b, &c);
    if (perspective)
      raster_.drawPerspectiveTriangle();
    else
      raster_.drawTriangle();
  }

 private:
  enum class Kind : uint8_t { Material, Mesh, Lighting, FaceNormal, Triangle };
  struct Command {
    Kind kind;
    bool flag;        // triangle: corrected for perspective
    uint32_t index;   // triangle: its first vertex in vertices_; its depth write in bit 31
    const void* what; // material or mesh
    int32_t values[6];
  };
  void push(const Command& c) { commands_.push_back(c); }
  void record(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, bool perspective);
  // Draws the record into band b with r (a thread's own rasterizer), its written rows
  // widened in rows.
  void drawBand(Rasterizer& r, int b, DepthRows& rows);
  void takeBands(Rasterizer& r, DepthRows& rows);
  static uint32_t workerMain(void* self);
  bool startWorker();

  Rasterizer& raster_;
  bool recording_ = false;
  bool depthWrite_ = true;
  int bandedFrames_ = 0;
  std::vector<Command> commands_;
  std::vector<MeshVertex> vertices_;
  // The frame as begun.
  RasterTarget target_;
  DepthBand band_;
  const FogRecord* fog_ = nullptr;
  bool wholeHalves_ = true;
  // The worker and its own rasterizer.
  Rasterizer worker_;
  DepthRows workerRows_{0, 0};
  os::Thread* thread_ = nullptr;
  os::Semaphore* start_ = nullptr;
  os::Semaphore* done_ = nullptr;
  bool failed_ = false;  // no thread could be started: every frame at once
  std::atomic<bool> quit_{false};
  std::atomic<int> next_{0};
};

// How many threads a software renderer may draw a frame with: 1 draws every frame on the
// caller's thread; 2 (the default) lets big scenes use a second one.
void setRasterThreads(int threads);
int rasterThreads();
