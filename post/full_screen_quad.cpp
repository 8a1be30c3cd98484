// The post passes' full-screen quad, six vertices in client memory.
// Relies on kit/gl.h; leaves no vertex array enabled and no array buffer bound.
#include "post/full_screen_quad.h"

namespace {

const GLfloat kQuad[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};

}  // namespace

void drawFullScreenQuad(const kit::gl::GlslProg& program) {
  const GLint position = program.getAttribLocation("position");
  if (position < 0) return;
  const GLuint index = static_cast<GLuint>(position);
  // The pointer below is client memory only while no array buffer is bound.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(GLfloat), kQuad);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glDisableVertexAttribArray(index);
}
