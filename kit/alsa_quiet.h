// Keeps the sound libraries' own complaints off the console, so that a machine without a sound
// card, or a user without a home folder, sees only the sound layer's one line: alsa-lib's error
// lines ("ALSA lib pcm.c:...") and what PulseAudio's client library logs while the driver starts
// ("Failed to create secure directory ..."). Relies on libasound, if present, and POSIX dup2().
#pragma once

namespace kit::sound {

// Installs a handler that drops alsa-lib's error reports; harmless where there is no ALSA.
// Call before the audio driver is started; later calls do nothing.
void silenceAlsaErrors();

// Points standard error at /dev/null while it lives (one thread's audio start-up, on which no
// other output is due), then back. PulseAudio's client library writes to standard error through
// a log of its own whose errors no level setting silences. Does nothing if /dev/null won't open.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace kit::sound
