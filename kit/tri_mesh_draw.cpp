// Immediate drawing of a triangle mesh from client-side arrays, with the current program and state.
// Relies on a compatibility context (fixed-function client arrays) through kit/gl.h.
#include "kit/gl.h"
#include "kit/tri_mesh.h"

namespace kit::gl {

void draw(const TriMesh& mesh) {
  const std::size_t n = mesh.positions.size();
  if (n == 0 || mesh.indices.empty()) return;
  // Client-side arrays are read from memory only while no array buffer is bound.
  GLint arrayBuffer = 0, elementBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  // An array shorter than the positions would be read past its end: such arrays are left out.
  const bool normals = mesh.normals.size() >= n;
  const bool colorsRGBA = mesh.colorsRGBA.size() >= n;
  const bool colorsRGB = !colorsRGBA && mesh.colorsRGB.size() >= n;
  const bool texCoords = mesh.texCoords.size() >= n;

  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  if (normals) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
  }
  if (colorsRGBA || colorsRGB) {
    glEnableClientState(GL_COLOR_ARRAY);
    if (colorsRGBA)
      glColorPointer(4, GL_FLOAT, 0, mesh.colorsRGBA.data());
    else
      glColorPointer(3, GL_FLOAT, 0, mesh.colorsRGB.data());
  }
  if (texCoords) {
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());
  }

  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT,
                 mesh.indices.data());

  glDisableClientState(GL_VERTEX_ARRAY);
  if (normals) glDisableClientState(GL_NORMAL_ARRAY);
  if (colorsRGBA || colorsRGB) glDisableClientState(GL_COLOR_ARRAY);
  if (texCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

}  // namespace kit::gl
