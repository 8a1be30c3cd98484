// What every effect shares with its script each frame: reading its globals, running its update,
// taking its camera, depth of field and particle field from it, and the scene codes.
//
//   updateEffectScript(*room1Script, a, b, c, d);       // the script's update("ffii")
//   setEffectCamera(*room1Script, camera);              // aspect, far, near, fov, up, at, eye
//   setEffectDepthOfField(*room1Script, camera);        // into the post chain when there is one
//   ... the effect's own drawing ...
//   drawEffectParticleField(*room1Script, *field, camera);   // last; only when pfAlpha > 0
//
// Globals read as the library converts them: a missing or non-numeric value is 0 (numeric text is
// its number), a non-table 3-vector is (0, 0, 0). Errors in update, and errors raised while a
// global is read (a metamethod on the script's globals), end the process (script host).
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "kit/camera.h"

class Script;
class ParticleField;

// The scene codes of the draw callbacks' fourth argument: four characters, the first highest.
constexpr int kSceneBars = 0x62617273;
constexpr int kSceneZbll = 0x7a626c6c;
constexpr int kSceneBswr = 0x62737772;
constexpr int kSceneBspl = 0x6273706c;
constexpr int kSceneIntr = 0x696e7472;

float scriptNumber(const Script& script, const char* name);
// Draw flags: on when the number is greater than 0 (missing means off).
bool scriptFlag(const Script& script, const char* name);
// fxRoom2's flags: on for any non-zero number, negative ones too.
bool scriptFlagNonZero(const Script& script, const char* name);
glm::vec3 scriptFloat3(const Script& script, const char* name);

// The script's update with the callback's four arguments.
void updateEffectScript(Script& script, float a, float b, int c, int d);
// Aspect from the post chain (16:9 without one), then far, near and fov, then up, at and eye.
void setEffectCamera(Script& script, kit::CameraPersp& camera);
// The camera's planes, focalRange and focus into the post chain; read even without a chain.
void setEffectDepthOfField(Script& script, const kit::CameraPersp& camera);
// pfAlpha, and only when it is above 0 pfScale, pfPos, pfAlpha again, the radii and pfShift; then
// draws the field over the unit cube placed at pfPos and scaled by pfScale.
void drawEffectParticleField(Script& script, ParticleField& field, const kit::CameraPersp& camera);
