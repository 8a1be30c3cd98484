// Keeps alsa-lib's own error lines ("ALSA lib pcm.c:...") off the console, so that a machine
// without a sound card shows only the sound layer's one line. Relies on libasound, if present.
#pragma once

namespace kit::sound {

// Installs a handler that drops alsa-lib's error reports; harmless where there is no ALSA.
// Call before the audio driver is started; later calls do nothing.
void silenceAlsaErrors();

}  // namespace kit::sound
