// Puts a script's file name into its bytecode's header before it is loaded. Relies on the
// header of LuaJIT 2.1's bytecode: ESC "LJ", a version byte, ULEB128 flags, then (unless
// stripped) the chunk name as a ULEB128 length and its bytes.
#include "script/chunk_name.h"

namespace {

constexpr unsigned kStrippedFlag = 0x02;

void appendUleb128(std::string* out, std::size_t value) {
  do {
    unsigned char byte = value & 0x7f;
    value >>= 7;
    if (value) byte |= 0x80;
    out->push_back(static_cast<char>(byte));
  } while (value);
}

}  // namespace

std::string namedChunk(const kit::Buffer& bytes, const std::string& name) {
  std::string chunk(bytes.begin(), bytes.end());
  // Flags and the name's length of the package's scripts are single ULEB128 bytes; any other
  // header (stripped, already named, not bytecode at all) loads as it is.
  const bool bytecode = chunk.size() > 5 && chunk.compare(0, 3, "\x1bLJ") == 0;
  if (!bytecode) return chunk;
  const unsigned char flags = static_cast<unsigned char>(chunk[4]);
  if (flags >= 0x80 || (flags & kStrippedFlag) || chunk[5] != 0) return chunk;
  std::string length;
  appendUleb128(&length, name.size() + 1);
  chunk.replace(5, 1, length + "=" + name);
  return chunk;
}
