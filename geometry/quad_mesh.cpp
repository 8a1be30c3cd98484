// The quad-mesh modeller: boxes, extrusion, edge list, smoothing, subdivision and conversion to
// triangle and VBO meshes. Relies on the kit's triangle mesh and VBO mesh; all floats are 32-bit.
#include "geometry/quad_mesh.h"

#include <cmath>
#include <map>
#include <utility>

namespace {

// Twice the area-weighted normal: the sum of the normals of triangles (0, 2, 1) and (0, 3, 2).
glm::vec3 quadNormal(const std::vector<glm::vec3>& p, const QuadMesh::Quad& q) {
  const glm::vec3& p0 = p[q[0]];
  // For addBox's first face on a unit box both crosses give (0, 0, 1), so the result is (0, 0, 2):
  // twice its area, along +z.
  return glm::cross(p[q[2]] - p0, p[q[1]] - p0) + glm::cross(p[q[3]] - p0, p[q[2]] - p0);
}

glm::vec3 unitOrZero(const glm::vec3& v) {
  float lengthSquared = glm::dot(v, v);
  return lengthSquared > 0.0f ? v / std::sqrt(lengthSquared) : glm::vec3(0.0f);
}

}  // namespace

void QuadMesh::addBox(const glm::vec3& center, const glm::vec3& size) {
  const glm::vec3 lo = center - size * 0.5f;
  const glm::vec3 hi = center + size * 0.5f;
  // Corners are appended after any existing vertices, so k offsets the face table and several
  // boxes can share one mesh.
  const std::uint32_t k = std::uint32_t(positions.size());
  positions.push_back({lo.x, hi.y, hi.z});
  positions.push_back({hi.x, hi.y, hi.z});
  positions.push_back({hi.x, lo.y, hi.z});
  positions.push_back({lo.x, lo.y, hi.z});
  positions.push_back({lo.x, hi.y, lo.z});
  positions.push_back({hi.x, hi.y, lo.z});
  positions.push_back({hi.x, lo.y, lo.z});
  positions.push_back({lo.x, lo.y, lo.z});
  // Face 0 is the +z side and face 1, the one extrude pushes, the +y side; both are ordered so
  // quadNormal points outward.
  static const std::uint32_t kFaces[6][4] = {{0, 1, 2, 3}, {1, 0, 4, 5}, {2, 1, 5, 6},
                                             {3, 2, 6, 7}, {0, 3, 7, 4}, {5, 4, 7, 6}};
  for (const auto& f : kFaces) quads.push_back(Quad(k + f[0], k + f[1], k + f[2], k + f[3]));
}

void QuadMesh::computeNormals() {
  normals.assign(positions.size(), glm::vec3(0.0f));
  for (const Quad& q : quads) {
    // Each quad adds its unit normal, so large and small quads weigh the same before the final
    // normalise.
    glm::vec3 n = unitOrZero(quadNormal(positions, q));
    for (int k = 0; k < 4; ++k) normals[q[k]] += n;
  }
  for (glm::vec3& n : normals) n = unitOrZero(n);
}

void QuadMesh::toTriangleMesh(kit::TriMesh& out) {
  out.clear();
  // Normals are recomputed into the mesh's own array first, so the output matches the current
  // positions.
  computeNormals();
  out.positions = positions;
  out.normals = normals;
  out.colorsRGBA.assign(positions.size(), glm::vec4(1.0f));
  out.indices.reserve(quads.size() * 6);
  for (const Quad& q : quads) {
    // Triangles (0, 2, 1) and (0, 3, 2) are the ones quadNormal sums, so the winding agrees with
    // the normals.
    for (std::uint32_t i : {q[0], q[2], q[1], q[0], q[3], q[2]}) out.indices.push_back(i);
  }
}

kit::gl::VboMesh QuadMesh::toVboMesh() {
  kit::TriMesh tri;
  toTriangleMesh(tri);
  kit::gl::VboMesh::Layout layout;
  layout.staticIndices = layout.staticPositions = layout.staticNormals = true;
  layout.staticColorsRGBA = true;
  kit::gl::VboMesh mesh(tri.numVertices(), tri.indices.size(), layout, GL_TRIANGLES);
  mesh.bufferIndices(tri.indices);
  mesh.bufferPositions(tri.positions);
  mesh.bufferColorsRGBA(tri.colorsRGBA);
  mesh.bufferNormals(tri.normals);
  kit::gl::VboMesh::unbindBuffers();
  return mesh;
}

