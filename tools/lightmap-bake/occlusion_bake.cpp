// The occlusion baker: texel jobs gathered from the charts in a fixed order, rays cast on worker
// threads, then the dilation rings. Relies on ray_bvh.h for the hits and std::thread.
#include "occlusion_bake.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "ray_bvh.h"

namespace {

// One job per covered texel: its atlas coordinates, the surface point and unit normal at its
// centre, and the chart's tag, which becomes the blue channel.
struct Texel {
  int x, y;
  glm::vec3 position, normal;
  float tag;
};

// Mixes a texel's index into 32 scattered bits; occlusionAt splits the result into two 16-bit
// rotations.
std::uint32_t hash(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

// Reverses the 32 bits with five swap steps, then scales them to a fraction in [0, 1). For r = 1,
// only the top bit ends up set, which gives 0.5; r = 2 gives 0.25.
float radicalInverse(std::uint32_t bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return float(bits) * 2.3283064365386963e-10f;
}

// Every texel centre inside a triangle of a chart, each texel once (the first chart wins).
std::vector<Texel> gatherTexels(const std::vector<const ChartMesh*>& meshes, int size,
                                std::vector<std::uint8_t>& covered) {
  std::vector<Texel> texels;
  for (const ChartMesh* mesh : meshes) {
    for (const Chart& chart : mesh->charts) {
      // Walks the index list three at a time; one or two trailing indices are ignored.
      for (std::size_t i = 0; i + 2 < chart.indices.size(); i += 3) {
        const std::uint32_t k[3] = {chart.indices[i], chart.indices[i + 1], chart.indices[i + 2]};
        glm::vec2 p[3];
        for (int c = 0; c < 3; ++c) p[c] = chart.uvs[k[c]] * float(size);
        // Twice the signed area in texel units. Its sign follows the UV winding, and dividing by
        // it below keeps the weights positive inside either winding.
        const float area =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        // Degenerate UV triangles cover no texel and would divide by zero.
        if (std::fabs(area) < 1e-12f) continue;
        const glm::vec2 lo = glm::min(p[0], glm::min(p[1], p[2]));
        const glm::vec2 hi = glm::max(p[0], glm::max(p[1], p[2]));
        // The triangle's box in texel indices, clamped to the atlas so that UVs outside [0, 1]
        // never index past `covered`.
        const int x0 = std::max(int(std::floor(lo.x)), 0),
                  x1 = std::min(int(std::ceil(hi.x)), size - 1);
        const int y0 = std::max(int(std::floor(lo.y)), 0),
                  y1 = std::min(int(std::ceil(hi.y)), size - 1);
        for (int y = y0; y <= y1; ++y) {
          for (int x = x0; x <= x1; ++x) {
            // Texels are tested at their centres: texel (3, 5) tests the point (3.5, 5.5).
            const glm::vec2 q(x + 0.5f, y + 0.5f);
            const float w0 =
                ((p[1].x - q.x) * (p[2].y - q.y) - (p[2].x - q.x) * (p[1].y - q.y)) / area;
            const float w1 =
                ((p[2].x - q.x) * (p[0].y - q.y) - (p[0].x - q.x) * (p[2].y - q.y)) / area;
            const float w2 = 1.0f - w0 - w1;
            // The small tolerance lets a centre lying exactly on a shared edge count as inside, so
            // seams between triangles leave no gaps.
            if (w0 < -1e-5f || w1 < -1e-5f || w2 < -1e-5f) continue;
            std::uint8_t& mark = covered[std::size_t(y) * size + x];
            // A texel claimed by an earlier triangle or chart keeps its first owner, so no texel
            // gets two jobs and the worker threads' writes never meet.
            if (mark) continue;
            mark = 1;
            const glm::vec3 position = chart.positions[k[0]] * w0 + chart.positions[k[1]] * w1 +
                                       chart.positions[k[2]] * w2;
            // Interpolated normals shrink between differing corners, so they are renormalised
            // before the ray frame is built.
            const glm::vec3 normal = glm::normalize(
                chart.normals[k[0]] * w0 + chart.normals[k[1]] * w1 + chart.normals[k[2]] * w2);
            texels.push_back({x, y, position, normal, chart.tag});
          }
        }
      }
    }
  }
  return texels;
}

float occlusionAt(const Bvh& bvh, const Texel& texel, int index, const BakeSettings& settings) {
  const glm::vec3 n = texel.normal;
  // Picks an axis far from n so that the cross product cannot vanish; t and b then complete an
  // orthonormal frame around n.
  const glm::vec3 helper = std::fabs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::vec3 t = glm::normalize(glm::cross(helper, n));
  const glm::vec3 b = glm::cross(n, t);
  // Starting `bias` above the surface keeps the rays from hitting the texel's own triangle.
  const glm::vec3 origin = texel.position + n * settings.bias;
  // A per-texel rotation of one Hammersley set: no two neighbours share their pattern.
  const std::uint32_t h = hash(std::uint32_t(index) * 2654435761u + 12345u);
  // Two offsets in [0, 1) from the low and high halves. `index` is the texel's place in the fixed
  // gather order, so the rays never depend on which thread runs the texel.
  const float rotU = float(h & 0xffffu) / 65536.0f, rotV = float(h >> 16) / 65536.0f;
  float blocked = 0.0f;
  for (int r = 0; r < settings.rays; ++r) {
    // u is spread evenly over the ray count and v follows the radical inverse; both are shifted by
    // the rotation and wrapped back into [0, 1).
    float u = (r + 0.5f) / settings.rays + rotU;
    float v = radicalInverse(std::uint32_t(r)) + rotV;
    u -= std::floor(u);
    v -= std::floor(v);
    // Cosine-weighted: a uniform point of the disc lifted onto the hemisphere.
    const float radius = std::sqrt(u), angle = 6.2831853f * v;
    const glm::vec3 dir = t * (radius * std::cos(angle)) + b * (radius * std::sin(angle)) +
                          n * std::sqrt(std::max(0.0f, 1.0f - u));
    // Every ray counts equally, because the cosine weighting lives in how the directions are
    // spread.
    if (occluded(bvh, origin, dir, settings.distance)) blocked += 1.0f;
  }
  // The unblocked fraction raised to `contrast`: 12 of 48 rays blocked gives 0.75, and with
  // contrast 2 that becomes 0.5625.
  return std::pow(1.0f - blocked / settings.rays, settings.contrast);
}

// Grows the covered region by one texel per ring. Each uncovered texel with any covered neighbour
// among its eight takes their mean; for example, neighbours 0.2 and 0.6 give 0.4.
void dilate(std::vector<float>& value, std::vector<std::uint8_t>& covered, int size, int rings) {
  for (int ring = 0; ring < rings; ++ring) {
    // Coverage is read from the previous ring and marked in a copy, so texels filled in this ring
    // only act as sources in the next one, and scan order does not matter.
    std::vector<std::uint8_t> next = covered;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (covered[std::size_t(y) * size + x]) continue;
        float sum = 0.0f;
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= size || sy >= size) continue;
            if (!covered[std::size_t(sy) * size + sx]) continue;
            sum += value[std::size_t(sy) * size + sx];
            ++count;
          }
        }
        if (count > 0) {
          value[std::size_t(y) * size + x] = sum / count;
          next[std::size_t(y) * size + x] = 1;
        }
      }
    }
    // The caller's mask ends with every filled texel marked.
    covered.swap(next);
  }
}

}  // namespace

