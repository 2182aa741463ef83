// Collision grid: cell binning (every cell's entries against the faces' spans, dense
// and sparse grids) and clamping, ground heights over slopes and gaps, facing
// and draw-range rules, on small generated meshes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine3d/Group3D.h"
#include "engine3d/Mesh.h"
#include "race/CollisionGrid.h"

namespace {

// A strip of quads along Z: quad q spans z = q..q+1, x = -1..1, rising by slope per
// unit of z; faces wound so their visible side is up.
std::unique_ptr<Group3D> strip(int quads, float slope, int skipQuad = -1) {
  auto model = std::make_unique<Group3D>();
  Mesh* mesh = model->addMesh(u"track");
  for (int i = 0; i <= quads; ++i) {
    mesh->addVertex(-1, slope * float(i), float(i), 0, 0);
    mesh->addVertex(1, slope * float(i), float(i), 0, 0);
  }
  for (int q = 0; q < quads; ++q) {
    if (q == skipQuad) continue;
    const int a = 2 * q;
    mesh->addFace(a, a + 1, a + 2);
    mesh->addFace(a + 1, a + 3, a + 2);
  }
  mesh->prepare(true);
  return model;
}

TEST(CollisionGrid, GranularityIsClampedAndCellsSized) {
  // Two tiny triangles at opposite corners: each touches only a few cells at any size.
  auto model = std::make_unique<Group3D>();
  Mesh* mesh = model->addMesh(u"corners");
  const float corner[2] = {0, 100};
  for (float c : corner) {
    const int base = int(mesh->vertices.size());
    mesh->addVertex(c, 0, c, 0, 0);
    mesh->addVertex(c + 0.01f, 0, c, 0, 0);
    mesh->addVertex(c, 0, c + 0.01f, 0, 0);
    mesh->addFace(base, base + 2, base + 1);
  }
  mesh->prepare(true);
  struct Case { int in, expected; } cases[] = {{0, 1}, {-5, 1}, {7, 7}, {1000, 1000}, {1001, 1000}, {50000, 1000}};
  for (const Case& c : cases) {
    CollisionGrid grid;
    grid.build(model.get(), 0, c.in, 1, c.in);
    EXPECT_EQ(grid.granularity[0], c.expected);
    EXPECT_EQ(grid.granularity[1], 1);
    EXPECT_EQ(grid.cellSize[0], grid.dim[0] / c.expected);
  }
}

TEST(CollisionGrid, AModelWiderThanTheFixedRangeKeepsPositiveCellsAndFindsItsGround) {
  // Ten quads of 10,000 units along z from -50,000: the box saturates at both ends of
  // the 16.16 range, so its span is wider than an int32_t.
  auto model = std::make_unique<Group3D>();
  Mesh* mesh = model->addMesh(u"wide");
  for (int i = 0; i <= 10; ++i) {
    mesh->addVertex(-1, 0, -50000.0f + 10000.0f * float(i), 0, 0);
    mesh->addVertex(1, 0, -50000.0f + 10000.0f * float(i), 0, 0);
  }
  for (int q = 0; q < 10; ++q) {
    mesh->addFace(2 * q, 2 * q + 1, 2 * q + 2);
    mesh->addFace(2 * q + 1, 2 * q + 3, 2 * q + 2);
  }
  mesh->prepare(true);
  CollisionGrid grid;
  grid.build(model.get(), 0, 10, 1, 100);
  EXPECT_EQ(grid.dim[2], INT32_MAX);
  EXPECT_GT(grid.cellSize[2], 0);
  for (float z : {-25000.0f, -5.0f, 25000.0f}) {
    Vector3 p{0, 10, z}, n;
    ASSERT_NE(grid.ground(p, n, false), nullptr) << z;
    EXPECT_EQ(grid.lastHit().triangle / 2, int((z + 50000.0f) / 10000.0f)) << z;
  }
}

TEST(CollisionGrid, BoxIsEnlargedByOneThousandthOfItsExtent) {
  auto model = strip(10, 0.5f);
  CollisionGrid grid;
  grid.build(model.get(), 0, 10, 1, 10);
  // z extent 10 -> min -0.01, max 10.01.
  EXPECT_NEAR(grid.minP[2] / 65536.0, -0.01, 1e-4);
  EXPECT_NEAR(grid.maxP[2] / 65536.0, 10.01, 1e-4);
  EXPECT_EQ(grid.dim[1], grid.maxP[1] - grid.minP[1]);
}

TEST(CollisionGrid, ProjectionModeBinsEveryFaceIntoThreePlanes) {
  auto model = strip(4, 0);
  CollisionGrid grid;
  grid.build(model.get(), 0, 4, 1, 4);
  // With one Y cell the Y-projected column holds every face touching its X/Z footprint.
  const GridCell column = grid.cell(0, -1, 0);
  ASSERT_TRUE(column);
  EXPECT_GE(column.count, 2);
  // Every face is somewhere in each of the three planes.
  int yPlane = 0;
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) yPlane += grid.cell(x, -1, z).count;
  EXPECT_GE(yPlane, 8);
  EXPECT_TRUE(grid.cell(-1, 0, 0));
  EXPECT_TRUE(grid.cell(0, 0, -1));
  EXPECT_FALSE(grid.cell(0, 0, 0));  // no volume cells in projection mode
  EXPECT_FALSE(grid.cell(-1, -1, 0));
  // Entries carry mesh << 16 | triangle.
  for (int i = 0; i < column.count; ++i) EXPECT_LT(column.entries[i], 8u);
}

