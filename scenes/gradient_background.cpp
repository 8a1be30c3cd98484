// The gradient background's shader and sphere, and its draw around fxDestructo's camera.
// Relies on the package for the shader sources, makeSphere and fxDestructo's view camera.
#include "scenes/gradient_background.h"

#include <string>

#include "geometry/mesh_primitives.h"
#include "kit/activity.h"
#include "kit/gl.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_vbo_mesh.h"
#include "resources/package.h"
#include "scenes/camera_matrices.h"
#include "scenes/destructo_state.h"

kit::gl::GlslProg* gradientShader = nullptr;
kit::gl::VboMesh* gradientSphere = nullptr;

namespace {

std::string assetText(const std::string& name) {
  const kit::DataSourceRef source = loadFromPackage(name);
  const kit::Buffer& bytes = source->buffer();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void setupGradientBackground() {
  releaseGradientBackground();
  const std::string fragment = assetText("gradientBg.frag");
  const std::string vertex = assetText("gradientBg.vert");
  const kit::Activity compiling({"while compiling shaders gradientBg.vert and gradientBg.frag"});
  gradientShader = new kit::gl::GlslProg(vertex, fragment);
  gradientSphere = new kit::gl::VboMesh(makeSphere(glm::ivec2(32, 16)));
}

void releaseGradientBackground() {
  delete gradientShader;
  gradientShader = nullptr;
  delete gradientSphere;
  gradientSphere = nullptr;
}

void renderGradientBackground(const glm::vec4& color0, const glm::vec4& color1, float radius) {
  gradientShader->bind();
  gradientShader->uniform("Color0", color0);
  gradientShader->uniform("Color1", color1);
  pushCameraMatrices(destructoCamera);
  const glm::vec3& eye = destructoCamera.getEyePoint();
  glTranslatef(eye.x, eye.y, eye.z);
  glScalef(radius, radius, radius);
  gradientSphere->draw();
  popCameraMatrices();
  kit::gl::GlslProg::unbind();
}
