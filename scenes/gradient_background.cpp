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

const char* const kVertexName = "gradientBg.vert";
const char* const kFragmentName = "gradientBg.frag";

// Copies the packaged asset's bytes into a string for use as shader source.
std::string assetText(const std::string& name) {
  const kit::DataSourceRef source = loadFromPackage(name);
  const kit::Buffer& bytes = source->buffer();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void setupGradientBackground() {
  // Releasing first means a second set-up deletes the earlier pair, and an exception below leaves
  // both pointers null.
  releaseGradientBackground();
  const std::string fragment = assetText(kFragmentName);
  const std::string vertex = assetText(kVertexName);
  const kit::Activity compiling({"while compiling shaders ", kVertexName, " and ", kFragmentName});
  // No prefix; the compiler's messages name the files.
  gradientShader = new kit::gl::GlslProg({vertex, "", kVertexName}, {fragment, "", kFragmentName});
  gradientSphere = new kit::gl::VboMesh(makeSphere(glm::ivec2(32, 16)));
}

void releaseGradientBackground() {
  delete gradientShader;
  gradientShader = nullptr;
  delete gradientSphere;
  gradientSphere = nullptr;
}

// Loads destructoCamera's matrices, then translates to its eye and scales by `radius`, so the
// sphere stays centred on the viewer however the camera moves.
void renderGradientBackground(const glm::vec4& color0, const glm::vec4& color1, float radius) {
  gradientShader->bind();
  gradientShader->uniform("Color0", color0);
  gradientShader->uniform("Color1", color1);
  pushCameraMatrices(destructoCamera);
  const glm::vec3& eye = destructoCamera.getEyePoint();
  glTranslatef(eye.x, eye.y, eye.z);
  glScalef(radius, radius, radius);
  gradientSphere->draw();
  // The camera matrices are popped before the program is unbound, undoing the pushCameraMatrices
  // above.
  popCameraMatrices();
  kit::gl::GlslProg::unbind();
}
