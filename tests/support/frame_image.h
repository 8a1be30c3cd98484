// Reading the frame runner's PNG frames back for tests that judge a whole picture.
// Relies on stb_image (through the kit's stb library).
#pragma once

#include <filesystem>

namespace testsupport {

// Mean of the image's RGB over every pixel, 0 to 255; -1 when it cannot be read. Gives the size
// through `width` and `height` when they are not null.
double meanBrightness(const std::filesystem::path& path, int* width = nullptr,
                      int* height = nullptr);

}  // namespace testsupport
