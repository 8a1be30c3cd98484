// Reading an effect's script globals and the per-frame camera and depth-of-field steps.
// Relies on the script host's protected reads of globals and the post chain's singleton.
#include "scenes/effect_protocol.h"

#include <glm/gtc/matrix_transform.hpp>

#include "post/post_process.h"
#include "scenes/particle_field.h"
#include "script/script.h"

float scriptNumber(const Script& script, const char* name) {
  return static_cast<float>(scriptGlobalNumber(script, name));
}

bool scriptFlag(const Script& script, const char* name) {
  return scriptNumber(script, name) > 0.0f;
}

bool scriptFlagNonZero(const Script& script, const char* name) {
  // NaN is not equal to 0, so it counts as set.
  return scriptNumber(script, name) != 0.0f;
}

glm::vec3 scriptFloat3(const Script& script, const char* name) {
  return scriptGlobalFloat3(script, name);
}

void updateEffectScript(Script& script, float a, float b, int c, int d) {
  script.call("update", "ffii", a, b, c, d);
}

void setEffectCamera(Script& script, kit::CameraPersp& camera) {
  const float aspect =
      postProcess ? postProcess->targetWidth / postProcess->targetHeight : 16.0f / 9.0f;
  const float farClip = scriptNumber(script, "far");
  const float nearClip = scriptNumber(script, "near");
  const float fov = scriptNumber(script, "fov");
  camera.setPerspective(fov, aspect, nearClip, farClip);
  const glm::vec3 up = scriptFloat3(script, "up");
  const glm::vec3 at = scriptFloat3(script, "at");
  const glm::vec3 eye = scriptFloat3(script, "eye");
  camera.lookAt(eye, at, up);
}

void setEffectDepthOfField(Script& script, const kit::CameraPersp& camera) {
  if (postProcess) postProcess->zRange = glm::vec2(camera.getNearClip(), camera.getFarClip());
  const float focalRange = scriptNumber(script, "focalRange");
  const float focus = scriptNumber(script, "focus");
  if (postProcess) {
    postProcess->focalDepth = focus;
    postProcess->focalRange = focalRange;
  }
}

void drawEffectParticleField(Script& script, ParticleField& field, const kit::CameraPersp& camera) {
  // A script that leaves the field off pays for one global read only. Like every flag, the field
  // is on only when its alpha is greater than 0, so NaN leaves it off too.
  if (!scriptFlag(script, "pfAlpha")) return;
  const float scale = scriptNumber(script, "pfScale");
  const glm::vec3 position = scriptFloat3(script, "pfPos");
  const glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale));
  field.alpha = scriptNumber(script, "pfAlpha");
  const float radiusMax = scriptNumber(script, "pfRadiusMax");
  const float radiusMin = scriptNumber(script, "pfRadiusMin");
  field.radius = glm::vec2(radiusMin, radiusMax);
  field.shift = scriptFloat3(script, "pfShift");
  field.draw(camera, world);
}
