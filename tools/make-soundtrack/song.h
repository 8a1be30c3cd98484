// The arrangement: turns the section table into notes and hits on the mix's buses, and the
// kick's sidechain curve that pumps the `ducked` bus. The kind of a section comes from its name.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/make-soundtrack/mix.h"
#include "tools/make-soundtrack/sections.h"

namespace soundtrack {

// Frames of the rendered song: every section plus a second of tail.
std::int64_t songFrames(const std::vector<Section>& sections);

// Renders every voice of the song into `mix`; `duck` (one gain per frame) gets the sidechain.
// Throws std::runtime_error for a section whose name is of no known kind.
void arrangeSong(const std::vector<Section>& sections, Mix& mix, std::vector<float>& duck);

}  // namespace soundtrack
