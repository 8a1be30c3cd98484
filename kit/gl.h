// The GL entry points for every layer that draws: include this, never a GL loader directly.
// A compatibility-profile context is current on the main thread from the application's setup on.
#pragma once

#include <epoxy/gl.h>

namespace kit::gl {

// True when the current context reports the extension (for example "GL_EXT_gpu_shader4").
bool isExtensionAvailable(const char* name);

}  // namespace kit::gl
