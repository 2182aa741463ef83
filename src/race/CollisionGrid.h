// Which surface lies under (or beside) a point: the triangles of a model binned into the
// cells of a regular grid over its bounding box. In projection mode (the race's) every
// triangle goes into three 2D grids, one per coordinate plane, so an axis query reads one
// column of cells. Box and cells are 16.16; queries and hits are floats. The cells are
// one array of entries with a start per cell, filled by a counting pass (a sorted key
// list instead when a volume grid is too large to index densely). Queries share scratch
// state and the last ground hit, so they are not re-entrant (UI thread only).
#pragma once

#include <cstdint>
#include <vector>

#include "data/Data.h"
#include "engine3d/Engine3D.h"

class Group3D;
class Mesh;
struct MeshFace;
struct MeshVertex;

struct HitRecord {
  int triangle = -1;              // face index within the mesh
  const MeshFace* face = nullptr;
  Mesh* mesh = nullptr;           // none when nothing was hit
  Vector3 point;                  // hit point
  Vector3 normal;                 // surface normal (pointing to the visible side)
  Vector3 offset;                 // query point - hit point
};

// The entries of one cell, (mesh index << 16) | triangle index, in binning order.
struct GridCell {
  const uint32_t* entries = nullptr;
  int count = 0;
  explicit operator bool() const { return count > 0; }
};

// Told about the build's progress ("Analyzing 3D Models", the model's name, percent).
using GridProgress = void (*)(void* user, const char16_t* text, const char16_t* modelName, int percent);
// Keeps (true) or rejects a face while binning.
using GridTriangleFilter = bool (*)(void* user, const Mesh& mesh, int triangle);

class CollisionGrid {
 public:
  enum Direction { kTowardPositive = 0, kTowardNegative = 1, kNearest = 2 };

  uint8_t volumeMode = 0;        // 0 projection (race), 1 volume
  uint8_t computedNormals = 0;   // 1: normals from the vertices, not the stored ones
  uint8_t firstHit = 0;          // 1: stop at the first accepted triangle
  uint8_t allTriangles = 0;      // 1: ignore the meshes' draw ranges

  CollisionGrid();
  ~CollisionGrid();
  CollisionGrid(const CollisionGrid&) = delete;
  CollisionGrid& operator=(const CollisionGrid&) = delete;

  // Granularities are clamped into 1..1000. include / exclude: texts a mesh name must
  // (must not) occur in; null for none.
  void build(Group3D* model, int volume, int granuX, int granuY, int granuZ, const char16_t* include = nullptr,
             const char16_t* exclude = nullptr, GridProgress progress = nullptr, void* progressUser = nullptr,
             GridTriangleFilter filter = nullptr, void* filterUser = nullptr);

  // The ground under (keepHeight: at or below) the point: point.y becomes the height of
  // the last successful ground query (a miss leaves the previous one). Returns the mesh
  // hit, null on a miss.
  Mesh* ground(Vector3& point, Vector3& normalOut, bool keepHeight);

  // The general axis-parallel query (axis 0 X, 1 Y, 2 Z; direction as the enum). The
  // origin is used only in volume mode.
  Mesh* query(const Vector3& origin, const Vector3& point, Vector3& hitOut, Vector3& normalOut, int axis,
              int direction);

  // The cell of indices (-1 for a projected-away axis); empty when nothing was binned
  // there.
  GridCell cell(int x, int y, int z) const;

  const HitRecord& lastHit() const { return hit_; }
  static void resetLastGroundHit();

  int32_t minP[3] = {0, 0, 0};
  int32_t maxP[3] = {0, 0, 0};
  int32_t granularity[3] = {1, 1, 1};
  int32_t dim[3] = {0, 0, 0};
  int32_t cellSize[3] = {0, 0, 0};

 private:
  struct FaceBox;
  void clearCells();
  struct CellCoords {
    int16_t c[3];
  };
  CellCoords vertexCell(const MeshVertex& v) const;
  void fillCells(const std::vector<FaceBox>& boxes);
  template <class Visit>
  void visitCells(const FaceBox& box, Visit&& visit) const;
  // Index of a cell in the build's index space, -1 when no entry can be there.
  int64_t cellIndex(int x, int y, int z) const;
  bool faceNormal(const Mesh& mesh, const MeshFace& face, Vector3& out) const;
  // The best hit so far of a query.
  void recordHit(const Vector3& point, const Vector3& normal, int triangle, const MeshFace& face, Mesh& mesh);

  Group3D* model_ = nullptr;
  int32_t extent_[3] = {0, 0, 0};   // cells per axis that hold entries (highest index + 1)
  std::vector<uint32_t> entries_;   // every cell's entries, cell after cell
  std::vector<uint32_t> starts_;    // first entry of each cell (dense) or key (sparse), and the end
  std::vector<uint32_t> keys_;      // sparse grids: the cell indices that hold entries, ascending
  HitRecord hit_;
};
