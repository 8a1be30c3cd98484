// PNG and JPEG output through stb_image_write, and a quick PNG writer of its own on zlib; each
// file is replaced whole. Relies on libstb, zlib's deflate and crc32, and kit/file_replace.
#include "kit/image_write.h"

#include <stb/stb_image_write.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "kit/file_replace.h"

namespace kit {

namespace {

// stb's output callback: collects the encoded file in a buffer.
void appendBytes(void* context, void* data, int size) {
  // stb hands the encoded file over in pieces; each call appends its piece, so `file` holds the
  // whole picture once the encoder returns.
  auto* out = static_cast<Buffer*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// PNG stores its numbers most significant byte first, so 300 (0x0000012C) goes out as 00 00 01 2C.
void putBigEndian(std::vector<unsigned char>& out, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v >> 24),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  out.insert(out.end(), b, b + 4);
}

void putChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
              std::size_t size) {
  putBigEndian(out, static_cast<std::uint32_t>(size));
  // The CRC covers the chunk type and data but not the length, so the sum starts just after the
  // length field.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  // IEND has no data and passes nullptr, which is never read when the size is zero.
  if (size) out.insert(out.end(), data, data + size);
  putBigEndian(out, static_cast<std::uint32_t>(
                        crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

bool writePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::uint8_t* pixels) {
  if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || !pixels) return false;
  Buffer file;
  // The row stride is width x channels bytes. The file is only replaced once encoding has
  // succeeded, so a failed encode leaves the old file untouched.
  return stbi_write_png_to_func(appendBytes, &file, width, height, channels, pixels,
                                width * channels) != 0 &&
         replaceFile(path, file);
}

bool writeJpg(const std::filesystem::path& path, int width, int height, int channels,
              const std::uint8_t* pixels, int quality) {
  // The JPEG writer takes only grey or RGB; callers drop alpha first, as kit/image.cpp does.
  if (width <= 0 || height <= 0 || (channels != 1 && channels != 3) || !pixels) return false;
  Buffer file;
  return stbi_write_jpg_to_func(appendBytes, &file, width, height, channels, pixels, quality) !=
             0 &&
         replaceFile(path, file);
}

}  // namespace kit

namespace kit {

namespace {

bool encodePngQuick(const std::filesystem::path& path, int width, int height, int channels,
                    const std::uint8_t* pixels, std::string* why) {
  // Indexed by channels - 1: 1 gives PNG colour type 0 (grey), 2 gives 4 (grey+alpha), 3 gives 2
  // (RGB) and 4 gives 6 (RGBA).
  static const unsigned char colourTypes[] = {0, 4, 2, 6};
  // Computed in size_t so that large pictures do not overflow int.
  const std::size_t stride = std::size_t(width) * std::size_t(channels);
  // Each row filtered by "Up" (the difference to the row above): smooth pictures pack well.
  std::vector<unsigned char> filtered((stride + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    unsigned char* row = filtered.data() + std::size_t(y) * (stride + 1);
    const std::uint8_t* source = pixels + std::size_t(y) * stride;
    // Each row starts with its filter byte: 0 (None) for the top row, which has no row above, and
    // 2 (Up) for the rest.
    row[0] = y == 0 ? 0 : 2;
    if (y == 0) {
      std::memcpy(row + 1, source, stride);
    } else {
      const std::uint8_t* above = source - stride;
      // The difference wraps modulo 256, as the decoder expects: 10 below 250 is stored as 16.
      for (std::size_t i = 0; i < stride; ++i) row[1 + i] = std::uint8_t(source[i] - above[i]);
    }
  }
  // compressBound is the worst-case size. compress2 then lowers packedSize to the real length,
  // which the IDAT chunk uses.
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<unsigned char> packed(packedSize);
  const int packing = compress2(packed.data(), &packedSize, filtered.data(),
                                static_cast<uLong>(filtered.size()), Z_BEST_SPEED);
  if (packing != Z_OK) {
    if (why) *why = std::string("zlib: ") + zError(packing);
    return false;
  }

  Buffer file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, then the colour type, followed by compression, filter method and interlace, all 0
  // (deflate, adaptive, none).
  header.insert(header.end(), {8, colourTypes[channels - 1], 0, 0, 0});
  putChunk(file, "IHDR", header.data(), header.size());
  putChunk(file, "IDAT", packed.data(), packedSize);
  putChunk(file, "IEND", nullptr, 0);

  return replaceFile(path, file, why);
}

}  // namespace

bool writePngQuick(const std::filesystem::path& path, int width, int height, int channels,
                   const std::uint8_t* pixels, std::string* why) {
  if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || !pixels) {
    if (why) *why = "no picture to encode";
    return false;
  }
  // The vectors above may throw bad_alloc for a large picture; only that exception becomes a false
  // return with a reason, and any other exception still propagates.
  try {
    return encodePngQuick(path, width, height, channels, pixels, why);
  } catch (const std::bad_alloc&) {
    if (why) *why = std::strerror(ENOMEM);
    return false;
  }
}

}  // namespace kit
