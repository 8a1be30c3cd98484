// fxRoom2: set-up and release of the scene object, and its frame: the script's update and camera,
// the top-down light pass of bars and snake, the room reading that image, the snake and the bars.
// Relies on the effect protocol, the loaders, the post chain's size and the bars of waveform.cpp.
#include "scenes/fx_room2.h"

#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>

#include "geometry/mesh_primitives.h"
#include "kit/app/window.h"
#include "kit/rand.h"
#include "kit/saturate.h"
#include "post/post_process.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "resources/package.h"
#include "resources/params.h"
#include "scenes/effect_protocol.h"
#include "script/script.h"

// The order must match the Slot enum below: loadRoom2 fills meshes[slot] from this table, and the
// draws index meshes by those Slot values.
const char* const room2MeshNames[kRoom2MeshCount] = {
    "Room2Ceiling", "Room2SpeakerLeft", "Room2SpeakerRight", "Room2Triangles", "Room2Walls"};

// setupRoom2 creates these in the order params, script, scene, since the script is built on the
// parameter set and loadRoom2 dereferences room2; shutdownRoom2 deletes them in reverse.
ParamSet* room2Params = nullptr;
Script* room2Script = nullptr;
FxRoom2* room2 = nullptr;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kReflectance = 0.22f;
// The light camera sits 1000 units above the origin looking straight down; renderRoom2 gives
// lookAt the up vector +z because +y would lie along the view direction and leave the view
// undefined.
const glm::vec3 kLightEye(0.0f, 1000.0f, 0.0f);

enum Slot { kCeiling = 0, kSpeakerLeft = 1, kSpeakerRight = 2, kTriangles = 3, kWalls = 4 };

// The light image is colour only, with no depth buffer, mipmapped and clamped to the edge, so
// lookups outside the light's box repeat the border texel instead of wrapping.
kit::gl::Fbo makeShadowTarget() {
  kit::gl::Fbo::Format format;
  format.colorInternalFormat = GL_RGB;
  format.depthBuffer = false;
  format.mipmapping = true;
  format.minFilter = GL_LINEAR_MIPMAP_NEAREST;
  format.magFilter = GL_LINEAR;
  format.wrapS = GL_CLAMP_TO_EDGE;
  format.wrapT = GL_CLAMP_TO_EDGE;
  return kit::gl::Fbo(kRoom2ShadowSize, kRoom2ShadowSize, format);
}

// The seed as the generator takes it: truncated toward zero, then as unsigned 32 bits.
std::uint32_t seedOf(float value) {
  return static_cast<std::uint32_t>(kit::saturatingInt(value));
}

