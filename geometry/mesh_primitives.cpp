// Cylinder, sphere and plane-grid builders and the centroid and transform utilities.
// Relies on kit::TriMesh and glm; every step runs in single precision as the scenes expect.
#include "geometry/mesh_primitives.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Collects one vertex per triangle corner in the order added; nothing is shared, so three
// consecutive adds make one triangle.
struct Soup {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> texCoords;

  void add(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
    positions.push_back(p);
    normals.push_back(n);
    texCoords.push_back(uv);
  }
  // Indices are simply 0, 1, 2, ..., one per stored vertex, so index and vertex counts are equal.
  kit::TriMesh finish() const {
    std::vector<std::uint32_t> indices(positions.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = std::uint32_t(i);
    return makeTriangleMesh(indices, positions, normals, texCoords);
  }
};

}  // namespace

kit::TriMesh makeTriangleMesh(const std::vector<std::uint32_t>& indices,
                              const std::vector<glm::vec3>& positions,
                              const std::vector<glm::vec3>& normals,
                              const std::vector<glm::vec2>& texCoords) {
  kit::TriMesh mesh;
  mesh.indices = indices;
  mesh.normals = normals;
  mesh.positions = positions;
  mesh.texCoords = texCoords;
  return mesh;
}

kit::TriMesh makeCylinder(const glm::ivec2& resolution) {
  const int slices = resolution.x, stacks = resolution.y;
  // For 4 slices du is 0.25 and dA a quarter turn; ring vertex j sits at angle j * dA, and no seam
  // vertex is repeated at 2 pi.
  const float du = 1.0f / float(slices);
  const float dA = du * kTwoPi;
  const float dv = 1.0f / float(stacks);

  // Rings of the side, stacks + 1 of them from the bottom up.
  std::vector<glm::vec3> ringPos, ringNormal;
  std::vector<glm::vec2> ringUv;
  float v = 0.0f;
  for (int i = 0; i <= stacks; ++i) {
    const float y = v - 0.5f;
    float u = 0.0f, a = 0.0f;
    for (int j = 0; j < slices; ++j) {
      const glm::vec3 p(std::cos(a), y, std::sin(a));
      ringPos.push_back(p);
      // Only the horizontal part is kept and scaled to unit length, so side normals have no y
      // component.
      ringNormal.push_back(glm::vec3(p.x, 0.0f, p.z) / std::sqrt(p.x * p.x + p.z * p.z));
      ringUv.push_back(glm::vec2(u, v));
      u += du;
      a += dA;
    }
    v += dv;
  }
  // Ring i, slice j lives at slices * i + j; with 24 slices ring(2, 3) is 51. next wraps the last
  // slice back to 0 to close each ring.
  auto ring = [slices](int i, int j) { return std::size_t(slices) * std::size_t(i) + j; };
  auto next = [slices](int j) { return j + 1 == slices ? 0 : j + 1; };

  const glm::vec3 bottom(0.0f, -0.5f, 0.0f), top(0.0f, 0.5f, 0.0f);
  const glm::vec3 bottomNormal(0.0f, 1.0f, 0.0f), topNormal(0.0f, -1.0f, 0.0f);
  const glm::vec2 bottomUv(0.0f, 0.0f), topUv(0.0f, 1.0f);

  Soup soup;
  // Exact: 6 corners per side quad over slices * stacks quads, plus 3 per slice for each cap; (24,
  // 1024) gives 6 * 24 * 1025 = 147600.
  const std::size_t corners = 6 * std::size_t(slices) * std::size_t(stacks + 1);
  soup.positions.reserve(corners);
  soup.normals.reserve(corners);
  soup.texCoords.reserve(corners);

  // Top cap: a fan from the centre to the top ring, with the cap normal and one texture coordinate
  // on every corner.
  for (int j = 0; j < slices; ++j) {
    soup.add(top, topNormal, topUv);
    soup.add(ringPos[ring(stacks, next(j))], topNormal, topUv);
    soup.add(ringPos[ring(stacks, j)], topNormal, topUv);
  }
  auto side = [&](std::size_t k) { soup.add(ringPos[k], ringNormal[k], ringUv[k]); };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      // a and b lie on ring i, c and d on ring i + 1; the quad becomes triangles (a, c, b) and (b,
      // c, d).
      const std::size_t a = ring(i, j), b = ring(i, next(j));
      const std::size_t c = ring(i + 1, j), d = ring(i + 1, next(j));
      side(a), side(c), side(b);
      side(b), side(c), side(d);
    }
  // Bottom cap: the same fan on ring 0, in the same corner order as the top.
  for (int j = 0; j < slices; ++j) {
    soup.add(bottom, bottomNormal, bottomUv);
    soup.add(ringPos[ring(0, next(j))], bottomNormal, bottomUv);
    soup.add(ringPos[ring(0, j)], bottomNormal, bottomUv);
  }
  return soup.finish();
}

