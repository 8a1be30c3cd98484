// VBO meshes as shared handles: static vertex and index buffers drawn through the fixed-function
// client arrays, so shaders read gl_Vertex, gl_Normal, gl_Color and gl_MultiTexCoordN.
// Relies on kit/gl.h and kit/tri_mesh.h.
//
// A Layout lists the buffers: indices, positions, normals, RGB or RGBA colours, and per texture
// unit a coordinate set with 2, 3 or 4 components. Build the mesh with its counts, then fill each
// buffer once with the matching buffer...() call. From a TriMesh the default layout buffers the
// indices, the positions and each of normals, colours and texture coordinates that it holds.
// draw() leaves unit 0 as the client-side active texture unit and no buffer bound.
//
//   kit::gl::VboMesh::Layout layout;
//   layout.staticIndices = layout.staticPositions = layout.staticNormals = true;
//   layout.texCoordDims[0] = 3;
//   kit::gl::VboMesh mesh(n, n, layout, GL_TRIANGLES);
//   mesh.bufferPositions(positions); mesh.bufferNormals(normals); mesh.bufferIndices(indices);
//   mesh.bufferTexCoords3d(0, centroids);
//   kit::gl::draw(mesh);
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "kit/gl.h"
#include "kit/tri_mesh.h"

namespace kit::gl {

class VboMesh {
 public:
  static constexpr int kMaxTexCoordSets = 8;

  struct Layout {
    bool staticIndices = false;
    bool staticPositions = false;
    bool staticNormals = false;
    bool staticColorsRGB = false;
    bool staticColorsRGBA = false;
    int texCoordDims[kMaxTexCoordSets] = {};  // 0: no set on that unit
  };

  VboMesh() = default;  // empty: draws nothing
  VboMesh(std::size_t numVertices, std::size_t numIndices, const Layout& layout,
          GLenum primitive = GL_TRIANGLES);
  explicit VboMesh(const TriMesh& mesh);  // the default layout, GL_TRIANGLES

  explicit operator bool() const { return static_cast<bool>(mesh_); }
  std::size_t getNumVertices() const;
  std::size_t getNumIndices() const;
  const Layout& getLayout() const;

  // Each array needs at least getNumVertices() (getNumIndices()) entries; a shorter one, or a
  // buffer the layout does not list, throws std::invalid_argument.
  void bufferIndices(const std::vector<std::uint32_t>& indices);
  void bufferPositions(const std::vector<glm::vec3>& positions);
  void bufferNormals(const std::vector<glm::vec3>& normals);
  void bufferColorsRGB(const std::vector<glm::vec3>& colors);
  void bufferColorsRGBA(const std::vector<glm::vec4>& colors);
  void bufferTexCoords2d(int unit, const std::vector<glm::vec2>& coords);
  void bufferTexCoords3d(int unit, const std::vector<glm::vec3>& coords);
  void bufferTexCoords4d(int unit, const std::vector<glm::vec4>& coords);
  static void unbindBuffers();

  void draw() const;
  // draw() in three steps, for many draws of one mesh with uniforms changed between them:
  // bindArrays() once, drawBound() per copy, unbindArrays() once. The arrays stay bound
  // meanwhile, so the driver validates them once instead of per draw.
  void bindArrays() const;
  void drawBound() const;
  void unbindArrays() const;

 private:
  bool drawable() const;
  struct Buffers;
  std::shared_ptr<Buffers> mesh_;
};

void draw(const VboMesh& mesh);

}  // namespace kit::gl
