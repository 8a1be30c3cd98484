// The quad-mesh modeller: box layout and normals, edges and their rebuild rule, smoothing,
// subdivision order, extrusion and conversion. Relies on geometry/quad_mesh and a GL context.
#include "geometry/quad_mesh.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/support/gl_context.h"

namespace {

// Tolerance for the float checks; the exact EXPECT_EQ checks below only compare values that
// halves, quarters and sixty-fourths produce exactly.
constexpr float kEps = 1e-5f;

// Returns an owning raw pointer that each caller wraps in a unique_ptr; the defaults give a box
// with corners at plus or minus 1 on each axis.
QuadMesh* makeBox(const glm::vec3& center = glm::vec3(0.0f), const glm::vec3& size = glm::vec3(2)) {
  auto* mesh = new QuadMesh;
  mesh->addBox(center, size);
  return mesh;
}

// Sums one cross product per half of the quad, with no normalising, so a planar quad gives twice
// its area in length. Each term takes its operands in the swapped order, so the result points
// outward when the corners run clockwise as seen from outside.
glm::vec3 quadNormal(const QuadMesh& m, const QuadMesh::Quad& q) {
  const auto& p = m.positions;
  return glm::cross(p[q[2]] - p[q[0]], p[q[1]] - p[q[0]]) +
         glm::cross(p[q[3]] - p[q[0]], p[q[2]] - p[q[0]]);
}

glm::vec3 quadCentre(const QuadMesh& m, const QuadMesh::Quad& q) {
  return (m.positions[q[0]] + m.positions[q[1]] + m.positions[q[2]] + m.positions[q[3]]) * 0.25f;
}

// Every face of a convex mesh around the origin faces away from it.
void expectOutward(const QuadMesh& m) {
  // Dotting with the quad's centre works only while the origin lies inside the solid.
  for (std::size_t q = 0; q < m.quads.size(); ++q) {
    EXPECT_GT(glm::dot(quadNormal(m, m.quads[q]), quadCentre(m, m.quads[q])), 0.0f) << "quad " << q;
  }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> visitEdges(QuadMesh& m) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  m.forEachEdge([&](std::uint32_t a, std::uint32_t b) { seen.emplace_back(a, b); });
  return seen;
}

}  // namespace

TEST(QuadMeshTest, BoxCornersFacesAndNormalsPointOut) {
  std::unique_ptr<QuadMesh> box(makeBox(glm::vec3(10, 20, 30), glm::vec3(2, 4, 6)));
  ASSERT_EQ(box->positions.size(), 8u);
  ASSERT_EQ(box->quads.size(), 6u);
  // The half size is (1, 2, 3), so corner 0 is the centre plus (-1, +2, +3) and corner 6 the
  // centre plus (+1, -2, -3).
  EXPECT_EQ(box->positions[0], glm::vec3(9, 22, 33));
  EXPECT_EQ(box->positions[6], glm::vec3(11, 18, 27));
  // Quad 1 is the +y face, the one extrude moves.
  EXPECT_GT(glm::normalize(quadNormal(*box, box->quads[1])).y, 0.999f);
  EXPECT_TRUE(box->normals.empty()) << "addBox leaves the normals alone";

  // Each face around a corner has one vote whatever its area, so a stretched box's corners point
  // along the diagonals just as a cube's do.
  for (const glm::vec3 size : {glm::vec3(2), glm::vec3(8, 0.5f, 2)}) {
    // Makes failures say which of the two boxes was meshed.
    SCOPED_TRACE(testing::Message() << "size " << size.x << " x " << size.y << " x " << size.z);
    std::unique_ptr<QuadMesh> mesh(makeBox(glm::vec3(0.0f), size));
    expectOutward(*mesh);
    mesh->computeNormals();
    ASSERT_EQ(mesh->normals.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
      // Three unit face normals along the axes sum to the sign vector, whose length is sqrt 3. For
      // example, corner (4, -0.25, 1) of the stretched box expects (1, -1, 1)/sqrt 3, whatever the
      // faces' areas.
      glm::vec3 expected = glm::sign(mesh->positions[i]) / std::sqrt(3.0f);
      EXPECT_NEAR(glm::distance(mesh->normals[i], expected), 0.0f, kEps) << "corner " << i;
    }
  }
}

