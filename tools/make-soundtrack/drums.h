// The drum kit: each function synthesises one hit as a mono one-shot at full velocity.
// The sequencer renders each sound once (a few variants for the hats) and places copies on the
// grid.
#pragma once

#include <cstdint>

#include "tools/make-soundtrack/bus.h"

namespace soundtrack {

Sample makeKick();
Sample makeSnare(std::uint32_t seed);
Sample makeClap(std::uint32_t seed);
Sample makeHat(std::uint32_t seed, double decaySeconds);
Sample makeCrash(std::uint32_t seed);
// A boom with a falling noise wash for the first beat of a drop.
Sample makeImpact(std::uint32_t seed);

}  // namespace soundtrack
