// Surfaces unwrapped for one baked image: charts of triangles with flat coordinates, a mesh being a
// list of charts, and the shapes rooms are built from. Relies on glm and the kit's triangle mesh.
//
// A chart's flat coordinates are in model units; packCharts() places every chart of a room into
// one square atlas and gives each vertex its texture coordinate, so all of a room's meshes share
// one image. Shapes append charts: a box its visible faces, a patch a parametric grid.
//
//   ChartMesh walls;
//   addBox(walls, glm::vec3(-10, 0, -10), glm::vec3(10, 4, 10), kBoxAll & ~kBoxBottom, 0.5f);
//   addPatch(walls, 32, 4, cone, circumference, slant, 2.0f);
//   packCharts({&walls}, 1024, 2);
//   kit::TriMesh mesh = toTriMesh(walls);
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "kit/tri_mesh.h"

struct Chart {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> flat;  // unwrapped coordinates, model units
  std::vector<std::uint32_t> indices;
  float density = 1.0f;        // texels per model unit before packing scales it
  float tag = 0.0f;            // 0 to 1, baked into the image's blue channel for the shaders
  std::vector<glm::vec2> uvs;  // filled by packCharts()
  glm::ivec2 origin{0};        // the chart's corner in the atlas, texels
  glm::ivec2 size{0};          // its rectangle without padding, texels
};

struct ChartMesh {
  std::vector<Chart> charts;
};

// Sets the tag of every chart from `first` on (the charts a shape just added).
void tagCharts(ChartMesh& mesh, std::size_t first, float tag);

// Faces of a box, by outward normal.
enum BoxFace : unsigned {
  kBoxLeft = 1,    // -x
  kBoxRight = 2,   // +x
  kBoxBottom = 4,  // -y
  kBoxTop = 8,     // +y
  kBoxBack = 16,   // -z
  kBoxFront = 32,  // +z
  kBoxAll = 63,
};

// One flat quad chart, corners counter-clockwise seen from the side its normal faces.
void addQuad(ChartMesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
             const glm::vec3& d, float density);
// The chosen faces of the axis-aligned box, each a chart; `inward` turns them to face inside.
void addBox(ChartMesh& mesh, const glm::vec3& lo, const glm::vec3& hi, unsigned faces,
            float density, bool inward = false);
// A grid of columns x rows quads over surface(u, v), u and v in [0, 1], unwrapped as a rectangle
// of width x height model units; normals come from the surface's neighbourhood and face the side
// of cross(d/du, d/dv).
void addPatch(ChartMesh& mesh, int columns, int rows,
              const std::function<glm::vec3(float, float)>& surface, float width, float height,
              float density);
// One flat triangle chart, counter-clockwise seen from its front.
void addTriangle(ChartMesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                 float density);

// Moves every chart of the mesh: positions through the matrix, normals through its inverse
// transpose (renormalised).
void transformCharts(ChartMesh& mesh, const glm::mat4& matrix);

// Places the charts of all meshes into a size x size atlas with `padding` texels around each,
// scaling every density by one common factor until all fit, and fills the texture coordinates
// (texel centres at (i + 0.5) / size; v grows down the image, as its rows are stored). Returns the
// factor.
float packCharts(const std::vector<ChartMesh*>& meshes, int size, int padding);

// The charts as one triangle mesh: positions, normals, texture coordinates and indices.
kit::TriMesh toTriMesh(const ChartMesh& mesh);