kit::TriMesh makeSphere(const glm::ivec2& resolution) {
  const int slices = resolution.x, stacks = resolution.y;
  const float dTheta = kPi / float(stacks);
  const float dPhi = kTwoPi / float(slices);

  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> texCoords;
  float theta = 0.0f;
  for (int i = 0; i <= stacks; ++i) {
    // phi starts at dPhi, so column j sits at (j + 1) * dPhi and the last column lands at 2 pi.
    float phi = dPhi;
    for (int j = 0; j < slices; ++j) {
      // Row 0 (theta 0) is the -z pole and row stacks the +z pole; each pole row still holds
      // slices vertices there, so there are slices * (stacks + 1) in all.
      const glm::vec3 p(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                        -std::cos(theta));
      const glm::vec3 n = p / glm::length(p);
      positions.push_back(p);
      normals.push_back(n);
      // The unit normal's x and y are mapped from [-1, 1] to [0, 1]; a normal (1, 0, z) gives (1,
      // 0.5).
      texCoords.push_back(glm::vec2((n.x + 1.0f) * 0.5f, (n.y + 1.0f) * 0.5f));
      phi += dPhi;
    }
    theta += dTheta;
  }

  // The quads of the last row reach one row past the mesh; dropping just the corners that do
  // leaves a, b, b per column, a fan of zero-area triangles at the +z pole.
  const std::uint32_t count = std::uint32_t(positions.size());
  std::vector<std::uint32_t> indices;
  // An upper bound: the last row keeps 3 indices per column instead of 6, so (32, 16) uses 3168 of
  // the 3264 reserved.
  indices.reserve(6 * std::size_t(slices) * std::size_t(stacks + 1));
  auto keep = [&](std::uint32_t k) {
    if (k < count) indices.push_back(k);
  };
  for (int i = 0; i <= stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const int jn = j + 1 == slices ? 0 : j + 1;
      // a and b are on row i, c and d on row i + 1; jn wraps the last column to 0 so each row
      // closes.
      const std::uint32_t a = slices * i + j, b = slices * i + jn;
      const std::uint32_t c = slices * (i + 1) + j, d = slices * (i + 1) + jn;
      keep(a), keep(c), keep(b);
      keep(b), keep(c), keep(d);
    }
  return makeTriangleMesh(indices, positions, normals, texCoords);
}

kit::TriMesh makePlaneGrid(const glm::ivec2& resolution) {
  const int columns = resolution.x, rows = resolution.y;
  // max keeps a count of 0 from dividing by zero; the loops below then add nothing.
  const float fx = 1.0f / float(std::max(columns, 1));
  const float fy = 1.0f / float(std::max(rows, 1));
  const glm::vec3 normal(0.0f, 0.0f, 1.0f);

  Soup soup;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      const float x0 = float(j) * fx, x1 = float(j + 1) * fx;
      const float y0 = float(i) * fy, y1 = float(i + 1) * fy;
      // Two triangles per cell; the texture coordinate is the corner itself and the position is
      // that corner shifted by -0.5. For (2, 1), cell j = 1 spans u 0.5 to 1 and x 0 to 0.5.
      const glm::vec2 corners[6] = {{x0, y1}, {x1, y0}, {x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
      for (const glm::vec2& c : corners)
        soup.add(glm::vec3(c.x - 0.5f, c.y - 0.5f, 0.0f), normal, c);
    }
  return soup.finish();
}

void computeFaceCentroids(const kit::TriMesh& mesh, std::vector<glm::vec3>& centroids,
                          std::vector<glm::vec3>& normals) {
  // Outputs are sized per index; each triangle then writes its result to its three corners.
  const std::size_t n = mesh.indices.size();
  centroids.resize(n);
  normals.resize(n);
  for (std::size_t t = 0; t < n / 3; ++t) {
    const glm::vec3& p0 = mesh.positions[mesh.indices[3 * t]];
    const glm::vec3& p1 = mesh.positions[mesh.indices[3 * t + 1]];
    const glm::vec3& p2 = mesh.positions[mesh.indices[3 * t + 2]];
    const glm::vec3 centroid = (p0 + p1 + p2) * 0.33333334f;
    glm::vec3 c = glm::cross(p1 - p0, p2 - p0);
    const float squared = glm::dot(c, c);
    // A zero-area triangle leaves the cross product at zero instead of dividing by zero.
    if (squared > 0.0f) c /= std::sqrt(squared);
    for (std::size_t k = 3 * t; k < 3 * t + 3; ++k) {
      centroids[k] = centroid;
      normals[k] = c;
    }
  }
}

void transformTriangleMesh(kit::TriMesh& mesh, const glm::mat4& matrix) {
  const glm::mat3 linear(matrix);
  // A mesh read without normals still gets its positions moved.
  const std::size_t withNormals = std::min(mesh.positions.size(), mesh.normals.size());
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const glm::vec4 p = matrix * glm::vec4(mesh.positions[i], 1.0f);
    // For an affine matrix w is 1 and the divide changes nothing.
    mesh.positions[i] = glm::vec3(p) / p.w;
    if (i < withNormals) mesh.normals[i] = linear * mesh.normals[i];
  }
}
