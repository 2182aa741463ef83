// The software render pipeline of a 3D scene: starts each frame from a depth buffer
// nothing earlier can show through (its own, in a new depth band, or a shared one),
// gathers visible objects and meshes with culling, billboards and level lists, sorts
// them (opaque near to far, then translucent far to near), transforms and projects
// vertices in 16.16 fixed point, rejects back faces, splits faces at the near plane, lets
// face hooks subdivide, and hands triangles to the Rasterizer. Where the scene lives on
// the page (surface, position, background) is asked of a RenderHost. The engine's own
// class: start3D makes it, and pages see it only as the scene's RenderPipeline, so its
// rasterizer and lighting map are members by value with nothing between them and a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/LightingMap.h"
#include "engine3d/RasterBands.h"
#include "engine3d/Rasterizer.h"
#include "engine3d/RenderHost.h"
#include "engine3d/RenderPipeline.h"

class Group3D;
class Image;
class Scene3D;
struct Material;

class Renderer3D : public RenderPipeline {
 public:
  struct Statistics {
    int objectsDrawn = 0;
    int verticesTransformed = 0;
    int trianglesDrawn = 0;
    int trianglesRejected = 0;
  };
  // Deepest subdivision a face hook can ask for (deeper requests stop here).
  static constexpr int kMaxSubdivision = 12;

  Renderer3D(Scene3D& scene, RenderHost& host);
  ~Renderer3D() override;

  void render(float seconds) override;
  void rebuildLighting() override;
  int depthAt(int x, int y) const override;
  os::WString identification() const override;

  int kind() const { return 0; }
  int frameCounter() const { return frame_; }
  const Statistics& statistics() const { return stats_; }
  const uint32_t* depthBuffer() const { return depth_.data(); }
  int depthWidth() const { return width_; }
  int depthHeight() const { return height_; }
  const LightingMap& lightingMap() const { return lighting_; }
  Rasterizer& rasterizer() { return raster_; }
  int bandedFrames() const { return bands_.bandedFrames(); }
  bool hasOwnSurface() const { return ownSurface_ != nullptr; }
  Image* ownSurface() const { return ownSurface_.get(); }

  // The view-volume test: true when the sphere (camera-space centre, radius in units)
  // lies outside the view between nearFixed and farFixed (16.16).
  bool outsideView(const Vector3& centre, float radius, int32_t nearFixed, int32_t farFixed) const;

 private:
  struct Entry {
    Mesh* mesh;
    Group3D* owner;
    int key;
  };

  bool bindSurface(Image* surface, int originX, int originY);
  void resizeDepth(int width, int height);
  // Every depth entry far again (the rows drawing wrote, or all of them after a depth
  // source's buffer was taken over).
  void clearDepth();
  // The frame's depth buffer: the source's frame (null: none) as one band, else this
  // renderer's own in the next band down, cleared when the bands run out or must widen.
  void startDepth(const Renderer3D* source);
  void gather(float seconds);
  void sortList(int first, int last);
  void drawMesh(const Entry& entry);
  // Camera-space position and the behind-the-near-plane flag (16), not yet projected.
  void toCamera(MeshVertex& v) const;
  void project(MeshVertex& v) const;
  void lightCoordinates(MeshVertex& v) const;
  // The back-face test on vertex a's camera position (always true when two-sided).
  bool facesCamera(const MeshFace& face, const MeshVertex& a) const;
  // A projected face that faces the camera: -1 when all vertices lie beyond one side,
  // else the near-plane code 0..6 (light coordinates given on the way).
  int classify(MeshVertex& a, MeshVertex& b, MeshVertex& c) const;
  bool intersect(const MeshVertex& inside, const MeshVertex& outside, MeshVertex& out) const;
  void drawSplit(int code, MeshVertex& a, MeshVertex& b, MeshVertex& c);
  void drawTriangle(MeshVertex& a, MeshVertex& b, MeshVertex& c);
  void subdivideDraw(MeshVertex& a, MeshVertex& b, MeshVertex& c, int level);
  void midpoint(const MeshVertex& p, const MeshVertex& q, MeshVertex& out) const;

  Scene3D& scene_;
  RenderHost& host_;
  int frame_ = 0;
  std::unique_ptr<Image> ownSurface_;
  int bits_ = 16;
  std::vector<uint32_t> depth_;
  // The rows drawing wrote since the depth buffer was last set far (kept by the
  // Rasterizer): every entry outside them is far, so a frame clears only these.
  DepthRows written_{0, 0};
  // Depth bands. A frame stores its depths in a band of 2^bandShift_ values below the
  // previous frame's, so everything earlier frames left is farther than anything this
  // frame draws and the buffer is set far only when the bands run out. A band reaches the
  // deepest depth the frame's meshes can have (deeper ones, only from meshes whose bounds
  // are wrong, are limited to it); a scene whose meshes or far plane reach 15,360 units
  // has one band of the whole range, cleared every frame, and so have a fogged scene
  // (fog is drawn from plain depths) and a frame where a face may come nearer than its
  // bias in part, whose depths below zero must count as far while the rest of the face
  // keeps its own.
  int bandShift_ = 32;
  uint32_t band_ = 0;  // the band in use (base band_ << bandShift_); 0: none yet
  DepthBand depthBand_;
  int64_t deepest_ = 0;  // the deepest depth this frame's meshes can have (16.16)
  int width_ = 0, height_ = 0;
  LightingMap lighting_;
  Rasterizer raster_;
  // Big scenes: the frame's triangles recorded and drawn by two threads in bands of rows.
  RasterBands bands_{raster_};
  std::vector<Entry> list_;
  Statistics stats_;

  // Per-frame projection values.
  int viewportWidth_ = 0, viewportHeight_ = 0, centreX_ = 0, centreY_ = 0, focal_ = 1;
  int tangent_ = 0, aspect_ = 1024;
  int32_t cameraNear_ = 0, cameraFar_ = 0;
  // Per-mesh state.
  int32_t near_ = 0, far_ = 0;
  const Material* material_ = nullptr;
  int32_t rot_[9] = {};    // 13 fraction bits
  int32_t trans_[3] = {};  // 16.16
  int32_t light0_[3] = {}, light1_[3] = {};  // 11 fraction bits
  bool vertexLighting_ = false;
  bool faceLighting_ = false;
  FaceHook* hook_ = nullptr;
  int hookMaxDepth_ = 0;
  const MeshFace* face_ = nullptr;
  // Per vertex of the mesh being drawn: its stamp is the mesh's generation once in camera
  // space (draw-ranged meshes, which move only the vertices their drawn faces use) and
  // generation + 1 once projected.
  std::vector<uint32_t> stamps_;
  uint32_t generation_ = 0;
  // Clipping points (2) and subdivision midpoints (3 per level).
  MeshVertex scratch_[2 + 3 * (kMaxSubdivision + 1)] = {};
};