TEST(QuadMeshTest, EdgesAreUniqueOrderedAndRebuiltWhenCountsDiffer) {
  std::unique_ptr<QuadMesh> box(makeBox());
  EXPECT_TRUE(visitEdges(*box).empty()) << "edges never built: nothing to walk";

  box->buildEdges();
  // A cube has 12 edges; each of its 6 quads has 4 sides, which gives 24 refs.
  ASSERT_EQ(box->edges.size(), 12u);
  ASSERT_EQ(box->edgeRefs.size(), 24u);
  auto seen = visitEdges(*box);
  ASSERT_EQ(seen.size(), 12u);
  std::set<std::pair<std::uint32_t, std::uint32_t>> unique(seen.begin(), seen.end());
  EXPECT_EQ(unique.size(), 12u);
  // Each edge stores its smaller index as a, so every shared side maps to one entry.
  for (auto [a, b] : seen) EXPECT_LT(a, b);
  // Side k of quad q refers to the edge joining its corners k and k + 1.
  for (std::size_t q = 0; q < 6; ++q) {
    for (int k = 0; k < 4; ++k) {
      const QuadMeshEdge* e = box->edgeRefs[q * 4 + k];
      std::uint32_t u = box->quads[q][k], v = box->quads[q][(k + 1) % 4];
      EXPECT_EQ(std::make_pair(e->a, e->b), std::make_pair(std::min(u, v), std::max(u, v)));
      // Before any subdivide, no edge has a midpoint vertex.
      EXPECT_EQ(e->mid, -1);
    }
  }

  // After a subdivide the stale list is rebuilt from the current quads.
  box->subdivide();
  // Subdivide leaves edges for the old 6 quads; walking them finds the counts out of step and
  // rebuilds them for the 24 new quads, which gives 24 × 4 / 2 = 48 edges.
  EXPECT_EQ(visitEdges(*box).size(), 48u);
  EXPECT_EQ(box->edgeRefs.size(), 96u);
}

TEST(QuadMeshTest, SubdivideAppendsMidpointsThenCentresAndKeepsOrientation) {
  std::unique_ptr<QuadMesh> box(makeBox());
  const QuadMesh::Quad first = box->quads[0];
  box->subdivide();
  // 8 corners, plus 12 edge midpoints, plus 6 face centres make 26 positions; each quad splits
  // into four, which gives 24 quads.
  ASSERT_EQ(box->positions.size(), 26u);
  ASSERT_EQ(box->quads.size(), 24u);
  // Vertices 8..19 are the midpoints in edge order (from the build inside subdivide).
  for (std::size_t e = 0; e < 12; ++e) {
    const QuadMeshEdge& edge = box->edges[e];
    EXPECT_EQ(edge.mid, std::int32_t(8 + e));
    EXPECT_EQ(box->positions[8 + e], (box->positions[edge.a] + box->positions[edge.b]) * 0.5f);
  }
  // Vertex 20 is quad 0's centre, +z face; quad 0 keeps its corner 0 and index.
  EXPECT_EQ(box->positions[20], glm::vec3(0, 0, 1));
  EXPECT_EQ(box->quads[0][0], first[0]);
  EXPECT_EQ(box->quads[0][2], 20u);
  // Quad 0's other three children sit at 6, 7 and 8, each keeping original corner k in slot k.
  EXPECT_EQ(box->quads[6][1], first[1]) << "the siblings of quad 0 follow the old quads";
  EXPECT_EQ(box->quads[7][3], first[3]);
  EXPECT_EQ(box->quads[8][2], first[2]);
  expectOutward(*box);

  box->buildEdges();
  EXPECT_EQ(box->edges.size(), 48u);
  EXPECT_EQ(box->edgeRefs.size(), 96u);
}

TEST(QuadMeshTest, SmoothMovesEachCornerToItsNeighboursAverage) {
  std::unique_ptr<QuadMesh> box(makeBox(glm::vec3(0.0f), glm::vec3(6.0f)));
  // With corners at ±3, corner (3, 3, 3) averages its three neighbours (-3, 3, 3), (3, -3, 3) and
  // (3, 3, -3), which gives (1, 1, 1).
  box->smooth();
  for (const glm::vec3& p : box->positions) {
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(std::abs(p[axis]), 1.0f, kEps);
  }
  // A vertex on no edge keeps its place.
  box->positions.push_back(glm::vec3(7, 8, 9));
  box->smooth();
  EXPECT_EQ(box->positions.back(), glm::vec3(7, 8, 9));
}

TEST(QuadMeshTest, CollapsedQuadAddsNoNormalAndExtrudesInPlace) {
  QuadMesh mesh;
  mesh.positions = {glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(1, 0, 1), glm::vec3(0, 0, 1),
                    glm::vec3(5, 5, 5)};
  mesh.quads = {QuadMesh::Quad(0, 1, 2, 3), QuadMesh::Quad(4, 4, 4, 4)};
  mesh.computeNormals();
  EXPECT_EQ(mesh.normals[4], glm::vec3(0.0f));
  // For quad (0, 1, 2, 3), cross((1,0,1), (1,0,0)) = (0, 1, 0), so the flat square faces +y; the
  // all-4 quad contributes zero instead of a NaN.
  EXPECT_NEAR(glm::distance(mesh.normals[0], glm::vec3(0, 1, 0)), 0.0f, kEps);

  // Extrude works on quad 1, so the collapsed quad's zero normal leaves its four new copies at (5,
  // 5, 5).
  mesh.extrude();
  ASSERT_EQ(mesh.positions.size(), 9u);
  for (std::size_t i = 5; i < 9; ++i) EXPECT_EQ(mesh.positions[i], glm::vec3(5, 5, 5));
  EXPECT_EQ(mesh.quads[1], QuadMesh::Quad(5, 6, 7, 8));

  // Fewer than two quads: nothing to extrude.
  QuadMesh single;
  single.positions = mesh.positions;
  single.quads = {mesh.quads[0]};
  single.extrude();
  // With one quad there is no quad 1, so positions stay at the 9 left by the copy.
  EXPECT_EQ(single.positions.size(), 9u);
  EXPECT_EQ(single.quads.size(), 1u);
}

