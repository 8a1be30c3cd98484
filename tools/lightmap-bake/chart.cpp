// Charts of a baked room: the shapes that make them, shelf packing into one atlas, and the
// conversion into a triangle mesh. Relies on glm only.
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The flat frame of a plane through `a`: first axis along `along`, second completing it about n.
void flatten(Chart& chart, const glm::vec3& a, const glm::vec3& along, const glm::vec3& n) {
  // e1 is the unit axis along `along`, and e2 = n × e1 lies in the plane at right angles to it.
  // When n is unit length and perpendicular to `along`, e2 is unit length too, so the flat
  // coordinates keep model distances from `a`. This appends to chart.flat, so the chart's flat
  // list must still be empty.
  const glm::vec3 e1 = glm::normalize(along);
  const glm::vec3 e2 = glm::cross(n, e1);
  for (const glm::vec3& p : chart.positions) {
    chart.flat.push_back(glm::vec2(glm::dot(p - a, e1), glm::dot(p - a, e2)));
  }
}

}  // namespace

void addQuad(ChartMesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
             const glm::vec3& d, float density) {
  Chart chart;
  chart.density = density;
  // Counter-clockwise corners give a normal toward the viewer. For kBoxRight, b - a = (0,0,-dz)
  // and d - a = (0,dy,0), whose cross product points along +x.
  const glm::vec3 n = glm::normalize(glm::cross(b - a, d - a));
  chart.positions = {a, b, c, d};
  chart.normals.assign(4, n);
  // Two triangles share the diagonal a–c and keep the corners' winding.
  chart.indices = {0, 1, 2, 0, 2, 3};
  flatten(chart, a, b - a, n);
  mesh.charts.push_back(std::move(chart));
}

void addTriangle(ChartMesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                 float density) {
  Chart chart;
  chart.density = density;
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  chart.positions = {a, b, c};
  chart.normals.assign(3, n);
  chart.indices = {0, 1, 2};
  flatten(chart, a, b - a, n);
  mesh.charts.push_back(std::move(chart));
}

void addBox(ChartMesh& mesh, const glm::vec3& lo, const glm::vec3& hi, unsigned faces,
            float density, bool inward) {
  struct Face {
    BoxFace bit;
    glm::vec3 corners[4];
  };
  // Each face lists its corners counter-clockwise as seen from outside the box, so addQuad's cross
  // product gives the outward normal.
  const Face all[6] = {
      {kBoxRight, {{hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}}},
      {kBoxLeft, {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}},
      {kBoxTop, {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}},
      {kBoxBottom,
       {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}},
      {kBoxFront, {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}},
      {kBoxBack, {{hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}}},
  };
  for (const Face& f : all) {
    if (!(faces & f.bit)) continue;
    const glm::vec3* c = f.corners;
    if (inward) {
      // Keeping c[0] and reversing the others flips the winding, so the normal points into the
      // box; the flat first axis then runs along c[3] - c[0].
      addQuad(mesh, c[0], c[3], c[2], c[1], density);
    } else {
      addQuad(mesh, c[0], c[1], c[2], c[3], density);
    }
  }
}

void addPatch(ChartMesh& mesh, int columns, int rows,
              const std::function<glm::vec3(float, float)>& surface, float width, float height,
              float density) {
  Chart chart;
  chart.density = density;
  // The parameter step used for the finite differences that give the normals.
  const float h = 1e-3f;
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      const float u = float(i) / float(columns);
      const float v = float(j) / float(rows);
      chart.positions.push_back(surface(u, v));
      // The flat grid is uniform in u and v. For example, with columns = 32 and i = 16, u = 0.5
      // and the flat x is width / 2.
      chart.flat.push_back(glm::vec2(u * width, v * height));
      // One-sided differences at the borders; a pole (zero-length du) looks a little inside.
      const float u0 = std::max(u - h, 0.0f), u1 = std::min(u + h, 1.0f);
      const float v0 = std::max(v - h, 0.0f), v1 = std::min(v + h, 1.0f);
      const float vu = std::clamp(v, 0.01f, 0.99f);
      glm::vec3 du = surface(u1, v) - surface(u0, v);
      // A squared length under 1e-12 counts as a pole, where every u maps to the same point.
      if (glm::dot(du, du) < 1e-12f) du = surface(u1, vu) - surface(u0, vu);
      const glm::vec3 dv = surface(u, v1) - surface(u, v0);
      glm::vec3 n = glm::cross(du, dv);
      const float len = glm::length(n);
      // A zero cross product falls back to +y so the normal is never undefined.
      chart.normals.push_back(len > 0.0f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f));
    }
  }
  // Vertices are stored row by row, columns + 1 to a row. With columns = 32, at(0, 1) = 33.
  const auto at = [columns](int i, int j) { return std::uint32_t(j * (columns + 1) + i); };
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      // Each cell becomes two triangles with the same winding as cross(du, dv), so they face the
      // side the normals face.
      chart.indices.insert(chart.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                                 at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  mesh.charts.push_back(std::move(chart));
}

