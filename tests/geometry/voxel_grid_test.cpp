// The voxel grid: creation, soft balls (reach, saturation, hard edges, the last cell never
// written) and the box blur against a direct reference of the windowed floor mean.
#include "geometry/voxel_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kit/rand.h"
#include "tests/geometry/voxel_fixture.h"

namespace {

void fillRandom(VoxelGrid& g, std::uint32_t seed) {
  kit::Rand rand(seed);
  for (auto& c : g.cells) c = std::uint8_t(rand.nextUint() >> 24);
}

// The floor of the mean of the 2r + 1 cells around each one along an axis, ends wrapping.
std::vector<std::uint8_t> referencePass(const VoxelGrid& g, const std::vector<std::uint8_t>& src,
                                        int axis, int r) {
  std::vector<std::uint8_t> dst(src.size());
  const int n[3] = {g.nx, g.ny, g.nz};
  for (int z = 0; z < g.nz; ++z)
    for (int y = 0; y < g.ny; ++y)
      for (int x = 0; x < g.nx; ++x) {
        int p[3] = {x, y, z};
        unsigned sum = 0;
        for (int k = -r; k <= r; ++k) {
          int q[3] = {x, y, z};
          q[axis] = ((p[axis] + k) % n[axis] + n[axis]) % n[axis];
          sum += src[(std::size_t(q[2]) * g.ny + q[1]) * g.nx + q[0]];
        }
        dst[(std::size_t(z) * g.ny + y) * g.nx + x] = std::uint8_t(sum / (2 * r + 1));
      }
  return dst;
}

}  // namespace

TEST(VoxelGridTest, CreateGivesZeroCellsAndDefaults) {
  Grid g = makeGrid(3, 4, 5);
  EXPECT_EQ(g->cells.size(), 60u);
  for (auto c : g->cells) ASSERT_EQ(c, 0);
  EXPECT_FLOAT_EQ(g->falloff, 0.1f);
  EXPECT_EQ(g->meshMode, 1);
  g->setFallOff(0.5f);
  g->setMeshMode(0);
  EXPECT_EQ(g->falloff, 0.5f);
  EXPECT_EQ(g->meshMode, 0);

  // Dimensions out of range make an empty grid on which everything is harmless.
  Grid empty = makeGrid(-2, 4, 0);
  EXPECT_TRUE(empty->cells.empty());
  empty->addBall(glm::vec3(1), glm::vec3(3));
  empty->blur(2);
  empty->clear();
  kit::TriMesh mesh;
  empty->buildSmoothMesh(mesh);
  empty->buildBoxesMesh(mesh);
  EXPECT_EQ(mesh.numVertices(), 0u);
}

// A size whose cell count overflows, or that passes the cell limit, fails as an allocation
// before anything is allocated; it never gives a grid whose dimensions outrun its cells.
TEST(VoxelGridTest, SizesPastWhatFitsFailToAllocate) {
  const std::int32_t big = 1 << 22, max = 0x7fffffff;
  const std::int32_t sizes[][3] = {
      {big, big, big},    {max, max, max},          {max, max, 4},  {1 << 21, 1 << 21, 1 << 21},
      {1024, 1024, 1025}, {100000, 100000, 100000}, {1 << 30, 1, 2}};
  for (const auto& n : sizes) {
    EXPECT_THROW(createVoxelGrid(n[0], n[1], n[2]), std::bad_alloc)
        << n[0] << " " << n[1] << " " << n[2];
  }
}

TEST(VoxelGridTest, BallFillsItsCoreFadesInItsShellAndStopsAtItsRadius) {
  Grid g = makeGrid(32, 32, 32);
  g->addBall(glm::vec3(10), glm::vec3(4));
  int shell = 0;
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const float d =
            std::sqrt(float((x - 10) * (x - 10) + (y - 10) * (y - 10) + (z - 10) * (z - 10))) /
            4.0f;
        const int v = cell(*g, x, y, z);
        const bool visited = x >= 4 && x <= 15 && y >= 4 && y <= 15 && z >= 4 && z <= 15;
        if (!visited || d >= 1.0f) {
          ASSERT_EQ(v, 0) << x << " " << y << " " << z;
        } else if (d <= 0.9f) {
          ASSERT_EQ(v, 255) << x << " " << y << " " << z;
        } else {
          ASSERT_GT(v, 0);
          ASSERT_LT(v, 255);
          ++shell;
        }
      }
  EXPECT_GT(shell, 0);

  // Twice the same ball: the core stays at 255, the shell only grows.
  Grid twice = makeGrid(32, 32, 32);
  twice->addBall(glm::vec3(10), glm::vec3(4));
  twice->addBall(glm::vec3(10), glm::vec3(4));
  for (std::size_t i = 0; i < g->cells.size(); ++i) {
    ASSERT_EQ(twice->cells[i], std::min(255, 2 * g->cells[i]));
  }
}

