// PNG/JPEG decoding over stb_image, and writing surfaces through kit/image_write.
// Relies on libstb.so for the implementations.
#include "kit/image.h"

#include <stb/stb_image.h>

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
  if (bytes.empty()) throw ImageIoExc("Cannot decode " + label + ": no image data");
  // The decoder counts its input in an int; stb says "too large" for images it cannot hold.
  if (bytes.size() > kMaxEncodedImageBytes)
    throw ImageIoExc("Cannot decode " + label + ": too large");
  const int length = static_cast<int>(bytes.size());
  // Decoded in the file's own channels: stbi_info's probe of every format would put its own
  // "unknown image type" in place of the decoder's reason (a PNG too large to decode, say).
  int w = 0, h = 0, fileChannels = 0;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &fileChannels, 0);
  if (!data) throw ImageIoExc("Cannot decode " + label + ": " + reason());
  // Grey and grey-with-alpha files widen to RGB and RGBA: surfaces have three or four channels.
  const bool alpha = fileChannels == 2 || fileChannels == 4;
  Surface8u surface(w, h, alpha);
  const bool grey = fileChannels < 3;
  if (grey) {
    const std::size_t count = std::size_t(w) * h;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* out = &surface.pixels[i * surface.channels()];
      const stbi_uc* in = data + i * fileChannels;
      out[0] = out[1] = out[2] = in[0];
      if (alpha) out[3] = in[1];
    }
  } else {
    std::memcpy(surface.pixels.data(), data, surface.pixels.size());
  }
  stbi_image_free(data);
  return surface;
}

Surface8u loadImage(const DataSourceRef& source) {
  // A file too large to decode is refused before it is read into memory.
  if (source->isFilePath()) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(source->filePath(), ec);
    if (!ec && size > kMaxEncodedImageBytes)
      throw ImageIoExc("Cannot decode " + source->filePathHint() + ": too large");
  }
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
