// The start-up choices: resolution, full screen and antialias, as the start-up dialog or the
// frame runner made them. The application reads them in prepareSettings, setup and resize.
#pragma once

#include <cstdint>

struct StartupResolution {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

extern StartupResolution startupResolution;
extern bool startupFullScreen;
extern bool startupAntialias;
// Set by whoever made the choices (the frame runner before launching): prepareSettings then
// takes them as they are instead of asking.
extern bool startupChoicesMade;
