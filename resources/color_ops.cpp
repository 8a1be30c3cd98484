// Full-window colour operations: one quad through fixed-function GL with an operation's blend.
// Relies on a current compatibility context; leaves blending off and depth test and writes on.
#include "resources/color_ops.h"

#include <algorithm>

#include "kit/gl.h"

namespace {

// A four-vertex strip over (0, 0)-(w, h) from client-side arrays. A vertex buffer left bound
// would turn the array pointers into offsets into it, so it is unbound around the draw.
void drawSolidRect(float w, float h) {
  const GLfloat positions[] = {w, 0, 0, 0, w, h, 0, h};
  const GLfloat texCoords[] = {1, 0, 0, 0, 1, 1, 0, 1};
  GLint arrayBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
}

void drawFullWindowQuad(GLenum source, GLenum destination, float r, float g, float b, float a) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(source, destination);

  // The quad spans the current viewport: inside the post chain that is its scene target, after
  // it the whole window. An orthographic projection of the viewport's size maps the rectangle
  // onto exactly those pixels, origin at the top left.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  float w = static_cast<float>(std::max(viewport[2], 1));
  float h = static_cast<float>(std::max(viewport[3], 1));
  GLint matrixMode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  glColor4f(r, g, b, a);
  drawSolidRect(w, h);

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(matrixMode);

  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace

void addColor(float r, float g, float b) {
  drawFullWindowQuad(GL_ONE, GL_ONE, r, g, b, 1);
}

void multColor(float r, float g, float b) {
  drawFullWindowQuad(GL_DST_COLOR, GL_ZERO, r, g, b, 1);
}

void fadeBlack(float a) {
  drawFullWindowQuad(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0, 0, a);
}

void fadeWhite(float a) {
  drawFullWindowQuad(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1, 1, 1, a);
}
