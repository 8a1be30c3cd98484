// The voxel grid's life, its soft balls and its separable box blur.
// Plain loops over the byte cells; the blur keeps one running sum per line.
#include "geometry/voxel_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "geometry/kept_buffer.h"

std::size_t voxelGridCells(std::int32_t nx, std::int32_t ny, std::int32_t nz) {
  // A script can ask for any size: a count that wraps (2^22 cells a side is 0 in 64 bits) would
  // leave huge dimensions over too few cells, so it counts as too many.
  std::size_t plane = 0, count = 0;
  if (__builtin_mul_overflow(std::size_t(std::max(nx, 0)), std::size_t(std::max(ny, 0)), &plane) ||
      __builtin_mul_overflow(plane, std::size_t(std::max(nz, 0)), &count) || count > kMaxVoxelCells)
    return kMaxVoxelCells + 1;
  return count;
}

VoxelGrid* createVoxelGrid(std::int32_t nx, std::int32_t ny, std::int32_t nz) {
  auto grid = std::make_unique<VoxelGrid>();
  grid->nx = std::max(nx, 0);
  grid->ny = std::max(ny, 0);
  grid->nz = std::max(nz, 0);
  // Too many cells fail like any allocation too large: left to the allocator, an overcommitting
  // system hands out many gigabytes that the zero fill then cannot back, and the process is
  // killed instead of failing.
  const std::size_t count = voxelGridCells(nx, ny, nz);
  if (count > kMaxVoxelCells) throw std::bad_alloc();
  grid->cells.assign(count, 0);
  return grid.release();
}

void destroyVoxelGrid(VoxelGrid* grid) {
  delete grid;
}

namespace {

// The cells visited on one axis: lo <= i < hi, both clamped to [0, n - 1].
void ballSpan(float c, float r, std::int32_t n, std::int32_t& lo, std::int32_t& hi) {
  lo = hi = 0;
  if (n <= 0) return;
  const float last = float(n - 1);
  // Clamping in float first keeps far-away or NaN balls from overflowing the conversion.
  auto clampToGrid = [last](float v) { return v >= 0.0f ? std::min(v, last) : 0.0f; };
  lo = std::int32_t(clampToGrid(std::floor(c - 1.5f * r)));
  hi = std::int32_t(clampToGrid(std::ceil(c + 1.5f * r)));
}

// floor(S / w) for the window sums of a pass, by a multiply where that is exact: with
// m = ceil(2^32 / w) the product's error stays below S / 2^32, which cannot cross the next
// integer while S * w < 2^32; S is at most 255 w.
struct WindowDivider {
  explicit WindowDivider(std::uint32_t w)
      : window(w),
        multiplier(((std::uint64_t(1) << 32) + w - 1) / w),
        exact(255ull * w * w < (std::uint64_t(1) << 32)) {}
  std::uint8_t operator()(std::uint32_t sum) const {
    return std::uint8_t(exact ? (sum * multiplier) >> 32 : sum / window);
  }
  std::uint32_t window;
  std::uint64_t multiplier;
  bool exact;
};

// One box-filter pass with periodic ends. The buffer holds `groups` blocks, `groupStride` apart;
// in each, `lanes` neighbouring lines (`laneStride` apart, 1 when `UnitLanes`) run along the axis
// with `stride` between cells. Walking the lanes side by side keeps the sums independent of each
// other and, for lanes 1 apart, every memory access sequential. `sums` is room for `lanes` running
// sums.
template <bool UnitLanes>
void boxPass(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t r, std::int32_t length,
             std::int64_t stride, std::int64_t lanes, std::int64_t laneStride, std::int64_t groups,
             std::int64_t groupStride, std::uint32_t* sums) {
  if (length <= 0 || lanes <= 0) return;
  const std::int64_t LaneStride = UnitLanes ? 1 : laneStride;
  const std::int64_t L = length;
  // A window as long as the line or shorter is what the pass means (r = L counts the centre
  // cell three times). A longer one only wraps onto itself again, and a huge radius from a
  // script would overflow the sum, so the line's length stands in for it.
  const std::int64_t radius = std::min<std::int64_t>(r, L);
  const WindowDivider divide(std::uint32_t(2 * radius + 1));
  auto wrap = [L](std::int64_t k) { return ((k % L) + L) % L; };
  for (std::int64_t group = 0; group < groups; ++group) {
    const std::uint8_t* s = src + group * groupStride;
    std::uint8_t* d = dst + group * groupStride;
    std::fill(sums, sums + lanes, 0u);
    for (std::int64_t k = -radius; k <= radius; ++k) {
      const std::uint8_t* row = s + wrap(k) * stride;
      for (std::int64_t x = 0; x < lanes; ++x) sums[x] += row[x * LaneStride];
    }
    for (std::int64_t x = 0; x < lanes; ++x) d[x * LaneStride] = divide(sums[x]);
    // The cells entering and leaving the window, stepped along with it.
    std::int64_t in = wrap(1 + radius), out = wrap(-radius);
    for (std::int64_t l = 1; l < L; ++l) {
      const std::uint8_t* add = s + in * stride;
      const std::uint8_t* sub = s + out * stride;
      std::uint8_t* row = d + l * stride;
      for (std::int64_t x = 0; x < lanes; ++x) {
        sums[x] = sums[x] + add[x * LaneStride] - sub[x * LaneStride];
        row[x * LaneStride] = divide(sums[x]);
      }
      if (++in == L) in = 0;
      if (++out == L) out = 0;
    }
  }
}

// One pass along axis 0 (x), 1 (y) or 2 (z). x walks the ny lines of a small plane side by side
// (its strided reads stay in cache); y and z walk a row of x side by side. `sums` holds
// max(nx, ny) sums.
void blurAxis(const VoxelGrid& g, int axis, const std::uint8_t* src, std::uint8_t* dst,
              std::uint32_t r, std::uint32_t* sums) {
  const std::int64_t plane = std::int64_t(g.nx) * g.ny;
  // A plane that stays in the first-level cache walks its lines side by side, so that the sums
  // do not wait on each other; a larger one walks them one after another, reading in order.
  constexpr std::int64_t kSideBySidePlaneBytes = 16 * 1024;
  if (axis == 0 && plane <= kSideBySidePlaneBytes)
    boxPass<false>(src, dst, r, g.nx, 1, g.ny, g.nx, g.nz, plane, sums);
  if (axis == 0 && plane > kSideBySidePlaneBytes)
    boxPass<true>(src, dst, r, g.nx, 1, 1, 1, std::int64_t(g.ny) * g.nz, g.nx, sums);
  if (axis == 1) boxPass<true>(src, dst, r, g.ny, g.nx, g.nx, 1, g.nz, plane, sums);
  if (axis == 2) boxPass<true>(src, dst, r, g.nz, plane, g.nx, 1, g.ny, g.nx, sums);
}

}  // namespace

