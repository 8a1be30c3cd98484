// The kit's triangle mesh: six parallel arrays, a plain value that loaders, builders and meshers
// fill. Indices are three per triangle into the per-vertex arrays.
//
// Any of the per-vertex arrays may be empty (a mesh without normals, colours or texture
// coordinates); those that are filled have one entry per position.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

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

}  // namespace kit
