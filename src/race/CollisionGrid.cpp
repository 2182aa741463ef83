// Collision and height grid: build bins faces into cells; queries test one column of
// cells with the axis triangle test and keep the nearest accepted hit.
#include "race/CollisionGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine3d/Engine3D.h"

namespace {

Vector3 gLastGroundHit;  // shared by every grid, as the ground query's fallback height

bool nameContains(const char16_t* text, const os::WString& name) {
  return os::WStringView(text).find(name) != os::WStringView::npos;
}

// Face inside the mesh's draw range (faces first..last-1, wrapping when last < first,
// the convention the renderer draws by, so what is collided with is what is drawn).
bool inDrawRange(const Mesh& mesh, int t) {
  if (mesh.drawFirst < 0 || mesh.drawLast < 0) return true;
  if (mesh.drawFirst <= mesh.drawLast) return t >= mesh.drawFirst && t < mesh.drawLast;
  return t >= mesh.drawFirst || t < mesh.drawLast;
}

float axisOf(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

Vector3 vertexOf(const Mesh& mesh, int index) { return vertexPosition(mesh.vertices[size_t(uint16_t(index))]); }

}  // namespace

// A binned face: its entry and the cell coordinates its vertices span per axis.
struct CollisionGrid::FaceBox {
  uint32_t entry;
  int16_t lo[3], hi[3];
};

namespace {

// Above this many cells a grid keeps a sorted list of the cells that hold entries
// instead of a start for every cell (only volume grids of fine granularity get there:
// up to 1023^3 cells).
constexpr int64_t kDenseCellLimit = int64_t(1) << 21;

}  // namespace

CollisionGrid::CollisionGrid() = default;
CollisionGrid::~CollisionGrid() = default;

void CollisionGrid::resetLastGroundHit() { gLastGroundHit = Vector3{}; }

void CollisionGrid::clearCells() {
  entries_.clear();
  starts_.clear();
  keys_.clear();
  for (int a = 0; a < 3; ++a) extent_[a] = 0;
}

void CollisionGrid::build(Group3D* model, int volume, int granuX, int granuY, int granuZ, const char16_t* include,
                          const char16_t* exclude, GridProgress progress, void* progressUser,
                          GridTriangleFilter filter, void* filterUser) {
  clearCells();
  model_ = model;
  volumeMode = uint8_t(volume != 0);
  computedNormals = firstHit = allTriangles = 0;
  static const char16_t* const kText = u"Analyzing 3D Models";
  const char16_t* modelName = model ? model->name.c_str() : u"";
  if (progress) progress(progressUser, kText, modelName, 0);

  // Bounding box over the meshes that pass the filters.
  Vector3 lo{0, 0, 0}, hi{0, 0, 0};
  bool any = false;
  const int meshCount = model ? int(model->meshes.size()) : 0;
  for (int m = 0; m < meshCount; ++m) {
    const Mesh& mesh = *model->meshes[size_t(m)];
    if (include && !nameContains(include, mesh.name)) continue;
    if (exclude && nameContains(exclude, mesh.name)) continue;
    Vector3 a, b;
    if (!mesh.bounds(a, b)) continue;
    if (!any) {
      lo = a;
      hi = b;
      any = true;
    } else {
      lo = Vector3{std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
      hi = Vector3{std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
  }
  const Vector3 extent = hi - lo;
  lo -= extent * 0.001f;
  hi += extent * 0.001f;
  const FixedVector flo = toFixed(lo), fhi = toFixed(hi);
  minP[0] = flo.x; minP[1] = flo.y; minP[2] = flo.z;
  maxP[0] = fhi.x; maxP[1] = fhi.y; maxP[2] = fhi.z;
  if (progress) progress(progressUser, kText, modelName, 25);
  const int granu[3] = {granuX, granuY, granuZ};
  for (int a = 0; a < 3; ++a) {
    // A model wider than the 16.16 range has its box saturated at both ends, a span
    // int32_t cannot hold: it is taken in 64 bits, and cells too large to name leave
    // the axis one cell (size 0) instead of wrapping.
    const int64_t span = int64_t(maxP[a]) - minP[a];
    dim[a] = int32_t(std::min<int64_t>(span, INT32_MAX));
    granularity[a] = std::clamp(granu[a], 1, 1000);
    const int64_t size = span / granularity[a];
    cellSize[a] = size > INT32_MAX ? 0 : int32_t(size);
  }
  if (progress) progress(progressUser, kText, modelName, 50);

  // First every face's span of cells, then the cells in one counting pass over them.
  std::vector<FaceBox> boxes;
  std::vector<CellCoords> vertexCells;
  for (int m = 0; m < meshCount; ++m) {
    const Mesh& mesh = *model->meshes[size_t(m)];
    if (include && !nameContains(include, mesh.name)) continue;
    if (exclude && nameContains(exclude, mesh.name)) continue;
    // A vertex's cell once, not once per face that uses it.
    vertexCells.resize(mesh.vertices.size());
    for (size_t v = 0; v < mesh.vertices.size(); ++v) vertexCells[v] = vertexCell(mesh.vertices[v]);
    boxes.reserve(boxes.size() + mesh.faces.size());
    for (int t = 0; t < int(mesh.faces.size()); ++t) {
      const MeshFace& face = mesh.faces[size_t(t)];
      if (!mesh.faceIsValid(face)) continue;
      if (filter && !filter(filterUser, mesh, t)) continue;
      const CellCoords& p = vertexCells[uint16_t(face.a)];
      const CellCoords& q = vertexCells[uint16_t(face.b)];
      const CellCoords& r = vertexCells[uint16_t(face.c)];
      FaceBox box;
      box.entry = (uint32_t(m) << 16) | uint32_t(t & 0xFFFF);
      for (int k = 0; k < 3; ++k) {
        box.lo[k] = std::min({p.c[k], q.c[k], r.c[k]});
        box.hi[k] = std::max({p.c[k], q.c[k], r.c[k]});
      }
      boxes.push_back(box);
    }
    if (progress) progress(progressUser, kText, modelName, 50 + (50 * m) / meshCount);
  }
  fillCells(boxes);
  if (progress) progress(progressUser, kText, modelName, 100);
}

// A vertex's cell coordinates. They stay within 0..1022 (what a cell address can name):
// a face outside the box (a caller's vertex moved after the build) is clamped to the
// border cells. Clamping each vertex clamps the face's span the same way.
CollisionGrid::CellCoords CollisionGrid::vertexCell(const MeshVertex& v) const {
  const int32_t p[3] = {v.x, v.y, v.z};
  CellCoords cell;
  for (int a = 0; a < 3; ++a) {
    const int64_t c = cellSize[a] != 0 ? (int64_t(p[a]) - minP[a]) / cellSize[a] : 0;
    cell.c[a] = int16_t(c < 0 ? 0 : (c > 1022 ? 1022 : c));
  }
  return cell;
}

int64_t CollisionGrid::cellIndex(int x, int y, int z) const {
  const int64_t ex = extent_[0], ey = extent_[1], ez = extent_[2];
  if (volumeMode) {
    if (x < 0 || y < 0 || z < 0 || x >= ex || y >= ey || z >= ez) return -1;
    return (x * ey + y) * ez + z;
  }
  // The three planes one after the other: (-1, y, z), (x, -1, z), (x, y, -1).
  if (x == -1 && y >= 0 && z >= 0 && y < ey && z < ez) return y * ez + z;
  if (y == -1 && x >= 0 && z >= 0 && x < ex && z < ez) return ey * ez + x * ez + z;
  if (z == -1 && x >= 0 && y >= 0 && x < ex && y < ey) return ey * ez + ex * ez + x * ey + y;
  return -1;
}

// Calls visit(first cell index, count) for every run of consecutive cells a face enters,
// in the order the cells are named: the X plane, the Y plane, the Z plane (projection)
// or the box (volume). Each run is one row of the face's box, so the callers' per-cell
// work is a tight loop over plain memory.
template <class Visit>
void CollisionGrid::visitCells(const FaceBox& box, Visit&& visit) const {
  const int64_t ex = extent_[0], ey = extent_[1], ez = extent_[2];
  const int x0 = box.lo[0], x1 = box.hi[0], y0 = box.lo[1], y1 = box.hi[1], z0 = box.lo[2], z1 = box.hi[2];
  const int zRun = z1 - z0 + 1, yRun = y1 - y0 + 1;
  if (volumeMode == 0) {
    for (int y = y0; y <= y1; ++y) visit(y * ez + z0, zRun);
    const int64_t yPlane = ey * ez, zPlane = yPlane + ex * ez;
    for (int x = x0; x <= x1; ++x) visit(yPlane + x * ez + z0, zRun);
    for (int x = x0; x <= x1; ++x) visit(zPlane + x * ey + y0, yRun);
  } else {
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) visit((x * ey + y) * ez + z0, zRun);
  }
}

void CollisionGrid::fillCells(const std::vector<FaceBox>& boxes) {
  for (const FaceBox& box : boxes)
    for (int a = 0; a < 3; ++a) extent_[a] = std::max(extent_[a], int32_t(box.hi[a]) + 1);
  const int64_t ex = extent_[0], ey = extent_[1], ez = extent_[2];
  const int64_t cells = volumeMode ? ex * ey * ez : ey * ez + ex * ez + ex * ey;
  if (cells <= kDenseCellLimit) {
    // Count per cell, turn the counts into starts, then place each entry at its cell's
    // cursor: faces are visited in binning order, so each cell keeps that order. The
    // cells are walked once; the placing pass reads back the cells noted on the way.
    starts_.assign(size_t(cells) + 1, 0);
    uint32_t* const counts = starts_.data() + 1;
    std::vector<uint32_t> visited;   // the cell of every visit, face after face
    std::vector<uint32_t> faceEnds;  // where each face's visits end in it
    visited.reserve(boxes.size() * 8);
    faceEnds.reserve(boxes.size());
    for (const FaceBox& box : boxes) {
      visitCells(box, [counts, &visited](int64_t first, int count) {
        for (int k = 0; k < count; ++k) {
          ++counts[first + k];
          visited.push_back(uint32_t(first + k));
        }
      });
      faceEnds.push_back(uint32_t(visited.size()));
    }
    for (size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
    entries_.resize(starts_.back());
    std::vector<uint32_t> cursor(starts_.begin(), starts_.end() - 1);
    size_t v = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      const uint32_t entry = boxes[b].entry;
      for (const size_t end = faceEnds[b]; v < end; ++v) entries_[cursor[visited[v]]++] = entry;
    }
    return;
  }
  // Sparse: (cell, entry) pairs sorted by cell, binning order kept within a cell.
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const FaceBox& box : boxes)
    visitCells(box, [&](int64_t first, int count) {
      for (int k = 0; k < count; ++k) pairs.emplace_back(uint32_t(first + k), box.entry);
    });
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries_.reserve(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i].first != pairs[i - 1].first) {
      keys_.push_back(pairs[i].first);
      starts_.push_back(uint32_t(i));
    }
    entries_.push_back(pairs[i].second);
  }
  starts_.push_back(uint32_t(pairs.size()));
}

