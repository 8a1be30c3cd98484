// Writing images to PNG files: the frame runner's pictures and the asset generators' textures.
// Relies on stb_image_write (its implementation is in Debian's libstb).
//
// `pixels` holds width x height x channels bytes, top row first, channels 1 to 4 (grey,
// grey+alpha, RGB, RGBA). writePng() returns false when the file could not be written.
// writePngQuick() writes the same picture with zlib's fastest level and one filter for every
// row: a larger file, written several times faster (the frame runner's pictures).
#pragma once

#include <cstdint>
#include <filesystem>

namespace kit {

bool writePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::uint8_t* pixels);
bool writePngQuick(const std::filesystem::path& path, int width, int height, int channels,
                   const std::uint8_t* pixels);

}  // namespace kit
