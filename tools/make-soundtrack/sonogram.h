// A picture of the finished song for checking the arrangement by eye: log-frequency spectrogram
// (30 Hz to 20 kHz bottom to top) with a tick at every section start. Written as PNG.
#pragma once

#include <string>
#include <vector>

#include "tools/make-soundtrack/bus.h"
#include "tools/make-soundtrack/sections.h"

namespace soundtrack {

// Returns false when the image cannot be written.
bool writeSpectrogram(const Bus& audio, const std::vector<Section>& sections,
                      const std::string& path);

}  // namespace soundtrack
