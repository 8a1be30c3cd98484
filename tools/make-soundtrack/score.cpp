// Notes of the soundtrack. Every melody note starts on an even sixteenth, so the lead's
// attacks fall on the beat or the half beat like the drums do.
#include "tools/make-soundtrack/score.h"

namespace soundtrack {

namespace {

const Chord kAm{33, {57, 60, 64, 69}};
const Chord kF{29, {57, 60, 65, 69}};
const Chord kC{36, {55, 60, 64, 67}};
const Chord kG{31, {55, 59, 62, 67}};
const Chord kDm{38, {57, 62, 65, 69}};
const Chord kE{28, {56, 59, 64, 68}};

}  // namespace

const std::vector<Chord>& mainProgression() {
  static const std::vector<Chord> p{kAm, kF, kC, kG};
  return p;
}

const std::vector<Chord>& breakProgression() {
  static const std::vector<Chord> p{kDm, kAm, kF, kE};
  return p;
}

const std::vector<Chord>& bridgeProgression() {
  static const std::vector<Chord> p{kF, kG, kAm, kAm, kF, kG, kE, kE};
  return p;
}

const std::vector<ScoreNote>& dropMelody() {
  static const std::vector<ScoreNote> m{
      {0, 0, 2, 69},  {0, 2, 2, 72},  {0, 4, 4, 76},  {0, 8, 2, 74}, {0, 10, 2, 72},
      {0, 12, 4, 74}, {1, 0, 6, 72},  {1, 6, 2, 69},  {1, 8, 2, 72}, {1, 10, 2, 74},
      {1, 12, 4, 76}, {2, 0, 6, 79},  {2, 6, 2, 76},  {2, 8, 4, 74}, {2, 12, 4, 72},
      {3, 0, 6, 74},  {3, 6, 2, 71},  {3, 8, 8, 67},  {4, 0, 2, 69}, {4, 2, 2, 72},
      {4, 4, 4, 76},  {4, 8, 4, 81},  {4, 12, 4, 79}, {5, 0, 6, 77}, {5, 6, 2, 76},
      {5, 8, 4, 72},  {5, 12, 4, 69}, {6, 0, 4, 76},  {6, 4, 4, 79}, {6, 8, 2, 76},
      {6, 10, 2, 74}, {6, 12, 4, 72}, {7, 0, 4, 71},  {7, 4, 4, 74}, {7, 8, 8, 76},
  };
  return m;
}

const std::vector<ScoreNote>& breakMelody() {
  static const std::vector<ScoreNote> m{
      {0, 0, 8, 74}, {0, 8, 4, 72}, {0, 12, 4, 69}, {1, 0, 8, 72},  {1, 8, 4, 71}, {1, 12, 4, 69},
      {2, 0, 8, 69}, {2, 8, 8, 72}, {3, 0, 8, 71},  {3, 8, 8, 68},  {4, 0, 8, 76}, {4, 8, 8, 74},
      {5, 0, 8, 72}, {5, 8, 8, 76}, {6, 0, 12, 77}, {6, 12, 4, 76}, {7, 0, 8, 71}, {7, 8, 8, 76},
  };
  return m;
}

const std::vector<ScoreNote>& dropBassGroove() {
  static const std::vector<ScoreNote> g{
      {0, 0, 4, 0}, {0, 6, 2, 0}, {0, 8, 2, 12}, {0, 10, 4, 0}, {0, 14, 2, 12},
  };
  return g;
}

int thirdBelow(int pitch) {
  static const int kScale[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const int pc = pitch % 12;
  for (int i = 0; i < 7; ++i) {
    if (kScale[i] != pc) continue;
    const int below = kScale[(i + 5) % 7];
    int interval = pc - below;
    if (interval <= 0) interval += 12;
    return pitch - interval;
  }
  return pitch - 3;  // a note outside the scale gets a minor third
}

}  // namespace soundtrack
