// PNG/JPEG decoding over stb_image, and writing surfaces through kit/image_write.
// Relies on libstb.so for the implementations.
#include "kit/image.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>
#include <system_error>

#include "kit/image_write.h"

namespace kit {

namespace {

std::string reason() {
  const char* why = stbi_failure_reason();
  return why ? why : "unknown format";
}

}  // namespace

Surface8u decodeImage(const Buffer& bytes, const std::string& name) {
  const std::string label = name.empty() ? std::string("image") : name;
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
    throw ImageIoExc("Cannot decode " + label + ": no image data");
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, fileChannels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &fileChannels))
    throw ImageIoExc("Cannot decode " + label + ": " + reason());
  // Grey and grey-with-alpha files widen to RGB and RGBA: surfaces have three or four channels.
  const bool alpha = fileChannels == 2 || fileChannels == 4;
  const int channels = alpha ? 4 : 3;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &fileChannels, channels);
  if (!data) throw ImageIoExc("Cannot decode " + label + ": " + reason());
  Surface8u surface(w, h, alpha);
  std::memcpy(surface.pixels.data(), data, surface.pixels.size());
  stbi_image_free(data);
  return surface;
}

Surface8u loadImage(const DataSourceRef& source) {
  return decodeImage(source->buffer(), source->filePathHint());
}

void writePng(const std::filesystem::path& path, const Surface8u& surface) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (!writePng(path, surface.width, surface.height, surface.channels(), surface.pixels.data()))
    throw ImageIoExc("Cannot write " + path.string());
}

void writeJpg(const std::filesystem::path& path, const Surface8u& surface, int quality) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // JPEG has no alpha: keep the colour channels only.
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* pixels = surface.pixels.data();
  if (surface.hasAlpha) {
    rgb.resize(std::size_t(surface.width) * surface.height * 3);
    for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i)
      for (int k = 0; k < 3; ++k) rgb[3 * i + k] = surface.pixels[4 * i + k];
    pixels = rgb.data();
  }
  if (!writeJpg(path, surface.width, surface.height, 3, pixels, quality))
    throw ImageIoExc("Cannot write " + path.string());
}

}  // namespace kit
