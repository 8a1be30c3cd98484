// fxZipperBall: one blade mesh from the quad-mesh modeller, drawn once per blade of every shell
// with the uniforms that let "zipperBall.vert" place, bend and open it. Relies on the parameter
// set, the shader loader, the cached environment map and geometry/quad_mesh.
#include "scenes/fx_zipper_ball.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "geometry/quad_mesh.h"
#include "kit/gl_glsl_prog.h"
#include "kit/rand.h"
#include "kit/saturate.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "resources/params.h"
#include "script/script.h"

ParamSet* zipperParams = nullptr;
Script* zipperScript = nullptr;
kit::gl::VboMesh bladeMesh;
kit::gl::GlslProg zipperShader;

namespace {

constexpr std::uint32_t kTopsSeed = 1266794353u;
// What a frame can draw: each blade is a draw of its own of some two thousand triangles, and
// fxDestructo draws the ball twice a frame, close up. 64 x 8 blades take llvmpipe about half a
// second there at 960x540; 1024 x 64 took twenty.
constexpr int kMaxZipperBlades = 64;
constexpr int kMaxZipperShells = 8;

// The per-blade uniforms, set hundreds of times a draw: their locations are taken once.
GLint bladeLocation = -1, shellLocation = -1, topsLocation = -1;
CubeMap* zipperCubeMap = nullptr;
// Kept between draws so a frame allocates nothing.
std::vector<float> tops;

}  // namespace

void setupZipperBall() {
  zipperParams = new ParamSet("fxZipperBall.params");
  zipperScript = new Script("fxZipperBall.s", zipperParams);
  zipperShader = loadShader("zipperBall.vert", "zipperBall.frag", "");
  bladeLocation = zipperShader.getUniformLocation("Blade");
  shellLocation = zipperShader.getUniformLocation("Shell");
  topsLocation = zipperShader.getUniformLocation("Tops");
  zipperCubeMap = getHdrCubeMap();
  buildZipperBallMesh();
}

void buildZipperBallMesh() {
  // A plate 1 x 1/64 x 1 whose top face (quad 1) is pushed up 64 times: a unit column of 66
  // rings along y, enough rows for the shader to bend it smoothly from pole to pole.
  QuadMesh blade;
  blade.addBox(glm::vec3(0.0f, -0.484375f, 0.0f), glm::vec3(1.0f, 0.015625f, 1.0f));
  for (int i = 0; i < 64; ++i) blade.extrude();
  blade.subdivide();
  bladeMesh = blade.toVboMesh();
}

void forEachZipperBlade(float radius, float thickness, int blades, int shells,
                        const std::function<void(const glm::vec2& radius)>& onShell,
                        const std::function<void(const ZipperBlade& blade)>& onBlade) {
  blades = std::clamp(blades, 0, kMaxZipperBlades);
  shells = std::min(shells, kMaxZipperShells);
  // The shells lie inside the ball: a thicker spacing would swell each blade past the ball (its
  // slab is nearly as thick as the spacing) until every blade covers the screen. NaN gives 0.
  const float thickest = shells > 0 ? std::max(radius, 0.0f) / float(shells) : 0.0f;
  thickness = thickness > 0.0f ? std::min(thickness, thickest) : 0.0f;
  // A fresh generator on every call gives every frame, and both passes of one, the same pattern.
  kit::Rand generator(kTopsSeed);
  const float inverseBlades = blades > 0 ? 1.0f / float(blades) : 0.0f;
  tops.resize(std::size_t(blades));
  for (int s = 0; s < shells; ++s) {
    onShell(glm::vec2(radius - float(s) * thickness, thickness));
    for (float& top : tops) top = float(double(generator.nextUint()) * (1.0 / 4294967296.0));
    for (int i = 0; i < blades; ++i) {
      ZipperBlade b;
      b.blade = glm::vec4(float(i), float(blades), float(i) * inverseBlades, inverseBlades);
      b.shell = glm::vec3(float(s), float(shells), float(s) / float(shells));
      // The neighbours wrap round the shell.
      const int before = i == 0 ? blades - 1 : i - 1, after = i + 1 == blades ? 0 : i + 1;
      b.tops = glm::vec3(tops[std::size_t(before)], tops[std::size_t(i)], tops[std::size_t(after)]);
      onBlade(b);
    }
  }
}

void releaseZipperBall() {
  delete zipperScript;
  zipperScript = nullptr;
  delete zipperParams;
  zipperParams = nullptr;
  // Called while the context is current: GL objects deleted later would take with them the
  // objects of a later set-up in this process that reuse their names.
  zipperShader = kit::gl::GlslProg();
  bladeMesh = kit::gl::VboMesh();
}

void renderZipperBall(const glm::vec3& position, const kit::Camera& camera, float radius,
                      float time, float open) {
  if (!zipperParams || !zipperCubeMap || !zipperShader) return;
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), position);
  zipperCubeMap->bind();
  zipperShader.bind();
  zipperShader.uniform("ViewProjection",
                       camera.getProjectionMatrix() * camera.getModelViewMatrix());
  zipperShader.uniform("World", world);
  zipperShader.uniform("CameraPosition", camera.getEyePoint());
  zipperShader.uniform("Reflectance", zipperParams->get("reflectance"));
  zipperShader.uniform("Time", time);
  zipperShader.uniform("Open", open);
  const float thickness = zipperParams->get("thickness");
  const int blades = kit::saturatingInt(zipperParams->get("blades"));
  const int shells = kit::saturatingInt(zipperParams->get("shells"));
  // Hundreds of blades: the blade's arrays are bound once for all of them.
  bladeMesh.bindArrays();
  forEachZipperBlade(
      radius, thickness, blades, shells,
      [](const glm::vec2& shellRadius) { zipperShader.uniform("Radius", shellRadius); },
      [](const ZipperBlade& b) {
        glUniform4fv(bladeLocation, 1, &b.blade[0]);
        glUniform3fv(shellLocation, 1, &b.shell[0]);
        glUniform3fv(topsLocation, 1, &b.tops[0]);
        bladeMesh.drawBound();
      });
  bladeMesh.unbindArrays();
  kit::gl::GlslProg::unbind();
  CubeMap::unbind();
}