TEST(QuadMeshTest, ExtrudeStacksSlabsOfOneSixtyFourthOnQuadOne) {
  QuadMesh mesh;
  mesh.addBox(glm::vec3(0, -0.484375f, 0), glm::vec3(1, 0.015625f, 1));
  for (int i = 0; i < 64; ++i) mesh.extrude();
  // Each extrude adds four vertices and four side quads.
  ASSERT_EQ(mesh.positions.size(), 8u + 64 * 4);
  ASSERT_EQ(mesh.quads.size(), 6u + 64 * 4);
  // The slab's top starts at -0.484375 + 0.0078125 = -0.4765625. Sixty-four steps of 1/64 add 1,
  // which gives 0.5234375.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(mesh.positions[mesh.quads[1][c]].y, 0.5234375f, kEps);
  // The stacked column is still a closed, outward-facing solid around its own centre.
  for (std::size_t q = 0; q < mesh.quads.size(); ++q) {
    // The column spans -0.4921875 to 0.5234375, so its middle is at y = 0.015625.
    glm::vec3 centre = quadCentre(mesh, mesh.quads[q]) - glm::vec3(0, 0.015625f, 0);
    EXPECT_GT(glm::dot(quadNormal(mesh, mesh.quads[q]), centre), 0.0f) << "quad " << q;
  }
  mesh.buildEdges();
  EXPECT_EQ(mesh.edges.size() * 2, mesh.edgeRefs.size()) << "closed: every edge has two quads";
}

TEST(QuadMeshTest, TriangleMeshOfABoxIsWhiteWithOutwardTriangles) {
  std::unique_ptr<QuadMesh> box(makeBox());
  kit::TriMesh tri;
  tri.texCoords.assign(3, glm::vec2(0.5f));
  tri.colorsRGB.assign(3, glm::vec3(0.5f));
  // The texCoords and colorsRGB filled in beforehand must come back empty.
  box->toTriangleMesh(tri);
  EXPECT_EQ(tri.numVertices(), 8u);
  // Vertices stay shared, and each quad gives two triangles.
  EXPECT_EQ(tri.numTriangles(), 12u);
  EXPECT_EQ(tri.indices.size(), 36u);
  EXPECT_TRUE(tri.texCoords.empty());
  EXPECT_TRUE(tri.colorsRGB.empty());
  ASSERT_EQ(tri.colorsRGBA.size(), 8u);
  for (const glm::vec4& c : tri.colorsRGBA) EXPECT_EQ(c, glm::vec4(1.0f));
  EXPECT_EQ(box->normals.size(), 8u) << "the quad mesh's own normals are updated";
  EXPECT_EQ(tri.normals, box->normals);
  for (std::size_t t = 0; t < 12; ++t) {
    const glm::vec3& a = tri.positions[tri.indices[t * 3]];
    const glm::vec3& b = tri.positions[tri.indices[t * 3 + 1]];
    const glm::vec3& c = tri.positions[tri.indices[t * 3 + 2]];
    // Here cross(b - a, c - a) points outward, so triangles run counter-clockwise from outside,
    // the reverse of the quads' order.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f), 0.0f) << "triangle " << t;
  }
}

TEST(QuadMeshTest, VboMeshHoldsEveryVertexAndIndex) {
  // Building a VboMesh needs a current GL context.
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  std::unique_ptr<QuadMesh> box(makeBox());
  box->subdivide();
  kit::gl::VboMesh vbo = box->toVboMesh();
  ASSERT_TRUE(vbo);
  EXPECT_EQ(vbo.getNumVertices(), 26u);
  // Each of the 24 quads takes two triangles, so six indices.
  EXPECT_EQ(vbo.getNumIndices(), 24u * 6);
  const auto& layout = vbo.getLayout();
  EXPECT_TRUE(layout.staticIndices && layout.staticPositions && layout.staticNormals &&
              layout.staticColorsRGBA);
  EXPECT_FALSE(layout.staticColorsRGB);
  EXPECT_EQ(layout.texCoordDims[0], 0);
  GLint bound = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  // toVboMesh must leave no array buffer bound.
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
