// fxRoom2's spectrum bars: the bar update from the waveform's loudness and the mirrored spectrum,
// and their drawing with one uniform and one draw per bar. Relies on resources/music for the
// analyses, fxRoom2's script for the tuning globals and the loaders for the shaders.
#include "scenes/waveform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "geometry/mesh_primitives.h"
#include "kit/console.h"
#include "kit/gl.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "resources/music.h"
#include "scenes/effect_protocol.h"
#include "scenes/fx_room2.h"

namespace {

constexpr float kPi = 3.1415927f;
// The row's length before rowWidthFactor: with the 0.83 set in setupWaveform the bars span 1660
// units.
constexpr float kRowUnits = 2000.0f;

}  // namespace

int waveBarBin(int bar) {
  // The left half runs down the spectrum and the right half back up: bar 0 reads bin 511, bar 127
  // bin 3, bar 128 bin 0 and bar 255 bin 508.
  const int bin = bar < kWaveBarCount / 2 ? 511 - 4 * bar : 4 * (bar - kWaveBarCount / 2);
  return std::clamp(bin, 0, kFftBinCount - 1);
}

void Waveform::setupWaveform() {
  if (!kit::gl::isExtensionAvailable("GL_ARB_draw_instanced")) {
    kit::console() << "GL_ARB_draw_instanced not supported" << std::endl;
  }
  // A zero count makes renderWaveform draw nothing until the first update.
  barCount = 0;
  barOffsetX = 0.0f;
  barPosY = 470.0f;
  rowWidthFactor = 0.83f;
  colourShader = loadShader("waveform.vert", "waveform.frag", "");
  // The same sources as the colour shader, compiled with SHADOW_PASS defined.
  shadowShader = loadShader("waveform.vert", "waveform.frag", "#define SHADOW_PASS\n");
  envMap = getHdrCubeMap();
  cylinder = kit::gl::VboMesh(makeCylinder(glm::ivec2(32, 3)));
}

void Waveform::updateWaveform(float fadeInA, float fadeInB) {
  fadeIn = glm::vec2(fadeInA, fadeInB);
  const Script& script = *room2Script;
  barPosY = scriptNumber(script, "wavePosY");
  const float fftMinSize = scriptNumber(script, "waveFFTMinSize");
  const float fftMaxSize = scriptNumber(script, "waveFFTMaxSize");
  const float fftScale = scriptNumber(script, "waveFFTScale");
  const float fftWeight = scriptNumber(script, "waveFFTWeight");
  const float upRate = scriptNumber(script, "waveUpRate");
  const float downRate = scriptNumber(script, "waveDownRate");
  const float scale = scriptNumber(script, "waveScale");
  const float shape = scriptNumber(script, "waveShape");
  const float weight = scriptNumber(script, "waveWeight");

  const float* samples = getWaveform();
  const float* bins = getFFT();
  barCount = kWaveBarCount;
  // Only the first call allocates the bars (value-initialised to zero), and only that call places
  // them.
  const bool first = !waveBars;
  if (first) waveBars.reset(new WaveBar[kWaveBarCount]());

  const float rowWidth = kRowUnits * rowWidthFactor;
  for (int i = 0; i < kWaveBarCount; ++i) {
    const float t = float(i) / float(kWaveBarCount - 1);
    // Bar i reads samples 2i and 2i+1, so 256 bars take 512 samples; s0 = s1 = 1 gives a loudness
    // of about 0.707.
    const float s0 = samples[2 * i], s1 = samples[2 * i + 1];
    const float loud = std::sqrt(0.25f * (s0 * s0 + s1 * s1));
    // The max is applied last, so fftMinSize wins if it is above fftMaxSize.
    const float f = std::max(std::min(bins[waveBarBin(i)] * fftScale, fftMaxSize), fftMinSize);
    // The sine factor is 1 at the middle bar and 1 - shape at both ends; weight blends between no
    // loudness effect (0) and full loudness (1).
    const float level =
        ((std::sin(kPi * t) - 1.0f) * shape + 1.0f) * ((loud - 1.0f) * weight + 1.0f) * scale;
    // With fftWeight 1 the target scales by f / fftMaxSize, so a bin at fftMaxSize keeps the full
    // level.
    const float target = level + (level * f / fftMaxSize - level) * fftWeight;
    WaveBar& bar = waveBars[i];
    if (first) {
      // The first frame starts each bar at its target height, so the bars do not rise in from
      // zero.
      bar = WaveBar{t * rowWidth - rowWidth / 2.0f + barOffsetX, barPosY, 0.0f, target};
    } else {
      // This is exponential smoothing: a rate of 1 jumps straight to the target and 0 holds the
      // height.
      const float rate = target > bar.height ? upRate : downRate;
      bar.height += (target - bar.height) * rate;
    }
  }
}

void Waveform::renderWaveform(const kit::Camera& camera, bool shadowPass) const {
  if (barCount == 0) return;
  // A quarter turn about z stands the row of bars in the scene.
  const glm::mat4 world = glm::rotate(glm::mat4(1.0f), 1.5707964f, glm::vec3(0.0f, 0.0f, 1.0f));
  const kit::gl::GlslProg& shader = shadowPass ? shadowShader : colourShader;
  glBindTexture(GL_TEXTURE_CUBE_MAP, envMap->textureId());
  shader.bind();
  shader.uniform("ViewProjection", camera.getProjectionMatrix() * camera.getModelViewMatrix());
  shader.uniform("World", world);
  shader.uniform("CameraPosition", camera.getEyePoint());
  shader.uniform("Reflectance", scriptNumber(*room2Script, "waveReflectance"));
  shader.uniform("FadeIn", fadeIn);
  shader.uniform("NormalBlend", scriptNumber(*room2Script, "waveNormalBlend"));
  // 256 bars a pass: the location is taken once and the cylinder's arrays are bound once.
  const GLint offsetScale = shader.getUniformLocation("OffsetScale");
  cylinder.bindArrays();
  for (std::uint32_t i = 0; i < barCount; ++i) {
    const WaveBar& bar = waveBars[i];
    glUniform4f(offsetScale, bar.x, bar.y, bar.z, bar.height);
    cylinder.drawBound();
  }
  cylinder.unbindArrays();
  kit::gl::GlslProg::unbind();
  // Unbinds the program and the cube map that this draw bound.
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}