TEST(VoxelGridTest, BallNeverWritesTheLastCellOfAnAxis) {
  Grid g = makeGrid(12, 10, 8);
  g->addBall(glm::vec3(11, 9, 7), glm::vec3(5));
  int written = 0;
  for (int z = 0; z < 8; ++z)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool last = x == 11 || y == 9 || z == 7;
        if (last) {
          ASSERT_EQ(cell(*g, x, y, z), 0) << x << " " << y << " " << z;
        }
        written += cell(*g, x, y, z) == 255;
      }
  EXPECT_EQ(cell(*g, 10, 8, 6), 255);
  EXPECT_GT(written, 10);

  // A ball wholly outside the grid, or far away, changes nothing.
  Grid far = makeGrid(12, 10, 8);
  far->addBall(glm::vec3(-40, 5, 5), glm::vec3(3));
  far->addBall(glm::vec3(1e30f, 5, 5), glm::vec3(3));
  for (auto c : far->cells) ASSERT_EQ(c, 0);
}

TEST(VoxelGridTest, ZeroFalloffGivesHardEdgedEllipsoid) {
  Grid g = makeGrid(24, 24, 24);
  g->setFallOff(0.0f);
  const glm::vec3 c(11, 12, 10), r(4, 3, 5);
  g->addBall(c, r);
  const glm::vec3 k = 1.0f / (r * r);
  int inside = 0;
  for (int z = 0; z < 24; ++z)
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const glm::vec3 d = glm::vec3(x, y, z) - c;
        const float q = d.x * d.x * k.x + d.y * d.y * k.y + d.z * d.z * k.z;
        ASSERT_EQ(cell(*g, x, y, z), q < 1.0f ? 255 : 0) << x << " " << y << " " << z;
        inside += q < 1.0f;
      }
  // Cells on the ellipsoid itself gain nothing.
  EXPECT_EQ(cell(*g, 15, 12, 10), 0);
  EXPECT_EQ(cell(*g, 11, 9, 10), 0);
  EXPECT_EQ(cell(*g, 11, 12, 15), 0);
  EXPECT_EQ(cell(*g, 14, 12, 10), 255);
  EXPECT_GT(inside, 100);
}

TEST(VoxelGridTest, AxisPassOnAFiveCellLineWraps) {
  for (int axis = 0; axis < 3; ++axis) {
    Grid g = makeGrid(axis == 0 ? 5 : 1, axis == 1 ? 5 : 1, axis == 2 ? 5 : 1);
    g->cells[0] = 255;
    std::vector<std::uint8_t> out(5, 77);
    if (axis == 0) g->blurX(g->cells.data(), out.data(), 1);
    if (axis == 1) g->blurY(g->cells.data(), out.data(), 1);
    if (axis == 2) g->blurZ(g->cells.data(), out.data(), 1);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{85, 85, 0, 0, 85})) << "axis " << axis;
  }
}

// A radius as long as the line is a window of 2L + 1 cells, the centre's cell counted three times.
TEST(VoxelGridTest, AxisPassWithTheLinesLengthAsRadius) {
  Grid g = makeGrid(5, 1, 1);
  g->cells[0] = 255;
  std::vector<std::uint8_t> out(5, 77);
  g->blurX(g->cells.data(), out.data(), 5);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{69, 46, 46, 46, 46}));
}

TEST(VoxelGridTest, BlurMatchesThreeReferencePasses) {
  struct Case {
    int nx, ny, nz, r;
  };
  const Case cases[] = {{7, 5, 6, 1}, {9, 4, 11, 2}, {6, 6, 6, 5}, {5, 3, 4, 7}, {6, 4, 5, 5}};
  for (const Case& c : cases) {
    Grid g = makeGrid(c.nx, c.ny, c.nz);
    fillRandom(*g, 17u + c.r);
    std::vector<std::uint8_t> expected = g->cells;
    // A radius up to a line's length is taken as it is; a longer one as that length.
    expected = referencePass(*g, expected, 0, std::min(c.r, c.nx));
    expected = referencePass(*g, expected, 1, std::min(c.r, c.ny));
    expected = referencePass(*g, expected, 2, std::min(c.r, c.nz));
    g->blur(c.r);
    EXPECT_EQ(g->cells, expected) << c.nx << "x" << c.ny << "x" << c.nz << " r " << c.r;
  }
}

TEST(VoxelGridTest, BlurKeepsZeroRadiusAndUniformGrids) {
  Grid g = makeGrid(8, 7, 6);
  fillRandom(*g, 5);
  const std::vector<std::uint8_t> before = g->cells;
  g->blur(0);
  EXPECT_EQ(g->cells, before);

  std::fill(g->cells.begin(), g->cells.end(), std::uint8_t(201));
  g->blur(3);
  for (auto c : g->cells) ASSERT_EQ(c, 201);
  g->blur(4000000000u);  // a radius from a negative script integer: no overflow, no hang
  for (auto c : g->cells) ASSERT_EQ(c, 201);

  g->clear();
  for (auto c : g->cells) ASSERT_EQ(c, 0);
}
