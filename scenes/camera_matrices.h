// The fixed-function matrix stacks for drawing through a camera: shaders that read
// gl_ModelViewProjectionMatrix and the kit's immediate draws see the camera's view.
//
//   pushCameraMatrices(camera);   // saves both stacks, loads the camera's projection and view
//   ... draw ...
//   popCameraMatrices();          // both stacks back, the model-view stack current
#pragma once

#include "kit/camera.h"

void pushCameraMatrices(const kit::Camera& camera);
void popCameraMatrices();
