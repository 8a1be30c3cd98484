// A small modeller whose faces are quads: boxes, extrusion of quad 1, subdivision, smoothing, an
// undirected edge list and vertex normals, converted to the kit's triangle or VBO mesh.
//
// Callers may read and write `positions` and `normals` directly and read `quads`. `normals` and
// the edges describe the mesh as it was when they were last built: addBox, extrude and subdivide
// change positions and quads without touching them, and only buildEdges (which forEachEdge, smooth
// and subdivide call) rebuilds the edges. The quad normal (P2 - P0) x (P1 - P0) +
// (P3 - P0) x (P2 - P0) points out of the faces addBox makes.
//
//   QuadMesh mesh;
//   mesh.addBox(glm::vec3(0.0f), glm::vec3(2.0f));
//   mesh.subdivide();
//   mesh.smooth();
//   mesh.forEachEdge([&](std::uint32_t a, std::uint32_t b) { ... });
//   kit::gl::VboMesh vbo = mesh.toVboMesh();
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "kit/gl_vbo_mesh.h"
#include "kit/tri_mesh.h"

struct QuadMeshEdge {
  std::uint32_t a;   // the smaller vertex index
  std::uint32_t b;   // the larger vertex index
  std::int32_t mid;  // the midpoint vertex that subdivide made, -1 before
};

class QuadMesh {
 public:
  // Side k of quad q joins quad[k] and quad[(k + 1) % 4].
  using Quad = glm::uvec4;

  std::vector<QuadMeshEdge> edges;      // unique edges in order of first appearance
  std::vector<QuadMeshEdge*> edgeRefs;  // four per quad: side k of quad q is element 4q + k
  std::vector<glm::vec3> normals;       // one per vertex, valid after computeNormals
  std::vector<glm::vec3> positions;
  std::vector<Quad> quads;

  QuadMesh() = default;
  // edgeRefs point into edges, so a copy would point into the original.
  QuadMesh(const QuadMesh&) = delete;
  QuadMesh& operator=(const QuadMesh&) = delete;

  // Appends the 8 corners of the box centred at `center` and its 6 outward quads; on an empty mesh
  // the +y face is quad 1.
  void addBox(const glm::vec3& center, const glm::vec3& size);
  // Each vertex normal: the normalised sum of the unit normals of the quads around it.
  void computeNormals();
  // Replaces the contents of `out` with positions, normals, opaque white RGBA colours and two
  // triangles per quad; updates this mesh's normals too.
  void toTriangleMesh(kit::TriMesh& out);
  // A static VBO mesh of indices, positions, normals and RGBA colours. Needs a current GL context.
  kit::gl::VboMesh toVboMesh();
  // Moves quad 1 out by 1/64 of a unit along its normal, joined to where it was by four side
  // quads. Does nothing on a mesh with fewer than two quads.
  void extrude();
  void buildEdges();
  // Calls back (a, b) for every edge, after rebuilding the edges when the reference and edge
  // counts differ (so always, on a closed mesh). The callback may move vertices, not change quads.
  void forEachEdge(const std::function<void(std::uint32_t, std::uint32_t)>& callback);
  // Moves every vertex on an edge to the average of its neighbours.
  void smooth();
  // Splits every quad into four: the old vertices keep their indices, then come the edge midpoints
  // in edge order and the quad centres in quad order. Quad q keeps its index; its three siblings
  // follow at the end, in quad order.
  void subdivide();
};