kit::Surface8u bakeOcclusion(const std::vector<const ChartMesh*>& meshes,
                             const BakeSettings& settings) {
  const int size = settings.size;
  // The BVH holds every triangle of every chart and mesh, so charts occlude one another as well as
  // themselves.
  std::vector<BvhTriangle> triangles;
  for (const ChartMesh* mesh : meshes) {
    for (const Chart& chart : mesh->charts) {
      for (std::size_t i = 0; i + 2 < chart.indices.size(); i += 3) {
        triangles.push_back({chart.positions[chart.indices[i]],
                             chart.positions[chart.indices[i + 1]],
                             chart.positions[chart.indices[i + 2]]});
      }
    }
  }
  const Bvh bvh = buildBvh(std::move(triangles));

  std::vector<std::uint8_t> covered(std::size_t(size) * size, 0);
  const std::vector<Texel> texels = gatherTexels(meshes, size, covered);
  // Texels outside every chart stay at 1 (white) with tag 0 unless dilation reaches them.
  std::vector<float> value(std::size_t(size) * size, 1.0f);
  std::vector<float> tag(std::size_t(size) * size, 0.0f);
  for (const Texel& texel : texels) tag[std::size_t(texel.y) * size + texel.x] = texel.tag;

  // Shared cursor: each fetch_add hands a thread the next 256 jobs until the list runs out;
  // overshooting the size is caught by the check below.
  std::atomic<std::size_t> next{0};
  const auto work = [&]() {
    constexpr std::size_t kBatch = 256;
    for (;;) {
      const std::size_t begin = next.fetch_add(kBatch);
      if (begin >= texels.size()) return;
      const std::size_t end = std::min(begin + kBatch, texels.size());
      for (std::size_t i = begin; i < end; ++i) {
        const Texel& texel = texels[i];
        // Each slot is written by one job only, because gathering claims each texel once, so
        // `value` needs no lock.
        value[std::size_t(texel.y) * size + texel.x] = occlusionAt(bvh, texel, int(i), settings);
      }
    }
  };
  // hardware_concurrency may report 0; the clamp turns that into one thread and caps the count at
  // eight.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
  // The calling thread works too, so `threads` includes it. Joining before dilation ensures every
  // value is written.
  work();
  for (std::thread& thread : pool) thread.join();

  // dilate updates the mask it is given, so the tag layer gets its own copy of the original
  // coverage.
  std::vector<std::uint8_t> tagCovered = covered;
  dilate(value, covered, size, settings.dilate);
  dilate(tag, tagCovered, size, settings.dilate);
  kit::Surface8u image(size, size, false);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t i = std::size_t(y) * size + x;
      const float v = std::clamp(value[i], 0.0f, 1.0f);
      std::uint8_t* out = image.pixel(x, y);
      // Occlusion goes to red and green; 0.5 becomes lround(127.5) = 128.
      out[0] = out[1] = std::uint8_t(std::lround(v * 255.0f));
      out[2] = std::uint8_t(std::lround(std::clamp(tag[i], 0.0f, 1.0f) * 255.0f));
    }
  }
  return image;
}
