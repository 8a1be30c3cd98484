// The kit's triangle mesh: six parallel arrays, a plain value that loaders, builders and meshers
// fill. Indices are three per triangle into the per-vertex arrays.
//
// Any of the per-vertex arrays may be empty (a mesh without normals, colours or texture
// coordinates); those that are filled have one entry per position.
//
// The ".mesh" file layout (little-endian, no gaps): a version byte (written 1, ignored on read),
// four uint32 counts (positions, normals, texture coordinates, indices), then the float32
// positions (xyz), normals (xyz), texture coordinates (uv) and the uint32 indices. Colours are
// not stored. readMeshFile() throws MeshFileExc on a short or inconsistent file.
//
//   kit::TriMesh mesh;
//   kit::readMeshFile(source->buffer(), mesh);
//   kit::AxisAlignedBox box = kit::calcBoundingBox(mesh);
//   kit::gl::draw(mesh);  // client-side arrays, the current program and state
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/buffer.h"

namespace kit {

class TriMesh {
 public:
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec3> colorsRGB;
  std::vector<glm::vec4> colorsRGBA;
  std::vector<glm::vec2> texCoords;
  std::vector<std::uint32_t> indices;

  void clear() {
    positions.clear();
    normals.clear();
    colorsRGB.clear();
    colorsRGBA.clear();
    texCoords.clear();
    indices.clear();
  }
  std::size_t numVertices() const { return positions.size(); }
  std::size_t numTriangles() const { return indices.size() / 3; }
};

struct MeshFileExc : std::runtime_error {
  explicit MeshFileExc(const std::string& what) : std::runtime_error(what) {}
};

struct AxisAlignedBox {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
};

struct Sphere {
  glm::vec3 center{0.0f};
  float radius = 0.0f;
};

// Clears all six arrays, then fills positions, normals, texture coordinates and indices.
void readMeshFile(const Buffer& bytes, TriMesh& mesh);
// The mesh in the file layout.
Buffer meshFileBytes(const TriMesh& mesh);
// Writes the file layout to `path`, creating missing parent folders; MeshFileExc on failure.
void writeMeshFile(const TriMesh& mesh, const std::filesystem::path& path);

// Box of the positions; all zero for an empty mesh.
AxisAlignedBox calcBoundingBox(const TriMesh& mesh);
// Centre of the bounding box, radius the largest distance of a position from it.
Sphere calcBoundingSphere(const TriMesh& mesh);

// Each vertex normal := the normalised sum of the unit face normals (c1 - c0) x (c2 - c0) of the
// triangles that use it; a vertex no triangle uses (or only degenerate ones) gets (0, 0, 0).
void recalculateNormals(TriMesh& mesh);

namespace gl {
// One indexed GL_TRIANGLES draw from client-side arrays of whatever the mesh holds.
void draw(const TriMesh& mesh);
}  // namespace gl

}  // namespace kit