GridCell CollisionGrid::cell(int x, int y, int z) const {
  const int64_t index = cellIndex(x, y, z);
  if (index < 0 || starts_.empty()) return {};
  size_t slot = size_t(index);
  if (!keys_.empty()) {
    auto found = std::lower_bound(keys_.begin(), keys_.end(), uint32_t(index));
    if (found == keys_.end() || *found != uint32_t(index)) return {};
    slot = size_t(found - keys_.begin());
  }
  const uint32_t first = starts_[slot], end = starts_[slot + 1];
  return GridCell{entries_.data() + first, int(end - first)};
}

bool CollisionGrid::faceNormal(const Mesh& mesh, const MeshFace& face, Vector3& out) const {
  if (computedNormals) {
    out = triangleNormal(vertexOf(mesh, face.a), vertexOf(mesh, face.b), vertexOf(mesh, face.c));
  } else {
    // Stored normals point to the invisible side.
    out = Vector3{-fromFixed(face.nx), -fromFixed(face.ny), -fromFixed(face.nz)};
  }
  return true;
}

Mesh* CollisionGrid::query(const Vector3& origin, const Vector3& point, Vector3& hitOut, Vector3& normalOut,
                           int axis, int direction) {
  hit_ = HitRecord{};
  if (model_ == nullptr || axis < 0 || axis > 2) return nullptr;
  const FixedVector fp = toFixed(point);
  const int32_t p[3] = {fp.x, fp.y, fp.z};
  int c[3];
  for (int a = 0; a < 3; ++a) {
    if (cellSize[a] == 0) {
      c[a] = 0;
      continue;
    }
    int64_t v = (int64_t(p[a]) - minP[a]) / cellSize[a];
    c[a] = int(v < 0 ? 0 : (v > granularity[a] - 1 ? granularity[a] - 1 : v));
  }
  const MeshList& meshes = model_->meshes;
  if (volumeMode == 0) {
    c[axis] = -1;
    const GridCell list = cell(c[0], c[1], c[2]);
    if (!list) return nullptr;
    const float pa = axisOf(point, axis);
    float best = direction == kTowardNegative ? -1e38f : 1e38f;
    for (int i = 0; i < list.count; ++i) {
      const uint32_t entry = list.entries[i];
      const size_t m = entry >> 16;
      const int t = int(entry & 0xFFFF);
      if (m >= meshes.size()) continue;
      Mesh& mesh = *meshes[m];
      if (size_t(t) >= mesh.faces.size()) continue;
      if (!allTriangles && !inDrawRange(mesh, t)) continue;
      const MeshFace& face = mesh.faces[size_t(t)];
      Vector3 n;
      faceNormal(mesh, face, n);
      const float na = axisOf(n, axis);
      if (direction == kTowardNegative && !(na > 1e-10f)) continue;
      if (direction == kTowardPositive && !(na < -1e-10f)) continue;
      if (direction == kNearest && !(na >= 1e-10f || na <= -1e-10f)) continue;
      Vector3 h;
      if (!axisTriangleTest(point, axis, vertexOf(mesh, face.a), vertexOf(mesh, face.b), vertexOf(mesh, face.c), h))
        continue;
      const float ha = axisOf(h, axis);
      bool accept;
      if (direction == kTowardNegative) {
        accept = ha <= pa && ha > best;
        if (accept) best = ha;
      } else if (direction == kTowardPositive) {
        accept = ha >= pa && ha < best;
        if (accept) best = ha;
      } else {
        const float d = pa > ha ? pa - ha : ha - pa;
        accept = d < best;
        if (accept) best = d;
      }
      if (!accept) continue;
      recordHit(h, n, t, face, mesh);
      if (firstHit) break;
    }
  } else {
    const GridCell list = cell(c[0], c[1], c[2]);
    if (!list) return nullptr;
    float best = 1e38f;
    for (int i = 0; i < list.count; ++i) {
      const uint32_t entry = list.entries[i];
      const size_t m = entry >> 16;
      const int t = int(entry & 0xFFFF);
      if (m >= meshes.size() || size_t(t) >= meshes[m]->faces.size()) continue;
      Mesh& mesh = *meshes[m];
      const MeshFace& face = mesh.faces[size_t(t)];
      Vector3 n;
      faceNormal(mesh, face, n);
      Vector3 h;
      if (!lineTriangleTest(origin, point, vertexOf(mesh, face.a), vertexOf(mesh, face.b), vertexOf(mesh, face.c), n,
                            h))
        continue;
      const float d = lengthSquared(point - h);
      if (d >= best) continue;
      best = d;
      recordHit(h, n, t, face, mesh);
      if (firstHit) break;
    }
  }
  if (hit_.mesh == nullptr) return nullptr;
  hit_.offset = point - hit_.point;
  hitOut = hit_.point;
  normalOut = hit_.normal;
  return hit_.mesh;
}

void CollisionGrid::recordHit(const Vector3& point, const Vector3& normal, int triangle, const MeshFace& face,
                              Mesh& mesh) {
  hit_.point = point;
  hit_.normal = normal;
  hit_.triangle = triangle;
  hit_.face = &face;
  hit_.mesh = &mesh;
}

Mesh* CollisionGrid::ground(Vector3& point, Vector3& normalOut, bool keepHeight) {
  if (!keepHeight) point.y = 1.1f * fromFixed(maxP[1]) + 100.0f;
  Vector3 hit, normal;
  Mesh* mesh = query(Vector3{}, point, hit, normal, 1, kTowardNegative);
  if (mesh != nullptr) {
    gLastGroundHit = hit;
    normalOut = normal;
  }
  point.y = gLastGroundHit.y;
  return mesh;
}