void VoxelGrid::addBall(const glm::vec3& center, const glm::vec3& radii) {
  std::int32_t x0, x1, y0, y1, z0, z1;
  ballSpan(center.x, radii.x, nx, x0, x1);
  ballSpan(center.y, radii.y, ny, y0, y1);
  ballSpan(center.z, radii.z, nz, z0, z1);
  // An empty span on one axis (an empty grid, say) leaves no row to take the address of.
  if (x0 >= x1 || y0 >= y1 || z0 >= z1) return;
  const float kx = 1.0f / (radii.x * radii.x);
  const float ky = 1.0f / (radii.y * radii.y);
  const float kz = 1.0f / (radii.z * radii.z);
  const float core = 1.0f - falloff;
  for (std::int32_t z = z0; z < z1; ++z) {
    for (std::int32_t y = y0; y < y1; ++y) {
      std::uint8_t* row = &cells[(std::size_t(z) * ny + y) * nx];
      for (std::int32_t x = x0; x < x1; ++x) {
        const float dx = float(x) - center.x, dy = float(y) - center.y, dz = float(z) - center.z;
        const float q = dx * dx * kx + dy * dy * ky + dz * dz * kz;
        const float d = (std::sqrt(q) - core) / (1.0f - core);
        // A NaN distance (falloff 0 at the core's rim, for instance) counts as outside the shell.
        const float t = std::isnan(d) ? 1.0f : std::min(std::max(d, 0.0f), 1.0f);
        const float w = std::max(1.0f - (3.0f - 2.0f * t) * t * t, 0.0f);
        const float sum = w * 255.0f + float(row[x]);
        row[x] = std::uint8_t(std::min(255.0f, std::max(0.0f, std::trunc(sum))));
      }
    }
  }
}

void VoxelGrid::blurX(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t r) const {
  std::vector<std::uint32_t> sums(std::size_t(std::max(ny, 0)));
  blurAxis(*this, 0, src, dst, r, sums.data());
}

void VoxelGrid::blurY(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t r) const {
  std::vector<std::uint32_t> sums(std::size_t(std::max(nx, 0)));
  blurAxis(*this, 1, src, dst, r, sums.data());
}

void VoxelGrid::blurZ(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t r) const {
  std::vector<std::uint32_t> sums(std::size_t(std::max(nx, 0)));
  blurAxis(*this, 2, src, dst, r, sums.data());
}

void VoxelGrid::blur(std::uint32_t r) {
  // The temporary cells, then the running sums of a row, in one buffer kept between calls: the
  // metaballs blur their grid every frame, and a frame should allocate nothing.
  thread_local std::vector<std::uint32_t> scratch;
  const std::size_t sumWords = std::size_t(std::max({nx, ny, 0}));
  const std::size_t cellWords = (cells.size() + 3) / 4;
  fitKeptBuffer(scratch, cellWords + sumWords);
  auto* temp = reinterpret_cast<std::uint8_t*>(scratch.data());
  std::uint32_t* sums = scratch.data() + cellWords;
  blurAxis(*this, 0, cells.data(), temp, r, sums);
  blurAxis(*this, 1, temp, cells.data(), r, sums);
  blurAxis(*this, 2, cells.data(), temp, r, sums);
  if (!cells.empty()) std::memcpy(cells.data(), temp, cells.size());
}

void VoxelGrid::clear() {
  std::fill(cells.begin(), cells.end(), std::uint8_t(0));
}
