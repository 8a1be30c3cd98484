// A byte buffer: the bytes of an asset, a compressed stream or compiled bytecode.
// A plain value; copy or move it like any vector.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

using Buffer = std::vector<std::uint8_t>;

}  // namespace kit
