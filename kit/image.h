// 8-bit images: PNG and JPEG decoding into surfaces, and PNG and JPEG writing for the generators.
// Relies on stb_image and stb_image_write.
//
// A surface holds rows top first, channels interleaved: RGB, or RGBA when the image has alpha.
// Grey images decode to RGB (grey with alpha to RGBA). Undecodable bytes throw ImageIoExc, as do
// files past kMaxEncodedImageBytes ("too large"), before they are read.
//
//   kit::Surface8u face = kit::loadImage(loadFromPackage("HDRCubeRight.png"));
//   kit::writePng("assets/out.png", face);
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/data_source.h"

namespace kit {

struct ImageIoExc : std::runtime_error {
  explicit ImageIoExc(const std::string& what) : std::runtime_error(what) {}
};

struct Surface8u {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  std::vector<std::uint8_t> pixels;  // width x height x channels(), rows top first

  Surface8u() = default;
  Surface8u(int w, int h, bool alpha)
      : width(w), height(h), hasAlpha(alpha), pixels(std::size_t(w) * h * (alpha ? 4 : 3)) {}
  int channels() const { return hasAlpha ? 4 : 3; }
  std::uint8_t* pixel(int x, int y) { return &pixels[(std::size_t(y) * width + x) * channels()]; }
  const std::uint8_t* pixel(int x, int y) const {
    return &pixels[(std::size_t(y) * width + x) * channels()];
  }
};

// The most bytes of a PNG or JPEG file that decoding takes; larger ones are "too large".
constexpr std::size_t kMaxEncodedImageBytes = 0x7FFFFFFF;

// Decodes PNG or JPEG bytes (the format is read from the data itself); `name` labels errors.
Surface8u decodeImage(const Buffer& bytes, const std::string& name = {});
Surface8u loadImage(const DataSourceRef& source);

// Writes the surface as a PNG, creating missing parent folders; ImageIoExc on failure.
void writePng(const std::filesystem::path& path, const Surface8u& surface);
// Writes the surface as a baseline JPEG of the given quality (1 to 100); an alpha channel is
// dropped. Creates missing parent folders; ImageIoExc on failure.
void writeJpg(const std::filesystem::path& path, const Surface8u& surface, int quality = 95);

}  // namespace kit