// Draws the bars and the snake from lightCamera into shadowTarget, which drawWallsAndCeiling then
// samples; the caller's framebuffer binding is saved first and rebound at the end so the frame
// carries on where it was.
void lightPass(FxRoom2& scene) {
  GLint saved = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
  scene.shadowTarget.bindFramebuffer();
  glViewport(0, 0, kRoom2ShadowSize, kRoom2ShadowSize);
  // Cleared to white so every texel no bar or snake covers reads as full light.
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  // glClear only clears depth while depth writes are on, so the mask is set before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // With no depth test or writes, the bars and the snake both reach the image whatever their
  // order.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  if (scene.showWaveform) scene.waveform.renderWaveform(scene.lightCamera, true);
  if (scene.showSnake) scene.renderSnake(scene.lightCamera, true);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  kit::gl::Fbo::unbindFramebuffer();
  // Only the binding was saved, not the viewport: it goes back to the post chain's scene target
  // size when one exists, else the window size.
  if (postProcess && postProcess->sceneTarget) {
    glViewport(0, 0, postProcess->sceneTarget.getWidth(), postProcess->sceneTarget.getHeight());
  } else {
    glViewport(0, 0, kit::app::window::width(), kit::app::window::height());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
}

// Draws the triangle sculpture at `world` and the two speakers shifted apart in model space before
// `world`; e.g. shift 10 moves the left speaker by translate(10,0,0), which the 0.5 scale and
// half-turn of `world` turn into -5 along world x, and the right one into +5.
void drawSpeakers(FxRoom2& scene, const glm::mat4& world, const glm::mat4& viewProjection,
                  const glm::vec3& eye, float shift) {
  glBindTexture(GL_TEXTURE_CUBE_MAP, scene.envMap->textureId());
  scene.aoTexture.bind(1);
  const kit::gl::GlslProg& shader = scene.speakerShader;
  shader.bind();
  const struct {
    Slot slot;
    glm::mat4 matrix;
  } draws[3] = {
      {kTriangles, world},
      {kSpeakerLeft, world * glm::translate(glm::mat4(1.0f), glm::vec3(shift, 0.0f, 0.0f))},
      {kSpeakerRight, world * glm::translate(glm::mat4(1.0f), glm::vec3(-shift, 0.0f, 0.0f))},
  };
  for (int i = 0; i < 3; ++i) {
    shader.uniform("WorldViewProjection", viewProjection * draws[i].matrix);
    shader.uniform("World", draws[i].matrix);
    // Uniforms that stay the same for all three meshes are set on the first pass only; they
    // persist while the program stays bound.
    if (i == 0) {
      shader.uniform("CameraPosition", eye);
      shader.uniform("Reflectance", kReflectance);
      shader.uniform("Texture", 1);
      shader.uniform("CubeMap", 0);
    }
    scene.meshes[draws[i].slot].draw();
  }
  kit::gl::GlslProg::unbind();
}

// Draws walls and ceiling with the ambient-occlusion map on unit 1 and the light image on unit 0;
// ShadowMatrix is the light camera's projection times view, the same transform the light pass drew
// with.
void drawWallsAndCeiling(FxRoom2& scene, const glm::mat4& world, const glm::mat4& viewProjection,
                         const glm::vec3& eye) {
  const kit::gl::GlslProg& shader = scene.roomShader;
  shader.bind();
  shader.uniform("Occlusion", scene.occlusion);
  shader.uniform("Brightness", scene.brightness);
  shader.uniform("Saturation", scene.saturation);
  shader.uniform("Contrast", scene.contrast);
  shader.uniform("mvpMatrix", viewProjection);
  shader.uniform("mMatrix", world);
  shader.uniform("ShadowMatrix",
                 scene.lightCamera.getProjectionMatrix() * scene.lightCamera.getModelViewMatrix());
  // The shadow lookup's y scale comes from the script each frame; x stays 1.
  shader.uniform("ShadowScale", glm::vec2(1.0f, scriptNumber(*room2Script, "shadowScale")));
  shader.uniform("eyePos", eye);
  shader.uniform("texLightmap", 1);
  shader.uniform("ShadowMap", 0);
  scene.aoTexture.bind(1);
  scene.shadowTarget.bindTexture(0);
  scene.meshes[kWalls].draw();
  scene.meshes[kCeiling].draw();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  scene.aoTexture.unbind(0);
  kit::gl::GlslProg::unbind();
}

}  // namespace

SnakeWaves snakeWaves(float seed, float amp, float freq) {
  kit::Rand random(seedOf(seed));
  float r[12];
  for (float& value : r) value = random.nextFloat();
  const double twoPi = 6.283185307179586;
  SnakeWaves waves;
  waves.amp = amp * glm::vec4(r[3], r[2], r[1], r[0]);
  waves.freq = freq * glm::vec4(r[7], r[6], r[5], r[4]);
  // Each phase is a draw times 2π, so a draw of 0.25 gives π/2 ≈ 1.5708; the product is formed in
  // double and then narrowed to float.
  waves.phase = glm::vec4(float(r[11] * twoPi), float(r[10] * twoPi), float(r[9] * twoPi),
                          float(r[8] * twoPi));
  return waves;
}

void FxRoom2::renderSnake(const kit::Camera& camera, bool shadowPass) {
  // Both programs come from the same wavesnake sources; the shadow one is compiled with
  // SHADOW_PASS defined.
  const kit::gl::GlslProg& shader = shadowPass ? snakeShadowShader : snakeShader;
  const ParamSet& params = *room2Params;
  const float z = params.get("snakeZ");
  const float y = params.get("snakeY");
  const float x = params.get("snakeX");
  // The cylinder's axis (model y) turned onto the world's -x axis: the snake runs along the room.
  const glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)),
                                      1.5707964f, glm::vec3(0.0f, 0.0f, 1.0f));
  glBindTexture(GL_TEXTURE_CUBE_MAP, envMap->textureId());
  shader.bind();
  shader.uniform("ViewProjection", camera.getProjectionMatrix() * camera.getModelViewMatrix());
  shader.uniform("World", world);
  shader.uniform("CameraPosition", camera.getEyePoint());
  shader.uniform("Reflectance", kReflectance);
  const float length = params.get("snakeLength");
  // The script's snakeThickness also sets the bars' thickness in renderRoom2, so the snake and the
  // bars change together.
  shader.uniform("ThickLength", glm::vec2(scriptNumber(*room2Script, "snakeThickness"), length));
  shader.uniform("Anim", glm::vec2(scriptNumber(*room2Script, "snakeGrow"), 0.0f));
  shader.uniform("Flatten", scriptNumber(*room2Script, "snakeFlatten"));
  const float seed = params.get("snakeSeed");
  const float amp = params.get("snakeAmp");
  const float freq = params.get("snakeFreq");
  // The waves are rebuilt from the parameters on each call with a fresh generator, so the light
  // pass and the main pass of a frame bend the snake identically.
  const SnakeWaves waves = snakeWaves(seed, amp, freq);
  shader.uniform("Amp", waves.amp);
  shader.uniform("Freq", waves.freq);
  shader.uniform("Phase", waves.phase);
  snakeMesh.draw();
  kit::gl::GlslProg::unbind();
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void setupRoom2() {
  room2Params = new ParamSet("fxRoom2.params");
  room2Script = new Script("fxRoom2.s", room2Params);
  room2 = new FxRoom2();
  loadRoom2();
}

