// fxDestructo's frame: update, camera, the light's shadow map, then background, chick, urn, debug
// sphere, zipper ball and flares. Relies on the effect protocol and the set-up's objects.
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "geometry/mesh_primitives.h"
#include "kit/gl.h"
#include "kit/gl_drawable.h"
#include "post/post_process.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "scenes/camera_matrices.h"
#include "scenes/destructo_state.h"
#include "scenes/effect_protocol.h"
#include "scenes/fx_destructo.h"
#include "scenes/fx_zipper_ball.h"
#include "scenes/gradient_background.h"
#include "script/script.h"

// The view camera; drawChick sets it from the script each frame, and the chick, urn, debug sphere,
// zipper ball and flares all draw through it.
kit::CameraPersp destructoCamera;
// Rebuilt each frame by placeLightCamera; its view-projection is the ShadowMatrix that the lit
// chick and urn use to read the shadow map.
kit::CameraOrtho lightCamera;
kit::gl::VboMesh urnMesh;
kit::gl::GlslProg urnShader;
kit::gl::GlslProg urnShadowShader;
// Set by initUrn; while it is still null, renderUrn binds no cube map.
CubeMap* envCubeMap = nullptr;
// Chosen by chooseChickMode each frame; chickMode picks the programs in chickShaders and
// chickShadowShaders, and chickMeshIndex picks the entry of chickMeshes.
int chickMode = kModeTriangles;
int chickMeshIndex = kTriangleMesh;

namespace {

// The light's eye sits 150 units from the origin, so the origin falls at depth 150, inside the 5
// to 300 range of the light camera.
constexpr float kLightDistance = 150.0f;
constexpr float kLightNear = 5.0f;
constexpr float kLightFar = 300.0f;
constexpr float kZipperBallRadius = 100.0f;
const glm::vec4 kClearColor(17.0f / 255.0f, 22.0f / 255.0f, 26.0f / 255.0f, 1.0f);

// Copied from the script by readDestructValues each frame, before any draw reads them.
float destructAmount = 0.0f;
float destructBase = 0.0f;
float destructDist = 0.0f;
glm::vec3 destructPos(0.0f);
float destructRadius = 0.0f;
glm::vec3 lightPos(0.0f);

// The light's direction; a light at the origin has none and shines from straight above.
glm::vec3 lightDirection() {
  // For example, lightPos (3, 0, 4) has length 5 and gives the direction (0.6, 0, 0.8).
  const float length = std::sqrt(glm::dot(lightPos, lightPos));
  return length > 0.0f ? lightPos * (1.0f / length) : glm::vec3(0.0f, 1.0f, 0.0f);
}

// "DestructoBall": the ball's centre and the reciprocal of its radius. A ball of no radius is
// no ball: w = 0 tells the shaders so, instead of an infinite reciprocal.
glm::vec4 destructoBall() {
  // For example, a radius of 4 gives w = 0.25.
  return glm::vec4(destructPos, destructRadius != 0.0f ? 1.0f / destructRadius : 0.0f);
}

glm::mat4 viewProjection(const kit::Camera& camera) {
  return camera.getProjectionMatrix() * camera.getModelViewMatrix();
}

// The uniforms every chick and urn program shares, in the order of their table.
void setDestructUniforms(const kit::gl::GlslProg& program, const kit::Camera& camera, float time) {
  program.uniform("DestructoBall", destructoBall());
  // World is the identity, so WorldViewProjection equals the camera's view-projection.
  program.uniform("WorldViewProjection", viewProjection(camera) * glm::mat4(1.0f));
  program.uniform("World", glm::mat4(1.0f));
  program.uniform("CameraPosition", camera.getEyePoint());
  program.uniform("Explode", destructAmount);
  program.uniform("ExplodeBase", destructBase);
  program.uniform("ExplodeDist", destructDist);
  program.uniform("Time", time);
}

void renderUrn(bool shadow, float time) {
  // The shadow pass draws from the light with the program built with SHADOW_RENDER; the lit pass
  // draws from the view camera.
  const kit::Camera& camera = shadow ? static_cast<const kit::Camera&>(lightCamera)
                                     : static_cast<const kit::Camera&>(destructoCamera);
  const kit::gl::GlslProg& program = shadow ? urnShadowShader : urnShader;
  program.bind();
  setDestructUniforms(program, camera, time);
  program.uniform("LightDir", lightDirection());
  program.uniform("Reflectance", scriptNumber(*destructoScript, "urnReflectance"));
  program.uniform("MaterialMix", scriptNumber(*destructoScript, "urnMatMix"));
  // Only the lit pass reads the shadow map (unit 1) and the cube map (unit 0); the shadow pass is
  // drawing into that map.
  if (!shadow) {
    shadowMap->bindDepthTexture(1);
    program.uniform("ShadowMatrix", viewProjection(lightCamera));
    program.uniform("DepthTexture", 1);
    program.uniform("CubeMap", 0);
    glActiveTexture(GL_TEXTURE0);
    if (envCubeMap) envCubeMap->bind();
  }
  pushCameraMatrices(camera);
  glEnable(GL_BLEND);
  // The colour is added as is and the destination is scaled by one minus the source alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  urnMesh.draw();
  glDisable(GL_BLEND);
  glClientActiveTexture(GL_TEXTURE0);
  popCameraMatrices();
  // Clears unit 1 and leaves unit 0 active, so later draws find the texture units as they were
  // before.
  if (!shadow) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    CubeMap::unbind();
  }
  kit::gl::GlslProg::unbind();
}

