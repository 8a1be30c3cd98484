// Drops alsa-lib's error reports through its own handler hook, reached with dlopen: SDL loads the
// same libasound.so.2 at run time, so the handler holds for its audio driver too.
#include "kit/alsa_quiet.h"

#include <dlfcn.h>

namespace kit::sound {

namespace {

// alsa-lib's snd_lib_error_handler_t.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* fmt, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void dropError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silenceAlsaErrors() {
  static bool done = false;
  if (done) return;
  done = true;
  // Kept loaded for the life of the process: the handler must stay valid while SDL uses ALSA.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) return;
  auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (set) set(dropError);
}

}  // namespace kit::sound
