// The pitched instruments: supersaw pad chords, the bass, the lead and the arpeggio pluck,
// plus the noise risers around section changes. Each renders one note straight into a Target.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/make-soundtrack/mix.h"

namespace soundtrack {

struct Note {
  std::int64_t start;   // first frame
  std::int64_t length;  // frames until release
  double pitch;         // MIDI note number
  float gain;
};

// Seven detuned saws per chord note spread across the stereo field, through a swept low-pass.
void renderPadChord(const Target& out, std::int64_t start, std::int64_t length,
                    const std::vector<int>& notes, float gain, const Curve& cutoffHz,
                    std::uint32_t seed);
// Two saws and a sine sub through a 24 dB low-pass with an envelope, softly driven.
void renderBass(const Target& out, const Note& note, double cutoffHz, double envelopeHz);
// Detuned saws over a square an octave down, with delayed vibrato and a filter envelope.
void renderLead(const Target& out, const Note& note, double brightness);
// A short saw-square pluck for arpeggios; brightness scales its filter envelope.
void renderPluck(const Target& out, const Note& note, double brightness, float pan);
// Noise through a band-pass sweeping up (riser) or down (downlifter) over the note.
void renderSweep(const Target& out, std::int64_t start, std::int64_t length, bool up, float gain,
                 std::uint32_t seed);

}  // namespace soundtrack
