// The soundtrack's musical material in A minor: chords with their bass roots, the progressions
// of each kind of section, the lead melodies and the bass groove, all on the sixteenth grid.
#pragma once

#include <vector>

namespace soundtrack {

struct Chord {
  int bass;              // MIDI root for the bass
  std::vector<int> pad;  // pad voicing, close around middle C
};

// Am F C G for most of the song; the break leans on iv and a major V, the bridge climbs.
const std::vector<Chord>& mainProgression();
const std::vector<Chord>& breakProgression();
const std::vector<Chord>& bridgeProgression();

struct ScoreNote {
  int bar;    // bar within the phrase
  int step;   // sixteenth within the bar
  int steps;  // length in sixteenths
  int pitch;  // MIDI note
};

// Eight bars over the main progression, the hook of the drops.
const std::vector<ScoreNote>& dropMelody();
// Eight slower bars over the break progression.
const std::vector<ScoreNote>& breakMelody();
// One bar of the drop bass: pitch is an offset from the chord's root.
const std::vector<ScoreNote>& dropBassGroove();

// The scale note two degrees below `pitch` in A minor (a diatonic third under it).
int thirdBelow(int pitch);

}  // namespace soundtrack
