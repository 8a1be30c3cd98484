// Loads a camera into the fixed-function projection and model-view stacks around a draw.
// Relies on the kit's cameras (column-major matrices, as GL takes them).
#include "scenes/camera_matrices.h"

#include "kit/gl.h"

void pushCameraMatrices(const kit::Camera& camera) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(&camera.getProjectionMatrix()[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(&camera.getModelViewMatrix()[0][0]);
}

void popCameraMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