// Two meshes of small scattered triangles (a fixed pseudo-random pattern).
std::unique_ptr<Group3D> scatter() {
  auto model = std::make_unique<Group3D>();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) % 10000) / 1000.0f;  // 0 .. 10
  };
  for (const char16_t* name : {u"ground", u"rocks"}) {
    Mesh* mesh = model->addMesh(name);
    for (int f = 0; f < 40; ++f) {
      const float x = next(), y = next(), z = next();
      const int base = int(mesh->vertices.size());
      mesh->addVertex(x, y, z, 0, 0);
      mesh->addVertex(x + next() / 8, y + next() / 8, z, 0, 0);
      mesh->addVertex(x, y + next() / 8, z + next() / 8, 0, 0);
      mesh->addFace(base, base + 1, base + 2);
    }
    mesh->prepare(true);
  }
  return model;
}

TEST(CollisionGrid, EveryCellHoldsExactlyTheFacesSpanningItInBinningOrder) {
  auto model = scatter();
  // Projection and volume grids; the finest volume grid has too many cells to index
  // densely and keeps a sorted list of its cells instead.
  struct Case { int volume, gx, gy, gz; const char16_t* exclude; } cases[] = {
      {0, 100, 1, 100, nullptr}, {0, 7, 3, 5, u"rocks"}, {1, 6, 4, 9, nullptr}, {1, 130, 130, 130, u"ground"}};
  for (const Case& c : cases) {
    CollisionGrid grid;
    grid.build(model.get(), c.volume, c.gx, c.gy, c.gz, nullptr, c.exclude);
    // The expected cells, face by face in mesh and face order.
    std::map<std::array<int, 3>, std::vector<uint32_t>> expected;
    for (size_t m = 0; m < model->meshes.size(); ++m) {
      const Mesh& mesh = *model->meshes[m];
      if (c.exclude && mesh.name == c.exclude) continue;
      for (size_t t = 0; t < mesh.faces.size(); ++t) {
        int lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-1, -1, -1};
        for (int k : {mesh.faces[t].a, mesh.faces[t].b, mesh.faces[t].c}) {
          const MeshVertex& v = mesh.vertices[size_t(k)];
          const int32_t p[3] = {v.x, v.y, v.z};
          for (int a = 0; a < 3; ++a) {
            const int cell = int((int64_t(p[a]) - grid.minP[a]) / grid.cellSize[a]);
            lo[a] = std::min(lo[a], cell);
            hi[a] = std::max(hi[a], cell);
          }
        }
        const uint32_t entry = uint32_t(m << 16 | t);
        // Per axis the span, and in projection mode also -1; a projection cell has
        // exactly one axis at -1.
        std::vector<int> along[3];
        for (int a = 0; a < 3; ++a) {
          if (!c.volume) along[a].push_back(-1);
          for (int i = lo[a]; i <= hi[a]; ++i) along[a].push_back(i);
        }
        for (int x : along[0])
          for (int y : along[1])
            for (int z : along[2])
              if (int(x < 0) + int(y < 0) + int(z < 0) == (c.volume ? 0 : 1)) expected[{x, y, z}].push_back(entry);
      }
    }
    ASSERT_FALSE(expected.empty());
    // Every cell of the grid's range, with the projected-away planes.
    size_t found = 0;
    const int first = c.volume ? 0 : -1;
    for (int x = first; x < grid.granularity[0] + 2; ++x)
      for (int y = first; y < grid.granularity[1] + 2; ++y)
        for (int z = first; z < grid.granularity[2] + 2; ++z) {
          const GridCell cell = grid.cell(x, y, z);
          auto want = expected.find({x, y, z});
          if (want == expected.end()) {
            ASSERT_EQ(cell.count, 0) << x << " " << y << " " << z;
            continue;
          }
          ASSERT_EQ(std::vector<uint32_t>(cell.entries, cell.entries + cell.count), want->second)
              << "case " << c.gx << " cell " << x << " " << y << " " << z;
          ++found;
        }
    EXPECT_EQ(found, expected.size()) << "case " << c.gx;
  }
}

