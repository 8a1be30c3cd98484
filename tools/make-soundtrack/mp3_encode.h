// MP3 encoding of the mastered song with libmp3lame: constant bit rate, joint stereo, and an
// Info/LAME tag in the first frame that tells decoders the encoder delay and padding to trim.
#pragma once

#include <vector>

#include "tools/make-soundtrack/bus.h"

namespace soundtrack {

// The whole file; throws std::runtime_error when the encoder refuses its settings.
std::vector<unsigned char> encodeMp3(const Bus& audio, int kbps);

}  // namespace soundtrack
