// What a page offers the 3D renderer (RenderHost: the surface, the scene's place and size,
// its background, the presentation of a renderer's own surface) and how a page scene gets
// its renderer (start3D). The renderer itself, its rasterizer and lighting map stay inside
// the engine: a page sees only the RenderPipeline operations of the renderer it is given.
#pragma once

class Image;
class Scene3D;

// What the page tells the renderer about the scene it draws.
class RenderHost {
 public:
  // The surface the scene is drawn into (the page's back buffer or the scene's layer) and
  // where the scene's top-left pixel lies in it; null when there is none.
  virtual Image* renderSurface(int& originX, int& originY) = 0;
  virtual int sceneWidth() const = 0;
  virtual int sceneHeight() const = 0;
  // The scene's position on the page: where a renderer with a surface of its own draws.
  virtual void scenePosition(int& x, int& y) const = 0;
  // The canvas window's client size, the size of a renderer's own surface.
  virtual void clientSize(int& width, int& height) const = 0;
  // The scene's background painting (picture stretched to the scene, or a colour fill)
  // into the target with the scene's top-left pixel at (x, y); runs every frame.
  virtual void paintBackground(Image& target, int x, int y) = 0;
  // A renderer with its own surface shows it in the canvas window after each frame.
  virtual void presentSurface(const Image& surface, int x, int y) = 0;

 protected:
  ~RenderHost() = default;
};

// Makes a scene drawable (once; a scene that already has a renderer is left alone). With
// a host (the scene belongs to a canvas): kind 0 creates the software renderer, any other
// kind shows "Can not create the 3D rendering pipeline." and creates none; the camera of
// that kind (viewport the scene's size, 45 degrees, near 1, far 10000, follow mode 0) is
// created either way and every object is prepared with bounds. True when a renderer exists.
bool start3D(Scene3D& scene, RenderHost* host, int kind);