void loadRoom2() {
  FxRoom2& scene = *room2;
  scene.brightness = scene.contrast = scene.saturation = 1.0f;
  for (int slot = 0; slot < kRoom2MeshCount; ++slot) {
    kit::TriMesh mesh;
    loadMesh(room2MeshNames[slot], mesh);
    scene.meshes[slot] = kit::gl::VboMesh(mesh);
  }
  scene.shadowTarget = makeShadowTarget();
  scene.roomShader = loadShader("room2.vert", "room2.frag", "");
  scene.speakerShader = loadShader("room2Speaker.vert", "room2Speaker.frag", "");
  scene.snakeShader = loadShader("wavesnake.vert", "wavesnake.frag", "");
  scene.snakeShadowShader = loadShader("wavesnake.vert", "wavesnake.frag", "#define SHADOW_PASS\n");
  scene.envMap = getHdrCubeMap();
  scene.aoTexture = kit::gl::loadTexture(loadFromPackage("Room2Ao.png"));
  scene.snakeMesh = kit::gl::VboMesh(makeCylinder(glm::ivec2(24, 1024)));
  scene.waveform.setupWaveform();
}

// Deletes in the reverse of setupRoom2's order; the pointers are nulled, so a second call deletes
// nothing.
void shutdownRoom2() {
  delete room2;
  room2 = nullptr;
  delete room2Script;
  room2Script = nullptr;
  delete room2Params;
  room2Params = nullptr;
}

void drawRoom2(float a, float b, int c, int d) {
  renderRoom2(a, b, c, d);
}

// The script update runs first so the flags, camera and numbers below read this frame's values;
// the bars are updated before the light pass so the shadow and the visible bars match, and the
// light pass runs before the walls, which sample its image.
void renderRoom2(float a, float b, int c, int d) {
  FxRoom2& scene = *room2;
  Script& script = *room2Script;
  updateEffectScript(script, a, b, c, d);
  scene.showSnake = scriptFlagNonZero(script, "drawSnake");
  scene.showWaveform = scriptFlagNonZero(script, "drawWaveform");
  scene.occlusion = scriptNumber(script, "occlusion");
  setEffectCamera(script, scene.sceneCamera);
  setEffectDepthOfField(script, scene.sceneCamera);
  if (scene.showWaveform) {
    const float thickness = scriptNumber(script, "snakeThickness");
    const float fadeIn = scriptNumber(script, "waveFadeIn");
    scene.waveform.updateWaveform(fadeIn, thickness);
  }
  // An orthographic box 1800 wide and 500 deep around the origin, seeing from 10 to 10000 units
  // below the eye at height 1000, i.e. heights 990 down to -9000.
  scene.lightCamera.setOrtho(-900.0f, 900.0f, -250.0f, 250.0f, 10.0f, 10000.0f);
  scene.lightCamera.lookAt(kLightEye, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
  lightPass(scene);

  // Half scale and a half-turn about y, shared by the speakers and the walls and ceiling so they
  // stay aligned.
  const glm::mat4 world =
      glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)), kPi, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 viewProjection =
      scene.sceneCamera.getProjectionMatrix() * scene.sceneCamera.getModelViewMatrix();
  const glm::vec3 eye = scene.sceneCamera.getEyePoint();
  const float shift = scriptNumber(script, "speakerAnim");
  drawSpeakers(scene, world, viewProjection, eye, shift);
  drawWallsAndCeiling(scene, world, viewProjection, eye);
  // The snake and the bars are drawn last, over the room, with the scene camera.
  if (scene.showSnake) scene.renderSnake(scene.sceneCamera, false);
  if (scene.showWaveform) scene.waveform.renderWaveform(scene.sceneCamera, false);
}