// The time `a` is handed on to the urn and both are handed on to the zipper ball; the shadow map's
// framebuffer stays bound until the end of the pass.
void renderShadowMap(float a, float b) {
  shadowMap->bindFramebuffer();
  // Saves the viewport, which is then set to the square shadow map and restored by glPopAttrib.
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  const float units = scriptNumber(*destructoScript, "shadowUnits");
  const float factor = scriptNumber(*destructoScript, "shadowFactor");
  // Both offsets come from the script and push the written depths back, so surfaces are less
  // likely to shadow themselves.
  glPolygonOffset(factor, units);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  pushCameraMatrices(lightCamera);
  if (scriptFlag(*destructoScript, "drawChick")) {
    // No program is bound here; the chick uses the shadow program that renderChickShadow bound. It
    // has to come before the urn, whose renderUrn unbinds all programs.
    chickMeshes[chickMeshIndex].draw();
    glClientActiveTexture(GL_TEXTURE0);
  }
  if (scriptFlag(*destructoScript, "drawUrn")) {
    renderUrn(true, a);
    glClientActiveTexture(GL_TEXTURE0);
  }
  if (scriptFlag(*destructoScript, "drawZipperBall")) {
    renderZipperBall(glm::vec3(0.0f), lightCamera, kZipperBallRadius, a, b);
  }
  popCameraMatrices();
  glDisable(GL_POLYGON_OFFSET_FILL);
  glPopAttrib();
  kit::gl::Fbo::unbindFramebuffer();
}

// The light looks at the origin from 150 units along its direction. Straight above or below,
// the world's up runs along the view and the look-at has no sideways axis: there +z is up.
void placeLightCamera() {
  // The orthographic box is ±r on both axes, where r is chickSphere's radius.
  const float r = chickSphere.radius;
  lightCamera = kit::CameraOrtho(-r, r, -r, r, kLightNear, kLightFar);
  const glm::vec3 direction = lightDirection();
  const glm::vec3 worldUp(0.0f, 1.0f, 0.0f);
  const glm::vec3 side = glm::cross(direction, worldUp);
  // For example, lightPos (0, 5, 0) gives direction (0, 1, 0), whose cross product with up is
  // zero, so +z becomes the up vector.
  const bool alongUp = glm::dot(side, side) < 1e-12f;
  lightCamera.lookAt(direction * kLightDistance, glm::vec3(0.0f),
                     alongUp ? glm::vec3(0.0f, 0.0f, 1.0f) : worldUp);
}