TEST(CollisionGrid, GroundFollowsSlopeAndReportsTriangleAndNormal) {
  auto model = strip(10, 0.5f);
  CollisionGrid grid;
  grid.build(model.get(), 0, 100, 1, 100);
  struct Case { float x, z, height; } cases[] = {{0, 0.5f, 0.25f}, {0.5f, 3.25f, 1.625f}, {-0.9f, 9.9f, 4.95f}};
  for (const Case& c : cases) {
    Vector3 p{c.x, 100, c.z}, n;
    Mesh* hit = grid.ground(p, n, false);
    ASSERT_NE(hit, nullptr) << c.z;
    EXPECT_NEAR(p.y, c.height, 1e-3);
    EXPECT_GT(n.y, 0.8f);
    EXPECT_LT(n.z, 0.0f);  // rising toward +z: the up side leans back
    EXPECT_EQ(grid.lastHit().triangle / 2, int(c.z));
  }
}

TEST(CollisionGrid, KeepHeightFindsOnlySurfacesAtOrBelowThePoint) {
  auto model = strip(4, 1.0f);
  CollisionGrid grid;
  grid.build(model.get(), 0, 8, 1, 8);
  Vector3 below{0, 0.2f, 2.5f}, n;  // surface at 2.5 lies above
  CollisionGrid::resetLastGroundHit();
  EXPECT_EQ(grid.ground(below, n, true), nullptr);
  Vector3 above{0, 3.0f, 2.5f};
  EXPECT_NE(grid.ground(above, n, true), nullptr);
  EXPECT_NEAR(above.y, 2.5f, 1e-3);
}

TEST(CollisionGrid, GapMissesAndKeepsPreviousHeight) {
  auto model = strip(6, 0.5f, 3);
  CollisionGrid grid;
  grid.build(model.get(), 0, 60, 1, 60);
  Vector3 p{0, 50, 1.5f}, n;
  ASSERT_NE(grid.ground(p, n, false), nullptr);
  const float previous = p.y;
  Vector3 gap{0, 50, 3.5f};
  EXPECT_EQ(grid.ground(gap, n, false), nullptr);
  EXPECT_FLOAT_EQ(gap.y, previous);
}

TEST(CollisionGrid, DownwardQueryIgnoresFacesPointingDown) {
  auto model = std::make_unique<Group3D>();
  Mesh* mesh = model->addMesh(u"ceiling");
  mesh->addVertex(-1, 0, 0, 0, 0);
  mesh->addVertex(1, 0, 0, 0, 0);
  mesh->addVertex(0, 0, 2, 0, 0);
  mesh->addFace(0, 2, 1);  // wound the other way: visible side down
  mesh->prepare(true);
  CollisionGrid grid;
  grid.build(model.get(), 0, 4, 1, 4);
  Vector3 p{0, 5, 0.5f}, n, hit;
  EXPECT_EQ(grid.ground(p, n, true), nullptr);
  // Upward it is found.
  EXPECT_NE(grid.query(Vector3{}, Vector3{0, -5, 0.5f}, hit, n, 1, CollisionGrid::kTowardPositive), nullptr);
  EXPECT_LT(n.y, 0);
}

TEST(CollisionGrid, DrawRangeHidesTrianglesUnlessAllTrianglesSet) {
  auto model = strip(10, 0);
  Mesh& mesh = *model->meshes[0];
  CollisionGrid grid;
  grid.build(model.get(), 0, 20, 1, 20);
  struct Case { int first, last; float z; bool found; } cases[] = {
      {4, 10, 3.5f, true},  {4, 10, 1.5f, false}, {4, 10, 5.5f, false},
      {16, 4, 9.5f, true},  {16, 4, 0.5f, true},  {16, 4, 5.5f, false},  // wrapping range
      {-1, -1, 5.5f, true}};
  for (const Case& c : cases) {
    mesh.drawFirst = c.first;
    mesh.drawLast = c.last;
    Vector3 p{0, 10, c.z}, n;
    EXPECT_EQ(grid.ground(p, n, false) != nullptr, c.found) << c.first << ".." << c.last << " z " << c.z;
  }
  mesh.drawFirst = 4;
  mesh.drawLast = 10;
  grid.allTriangles = 1;
  Vector3 p{0, 10, 9.5f}, n;
  EXPECT_NE(grid.ground(p, n, false), nullptr);
}

TEST(CollisionGrid, PointsOutsideTheBoxUseBorderCellsAndEmptyModelMisses) {
  auto model = strip(4, 0);
  CollisionGrid grid;
  grid.build(model.get(), 0, 4, 1, 4);
  Vector3 far{0.5f, 10, 400}, n;
  EXPECT_EQ(grid.ground(far, n, false), nullptr);  // clamped to the last column: no triangle under it
  Vector3 edge{0.99f, 10, 3.99f};
  EXPECT_NE(grid.ground(edge, n, false), nullptr);

  Group3D empty;
  CollisionGrid none;
  none.build(&empty, 0, 100, 1, 100);
  Vector3 p{0, 0, 0};
  EXPECT_EQ(none.ground(p, n, false), nullptr);
}

}  // namespace
