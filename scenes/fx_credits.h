// fxCredits: the credited names in letter meshes hanging from rippling, twisted tentacle tubes.
// The application's setup and shutdown call these; the timeline script draws it by callback.
#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "geometry/spline_tube.h"
#include "kit/tri_mesh.h"

void setupCredits();
void shutdownCredits();
// The timeline's Lua global "drawCredits": a goes to the script's update, b is the noise's time,
// c the script's index, d the scene code.
void drawCredits(float a, float b, int c, int d);

// The name that `creditIndex` (truncated toward zero) picks, and the seed of its twist angles.
const char* creditName(float creditIndex);
std::uint32_t creditSeed(float creditIndex);

// How far a round letter ('o', 'c', 'g') sits from its tentacles: minus a quarter of the glyph's
// width along x, so that they hold its stroke rather than its counter; zero for any other
// character. Needs the glyph bounds that setupCredits() reads.
glm::vec3 roundLetterOffset(char ch);

// The values one frame of the scene is shaped by, from its script and its parameters.
struct CreditsPose {
  float noiseTime = 0.0f;       // the callback's b
  float creditIndex = 0.0f;     // seeds the twist angles
  float creditNt = 0.0f;        // twist offset along the tentacles; how far letters turn with them
  float creditScale = 1.0f;     // letter size factor
  float creditSpacing = 0.0f;   // gap after every character, glyph units
  float tentacleLength = 1.0f;  // 1: the letter ends of the tentacles at the letters
  glm::vec3 tentacleOrigin{0.0f};
  float loftRadius = 0.0f;
  float scale = 1.0f;  // glyph units to world units
  float slimeNoiseAmp = 0.0f;
  float slimeNoiseFreq = 0.0f;
  int loftCtrl = 0;  // control points per tentacle
  int loftSubd = 0;  // samples per tube
};

// One letter to draw: its glyph (0 for 'a') and its world matrix.
struct CreditsLetter {
  int glyph;
  glm::mat4 world;
};

// Rebuilds the three tentacles of every character of `name` (at most 9) into the scene's tubes
// and meshes, and lists the letters among them with their world matrices. Characters outside
// 'a' to 'z' keep their slot and their tentacles but get no letter. With fewer than 2 control
// points or 3 samples per tube nothing can be shaped: the tubes keep what they held and
// `letters` stays empty. Counts beyond what a frame can rebuild (256 control points, 512
// samples) are taken at that bound.
void poseCredits(const char* name, const CreditsPose& pose, std::vector<CreditsLetter>& letters);

// Tube and mesh 3k + j hold tentacle j of character k.
constexpr int kTentacleTubes = 27;
const SplineTube& tentacleTube(int tube);
const kit::TriMesh& tentacleMesh(int tube);
