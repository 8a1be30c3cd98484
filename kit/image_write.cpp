// PNG output through stb_image_write.
// Relies on libstb for the implementation.
#include "kit/image_write.h"

#include <stb/stb_image_write.h>

namespace kit {

bool writePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::uint8_t* pixels) {
  if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || !pixels) return false;
  return stbi_write_png(path.string().c_str(), width, height, channels, pixels, width * channels) !=
         0;
}

}  // namespace kit
