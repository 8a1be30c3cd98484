// The spectrum bars of fxRoom2: 256 cylinders in a row whose heights follow the music's loudness
// and its mirrored spectrum, rising and falling at the script's rates. Relies on the music's
// per-frame analyses, the cached environment map and fxRoom2's script for its globals.
//
//   Waveform bars;
//   bars.setupWaveform();                             // once, while fxRoom2 loads
//   bars.updateWaveform(fadeIn, thickness);           // once per frame the bars are shown
//   bars.renderWaveform(lightCamera, true);           // the light pass
//   bars.renderWaveform(sceneCamera, false);          // colour
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "kit/camera.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_vbo_mesh.h"

class CubeMap;

constexpr int kWaveBarCount = 256;

// One bar as its shader receives it ("OffsetScale"): x along the row, y and z where the bar was
// placed, and its smoothed height.
struct WaveBar {
  float x, y, z, height;
};

// The spectrum bin a bar follows: high frequencies at both ends of the row, the lowest in the
// middle.
int waveBarBin(int bar);

class Waveform {
 public:
  Waveform() = default;
  ~Waveform() = default;
  Waveform(const Waveform&) = delete;
  Waveform& operator=(const Waveform&) = delete;

  // Probes GL_ARB_draw_instanced (only a log line when it is missing), then the shaders, the
  // environment map and the bar cylinder. Loader exceptions leave it.
  void setupWaveform();
  // Reads the script's wave globals and this frame's analyses; the first call places the bars.
  void updateWaveform(float fadeInA, float fadeInB);
  // One draw of the cylinder per bar; nothing before the first update.
  void renderWaveform(const kit::Camera& camera, bool shadowPass) const;

  CubeMap* envMap = nullptr;
  std::uint32_t barCount = 0;
  glm::vec2 fadeIn{1.0f, 0.0f};
  std::unique_ptr<WaveBar[]> waveBars;
  float barOffsetX = 0.0f;
  float barPosY = 0.0f;
  kit::gl::VboMesh cylinder;
  float rowWidthFactor = 0.0f;
  kit::gl::GlslProg colourShader;
  kit::gl::GlslProg shadowShader;
};