void QuadMesh::extrude() {
  // Needs at least two quads, since quads[1] is the face pushed out.
  if (quads.size() < 2) return;
  const Quad cap = quads[1];
  // The step is absolute, so repeated calls stack slabs of equal height whatever the quad's size.
  const glm::vec3 n = unitOrZero(quadNormal(positions, cap)) * 0.015625f;
  const std::uint32_t k = std::uint32_t(positions.size());
  // Four new corners one step along the cap's unit normal; the old corners stay and now belong
  // only to the side quads.
  for (int c = 0; c < 4; ++c) positions.push_back(positions[cap[c]] + n);
  quads.push_back(Quad(cap[0], cap[1], k + 1, k));
  quads.push_back(Quad(cap[1], cap[2], k + 2, k + 1));
  quads.push_back(Quad(cap[2], cap[3], k + 3, k + 2));
  quads.push_back(Quad(cap[3], cap[0], k, k + 3));
  // The cap is replaced by the moved face, so the next call extrudes from the new top.
  quads[1] = Quad(k, k + 1, k + 2, k + 3);
}

void QuadMesh::buildEdges() {
  edges.clear();
  edgeRefs.clear();
  // No mesh has more distinct edges than quad sides, so with this reserve `edges` never moves
  // while references into it are taken.
  edges.reserve(quads.size() * 4);
  edgeRefs.reserve(quads.size() * 4);
  std::map<std::pair<std::uint32_t, std::uint32_t>, QuadMeshEdge*> byVertices;
  for (const Quad& q : quads) {
    for (int k = 0; k < 4; ++k) {
      // Side k runs from corner k to corner k + 1; the pair is keyed low index first so two quads
      // sharing a side find one edge.
      std::uint32_t u = q[k], v = q[(k + 1) % 4];
      auto key = u < v ? std::make_pair(u, v) : std::make_pair(v, u);
      auto found = byVertices.find(key);
      if (found == byVertices.end()) {
        edges.push_back({key.first, key.second, -1});
        found = byVertices.emplace(key, &edges.back()).first;
      }
      // Four entries per quad in quad order: side k of quad q is at q * 4 + k. A box's 24 sides
      // map to 12 edges.
      edgeRefs.push_back(found->second);
    }
  }
}

void QuadMesh::forEachEdge(const std::function<void(std::uint32_t, std::uint32_t)>& callback) {
  if (edgeRefs.size() != edges.size()) buildEdges();
  for (const QuadMeshEdge& e : edges) callback(e.a, e.b);
}

void QuadMesh::smooth() {
  buildEdges();
  std::vector<glm::vec3> sum(positions.size(), glm::vec3(0.0f));
  std::vector<std::uint32_t> count(positions.size(), 0);
  // All sums read the old positions before any vertex moves, so the result does not depend on
  // vertex order.
  for (const QuadMeshEdge& e : edges) {
    sum[e.a] += positions[e.b];
    sum[e.b] += positions[e.a];
    ++count[e.a];
    ++count[e.b];
  }
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (count[i] == 0) continue;
    float f = 1.0f / float(count[i]);
    // Equals the mean of the neighbours: a box corner at (0.5, 0.5, 0.5) with neighbours at -0.5
    // on one axis each moves to (1/6, 1/6, 1/6). A vertex with no edge stays put.
    positions[i] = (sum[i] * f - positions[i]) + positions[i];
  }
}

void QuadMesh::subdivide() {
  buildEdges();
  const std::size_t quadCount = quads.size();
  // Both reserves are exact: one midpoint per edge, one centre per quad and four quads per old
  // one; a box goes to 26 vertices and 24 quads.
  positions.reserve(positions.size() + edges.size() + quadCount);
  quads.reserve(quadCount * 4);
  for (QuadMeshEdge& e : edges) {
    e.mid = std::int32_t(positions.size());
    positions.push_back((positions[e.a] + positions[e.b]) * 0.5f);
  }
  for (std::size_t q = 0; q < quadCount; ++q) {
    const Quad old = quads[q];
    std::uint32_t m[4];
    // Side k of this quad runs from old[k] to old[k + 1], so m[k] is that side's midpoint.
    for (int k = 0; k < 4; ++k) m[k] = std::uint32_t(edgeRefs[q * 4 + k]->mid);
    const std::uint32_t c = std::uint32_t(positions.size());
    positions.push_back(
        (positions[old[0]] + positions[old[1]] + positions[old[2]] + positions[old[3]]) * 0.25f);
    // The old quad becomes its corner-0 child and three more are appended; only the first
    // quadCount quads are visited, so new ones are not split again.
    quads[q] = Quad(old[0], m[0], c, m[3]);
    quads.push_back(Quad(m[0], old[1], m[1], c));
    quads.push_back(Quad(m[3], c, m[2], old[3]));
    quads.push_back(Quad(c, m[1], old[2], m[2]));
  }
}
