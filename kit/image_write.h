// Writing images to PNG and JPEG files: the frame runner's pictures and the asset generators'
// textures. Relies on stb_image_write (its implementation is in Debian's libstb).
//
// `pixels` holds width x height x channels bytes, top row first, channels 1 to 4 (grey,
// grey+alpha, RGB, RGBA). Each writer returns false when the file could not be written. The
// picture is encoded whole and then takes the file's name, so a run killed meanwhile leaves the
// old file (or none), never a part of the new one that a build would take as up to date.
// writePngQuick() writes the same picture with zlib's fastest level and one filter for every
// row: a larger file, written several times faster (the frame runner's pictures); when it fails,
// `why` (if given) has the system's or the encoder's reason, and memory to encode the picture
// that cannot be had is such a failure too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kit {

bool writePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::uint8_t* pixels);
bool writePngQuick(const std::filesystem::path& path, int width, int height, int channels,
                   const std::uint8_t* pixels, std::string* why = nullptr);
// A baseline JPEG of the given quality (1 to 100); channels 1 (grey) or 3 (RGB).
bool writeJpg(const std::filesystem::path& path, int width, int height, int channels,
              const std::uint8_t* pixels, int quality);

}  // namespace kit