void renderChickShadow(float a, float b) {
  // Saves both matrix stacks around the whole shadow pass; pushCameraMatrices inside it pushes
  // them once more.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Has to come first, so that this frame's light camera feeds the shadow uniforms here and the
  // ShadowMatrix read later by renderChick and renderUrn.
  placeLightCamera();
  const kit::gl::GlslProg& program = chickShadowShaders[chickMode];
  program.bind();
  setDestructUniforms(program, lightCamera, a);
  renderShadowMap(a, b);
  kit::gl::GlslProg::unbind();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void renderChick(float a) {
  const kit::gl::GlslProg& program = chickShaders[chickMode];
  program.bind();
  setDestructUniforms(program, destructoCamera, a);
  program.uniform("LightDir", lightDirection());
  // The chick has no cube map, so the depth texture goes on unit 0; the urn puts it on unit 1.
  shadowMap->bindDepthTexture(0);
  program.uniform("ShadowMatrix", viewProjection(lightCamera));
  program.uniform("DepthTexture", 0);
  pushCameraMatrices(destructoCamera);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  chickMeshes[chickMeshIndex].draw();
  glDisable(GL_BLEND);
  glClientActiveTexture(GL_TEXTURE0);
  popCameraMatrices();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  kit::gl::GlslProg::unbind();
}

// The destruct ball as a blue wire sphere, added onto the frame.
void renderDebugSphere() {
  // Built the first time the function runs and kept after that.
  static const kit::TriMesh sphere = makeSphere(glm::ivec2(30, 30));
  pushCameraMatrices(destructoCamera);
  // These are applied on top of the camera's model-view, so the unit sphere becomes the destruct
  // ball: centre destructPos, radius destructRadius.
  glTranslatef(destructPos.x, destructPos.y, destructPos.z);
  glScalef(destructRadius, destructRadius, destructRadius);
  glColor3f(0.1f, 0.1f, 1.1f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glEnable(GL_BLEND);
  // Additive, so the wires brighten what is already drawn.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  kit::gl::draw(sphere);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_BLEND);
  popCameraMatrices();
}

void setModelGlobals() {
  // Set before updateEffectScript, so the script's update reads the chick's current bounds.
  setGlobalVec3(*destructoScript, "modelCenter", (chickBounds.min + chickBounds.max) * 0.5f);
  setGlobalVec3(*destructoScript, "modelDims", chickBounds.max - chickBounds.min);
  setGlobalNumber(*destructoScript, "modelRadius", chickSphere.radius);
}

void readDestructValues() {
  const Script& script = *destructoScript;
  destructAmount = scriptNumber(script, "destructAmount");
  destructBase = scriptNumber(script, "destructBase");
  destructDist = scriptNumber(script, "destructDist");
  destructRadius = scriptNumber(script, "destructRadius");
  destructPos = scriptFloat3(script, "destructPos");
  lightPos = scriptFloat3(script, "lightPos");
}

// Fading in and the triangle mode draw the triangle mesh, the cluster mode the cluster mesh.
void chooseChickMode() {
  // Fading wins over the cluster mode when the script sets both flags.
  if (scriptFlag(*destructoScript, "destructModeFade")) {
    chickMode = kModeFadeIn;
    chickMeshIndex = kTriangleMesh;
  } else if (scriptFlag(*destructoScript, "destructModeCluster")) {
    chickMode = kModeCluster;
    chickMeshIndex = kClusterMesh;
  } else {
    chickMode = kModeTriangles;
    chickMeshIndex = kTriangleMesh;
  }
}

}  // namespace

// The urn is centred on the origin and scaled so its largest extent equals chickSphere's radius.
// For example, extents (2, 4, 1) and a radius of 10 give s = 2.5, so the 4 becomes 10. The
// translation is applied first because it is the right-hand factor.
void initUrn() {
  kit::TriMesh mesh;
  loadMesh("urn", mesh);
  kit::recalculateNormals(mesh);
  const kit::AxisAlignedBox box = kit::calcBoundingBox(mesh);
  const glm::vec3 extents = box.max - box.min;
  const glm::vec3 centre = (box.min + box.max) * 0.5f;
  const float largest = std::fmax(std::fmax(extents.z, extents.y), extents.x);
  const float s = chickSphere.radius / largest;
  transformTriangleMesh(
      mesh, glm::scale(glm::mat4(1.0f), glm::vec3(s)) * glm::translate(glm::mat4(1.0f), -centre));
  urnMesh = kit::gl::VboMesh(mesh);
  urnShader = loadShader("urn.vert", "urn.frag", "");
  urnShadowShader = loadShader("urn.vert", "urn.frag", "#define SHADOW_RENDER\n");
  envCubeMap = getHdrCubeMap();
}

// The script is updated before the camera and the destruct values are read, so every draw in the
// frame sees this frame's values.
void drawChick(float a, float b, int c, int d) {
  Script& script = *destructoScript;
  setModelGlobals();
  updateEffectScript(script, a, b, c, d);
  setEffectCamera(script, destructoCamera);
  setEffectDepthOfField(script, destructoCamera);
  readDestructValues();
  chooseChickMode();

  // The shadow pass finishes by unbinding to the default framebuffer; rebinding the framebuffer
  // saved here sends the rest of the frame to whatever target was bound on entry.
  GLint boundFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
  renderChickShadow(a, b);
  // Resets the viewport to the post-process scene target or, without one, to the drawable's size.
  if (postProcess) {
    glViewport(0, 0, postProcess->sceneTarget.getWidth(), postProcess->sceneTarget.getHeight());
  } else {
    const glm::ivec2 size = kit::gl::drawableSize();
    glViewport(0, 0, size.x, size.y);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(boundFramebuffer));

  glClearColor(kClearColor.r, kClearColor.g, kClearColor.b, kClearColor.a);
  // glClear leaves the depth buffer alone while depth writes are off, so they are switched on
  // first.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (scriptFlag(script, "drawGradient")) {
    const glm::vec3 color0 = scriptFloat3(script, "bgColor0");
    const glm::vec3 color1 = scriptFloat3(script, "bgColor1");
    const float radius = scriptNumber(script, "bgRadius");
    renderGradientBackground(glm::vec4(color0, 1.0f), glm::vec4(color1, 1.0f), radius);
  }
  if (scriptFlag(script, "drawChick")) renderChick(a);
  if (scriptFlag(script, "drawUrn")) renderUrn(false, a);
  if (scriptFlag(script, "debugDraw")) renderDebugSphere();
  if (scriptFlag(script, "drawZipperBall")) {
    renderZipperBall(glm::vec3(0.0f), destructoCamera, kZipperBallRadius, a, b);
  }
  // The flares come last, on top of everything else in the frame.
  drawEffectParticleField(script, *flareField, destructoCamera);
}
