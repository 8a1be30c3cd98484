// Frame PNGs decoded to 8-bit RGB and averaged.
// Relies on stb_image.
#include "tests/support/frame_image.h"

#include <stb/stb_image.h>

namespace testsupport {

double meanBrightness(const std::filesystem::path& path, int* width, int* height) {
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 3);
  if (!pixels) return -1;
  double sum = 0;
  for (int i = 0; i < w * h * 3; ++i) sum += pixels[i];
  stbi_image_free(pixels);
  if (width) *width = w;
  if (height) *height = h;
  return w * h > 0 ? sum / (w * h * 3.0) : -1;
}

}  // namespace testsupport
