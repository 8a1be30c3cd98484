// Drops alsa-lib's error reports through its own handler hook, reached with dlopen (SDL loads the
// same libasound.so.2 at run time, so the handler holds for its audio driver too), and mutes
// standard error around the driver's start for the libraries that offer no such hook.
#include "kit/alsa_quiet.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace kit::sound {

namespace {

// alsa-lib's snd_lib_error_handler_t.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* fmt, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void dropError(const char*, int, const char*, int, const char*, ...) {}

void flushStandardError() {
  std::cerr.flush();
  std::fflush(stderr);
}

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

QuietStandardError::QuietStandardError() {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  // What was written before goes out where it was meant to.
  flushStandardError();
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0 && dup2(null, STDERR_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
  close(null);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  flushStandardError();
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace kit::sound
