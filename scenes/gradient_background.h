// The gradient background: a large sphere around fxDestructo's viewer, shaded from two colours.
// The application and fxDestructo set it up and release it; fxDestructo's frame draws it.
#pragma once

#include <glm/vec4.hpp>

namespace kit::gl {
class GlslProg;
class VboMesh;
}  // namespace kit::gl

// Both null while not set up; set and cleared together.
extern kit::gl::GlslProg* gradientShader;
extern kit::gl::VboMesh* gradientSphere;

// Builds the shader ("gradientBg.frag" read first) and the 32 x 16 sphere, replacing a pair made
// before. Asset-load and shader-compile failures leave it as their exceptions, with no pair made.
void setupGradientBackground();
// Deletes both; safe to call any number of times.
void releaseGradientBackground();
// Draws the sphere of `radius` around destructoCamera's eye with "Color0" and "Color1". Needs
// the component set up; changes no GL state but the bound program, which it unbinds again.
void renderGradientBackground(const glm::vec4& color0, const glm::vec4& color1, float radius);