void tagCharts(ChartMesh& mesh, std::size_t first, float tag) {
  // `first` is usually charts.size() taken before the shape was added. A `first` at or past the
  // end changes nothing.
  for (std::size_t i = first; i < mesh.charts.size(); ++i) mesh.charts[i].tag = tag;
}

void transformCharts(ChartMesh& mesh, const glm::mat4& matrix) {
  // The inverse transpose keeps normals perpendicular under non-uniform scale; the matrix's
  // translation never reaches them.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(matrix)));
  for (Chart& chart : mesh.charts) {
    for (glm::vec3& p : chart.positions) p = glm::vec3(matrix * glm::vec4(p, 1.0f));
    for (glm::vec3& n : chart.normals) n = glm::normalize(normalMatrix * n);
  }
}

float packCharts(const std::vector<ChartMesh*>& meshes, int size, int padding) {
  // These point into each mesh's chart vector, so no mesh may gain charts during the call.
  std::vector<Chart*> charts;
  for (ChartMesh* mesh : meshes) {
    for (Chart& chart : mesh->charts) charts.push_back(&chart);
  }
  std::vector<glm::vec2> lo(charts.size()), extent(charts.size());
  double weightedArea = 0.0;
  for (std::size_t k = 0; k < charts.size(); ++k) {
    glm::vec2 a(1e30f), b(-1e30f);
    for (const glm::vec2& f : charts[k]->flat) {
      a = glm::min(a, f);
      b = glm::max(b, f);
    }
    // Shelves fill best with every chart lying on its long side.
    if (b.y - a.y > b.x - a.x) {
      for (glm::vec2& f : charts[k]->flat) f = glm::vec2(f.y, f.x);
      a = glm::vec2(a.y, a.x);
      b = glm::vec2(b.y, b.x);
    }
    lo[k] = a;
    extent[k] = b - a;
    const double d = charts[k]->density;
    // The area in texels at scale 1 grows with density squared.
    weightedArea += double(extent[k].x) * extent[k].y * d * d;
  }
  // Start where the charts would fill most of the atlas and shrink until the shelves fit.
  float scale = float(std::sqrt(0.8 * double(size) * size / std::max(weightedArea, 1e-9)));
  std::vector<std::size_t> order(charts.size());
  // Each failed attempt shrinks the scale by 3% and packs every chart again from the start.
  for (;; scale *= 0.97f) {
    for (std::size_t k = 0; k < charts.size(); ++k) {
      const float d = charts[k]->density * scale;
      // Each side is rounded up, with at least one texel.
      charts[k]->size = glm::max(glm::ivec2(glm::ceil(extent[k] * d)), glm::ivec2(1));
    }
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Tallest first; the stable sort keeps input order among equal heights, so the layout is the
    // same on every run.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return charts[a]->size.y > charts[b]->size.y;
    });
    // x is the cursor along the current shelf, y the shelf's top, and shelf the tallest padded box
    // placed on it so far.
    int x = 0, y = 0, shelf = 0;
    bool fits = true;
    for (std::size_t k : order) {
      const glm::ivec2 box = charts[k]->size + 2 * padding;
      if (box.x > size) {
        fits = false;
        break;
      }
      if (x + box.x > size) {
        x = 0;
        y += shelf;
        shelf = 0;
      }
      if (y + box.y > size) {
        fits = false;
        break;
      }
      // The chart sits inside its padding.
      charts[k]->origin = glm::ivec2(x, y) + padding;
      x += box.x;
      shelf = std::max(shelf, box.y);
    }
    if (fits) break;
  }
  for (std::size_t k = 0; k < charts.size(); ++k) {
    Chart& chart = *charts[k];
    chart.uvs.clear();
    // A zero extent is raised to 1e-6 so the division below stays finite.
    const glm::vec2 span = glm::max(extent[k], glm::vec2(1e-6f));
    for (const glm::vec2& f : chart.flat) {
      // This maps the chart's flat box onto its texel rectangle. With origin (2,2), the point at
      // lo gives texel (2,2), so uv = 2/1024 in a 1024 atlas.
      const glm::vec2 texel = glm::vec2(chart.origin) + (f - lo[k]) / span * glm::vec2(chart.size);
      chart.uvs.push_back(texel / float(size));
    }
  }
  return scale;
}

kit::TriMesh toTriMesh(const ChartMesh& mesh) {
  kit::TriMesh out;
  for (const Chart& chart : mesh.charts) {
    // Each chart's local indices are offset by the vertices already written, so they point into
    // the combined arrays.
    const std::uint32_t base = std::uint32_t(out.positions.size());
    out.positions.insert(out.positions.end(), chart.positions.begin(), chart.positions.end());
    out.normals.insert(out.normals.end(), chart.normals.begin(), chart.normals.end());
    out.texCoords.insert(out.texCoords.end(), chart.uvs.begin(), chart.uvs.end());
    for (std::uint32_t i : chart.indices) out.indices.push_back(base + i);
  }
  return out;
}
