// The unit-square quad that every post pass draws; its vertex programs map it to the viewport.
// Relies on kit/gl_glsl_prog.h; the program must be bound and read the attribute "position".
#pragma once

#include "kit/gl_glsl_prog.h"

// Draws two triangles over (0,0)-(1,1) from a client-side array through `program`'s "position".
void drawFullScreenQuad(const kit::gl::GlslProg& program);
