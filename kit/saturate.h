// Integers from the numbers that scripts and parameter files give: counts, indices and seeds.
// Header only; relies on nothing but the standard library.
//
//   const int levels = kit::saturatingInt(params.get("levels"));  // 4.9 -> 4, 1e20 -> INT32_MAX
//
// Truncates toward zero like a plain cast, but a number beyond the 32-bit range gives the nearer
// end of the range and NaN gives 0, where the cast would be undefined. A script can set any
// number, so every such conversion goes through here; a caller that allocates or loops by the
// result still bounds it to what it can draw.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kit {

inline std::int32_t saturatingInt(double value) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (std::isnan(value)) return 0;
  if (value >= double(Limits::max())) return Limits::max();
  if (value <= double(Limits::min())) return Limits::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace kit
