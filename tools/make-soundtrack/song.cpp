// The song's arrangement: for every bar of every section, which drums, bass, pads, arpeggio,
// lead and transitions play. Relies on the score (score.h), the drum kit and the voices.
#include "tools/make-soundtrack/song.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "tools/make-soundtrack/drums.h"
#include "tools/make-soundtrack/score.h"
#include "tools/make-soundtrack/voices.h"

namespace soundtrack {

namespace {

// Each section name maps to one of these kinds by its letters alone; the digits after them pick
// the variant.
enum class Kind { Intro, Rise, Drop, Break, Build, Bridge, Outro };

// Trailing digits are stripped before an exact, case-sensitive match, so "drop2" is a Drop; an
// unmatched name throws.
Kind kindOf(const std::string& name) {
  std::string base = name;
  while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
  static const std::pair<const char*, Kind> kKinds[] = {
      {"intro", Kind::Intro}, {"rise", Kind::Rise},   {"drop", Kind::Drop},
      {"break", Kind::Break}, {"build", Kind::Build}, {"bridge", Kind::Bridge},
      {"outro", Kind::Outro},
  };
  for (const auto& k : kKinds)
    if (base == k.first) return k.second;
  throw std::runtime_error("section '" + name + "' is of no known kind");
}

// Reads the number from the first digit on, so "drop3" gives 3 and "drop" gives 1; the drop's
// bass, pad, hats and lead change with it.
int variantOf(const std::string& name) {
  const auto digits = name.find_first_of("0123456789");
  return digits == std::string::npos ? 1 : std::stoi(name.substr(digits));
}

// The drum samples, built once per arrangement and shared by every bar; the four hat variants are
// rotated so repeated hats differ.
struct Kit {
  Sample kick, snare, clap, openHat, crash, reverseCrash, impact;
  std::vector<Sample> hats;
};

Kit makeKit() {
  Kit k;
  k.kick = makeKick();
  k.snare = makeSnare(11);
  k.clap = makeClap(12);
  for (std::uint32_t seed = 20; seed < 24; ++seed) k.hats.push_back(makeHat(seed, 0.028));
  k.openHat = makeHat(30, 0.2);
  k.crash = makeCrash(40);
  // The crash reversed swells up to its loudest point at its very end, which transitionsFor lines
  // up with the start of a drop.
  k.reverseCrash.assign(k.crash.rbegin(), k.crash.rend());
  k.impact = makeImpact(50);
  return k;
}

// One bar of one section, with what the arrangement needs to know about its surroundings.
struct Bar {
  Kind kind;
  int variant;
  int index;    // bar within the section
  int bars;     // bars in the section
  int songBar;  // bar from the start of the song
  bool hasNext;
  Kind next;
  std::int64_t sectionStart, sectionEnd;  // frames

  bool last() const { return index == bars - 1; }
  // Runs from 0 at the first bar to (bars-1)/bars at the last, never 1; an 8-bar section ends at
  // 0.875.
  double progress() const { return static_cast<double>(index) / bars; }
  // The last half beat before a drop is left silent so the drop lands harder.
  bool gapBeforeDrop(int step) const {
    // With a following drop, the last bar's final two sixteenths are skipped by every voice that
    // checks this.
    return last() && hasNext && next == Kind::Drop && step >= kStepsPerBar - 2;
  }
  const Chord& chord() const {
    const std::vector<Chord>& p = kind == Kind::Break    ? breakProgression()
                                  : kind == Kind::Bridge ? bridgeProgression()
                                                         : mainProgression();
    // The song comes home to A minor for its last two bars.
    if (kind == Kind::Outro && index >= bars - 2) return p.front();
    // The progression cycles through the section, so with the four-chord main progression bar 5
    // gets index 1, the F.
    return p[index % p.size()];
  }
};

// Collects the targets each voice renders into and the kicks played, which buildDuck turns into
// the sidechain once every bar is done.
struct Studio {
  Mix& mix;
  Kit kit;
  Target drums, snares, bass, pad, arp, lead, fx;
  std::vector<std::pair<std::int64_t, float>> kicks;  // frame, sidechain depth
};

// Every target shares the mix's two sends; only the bus and the amounts differ.
Target target(Mix& mix, Bus& bus, float reverb, float delay) {
  return Target{&bus, &mix.reverbSend, &mix.delaySend, reverb, delay};
}

// A hit feeds its bus and the reverb send only, mono, scaled by the gain times the target's reverb
// amount.
void hit(const Target& t, const Sample& s, std::int64_t at, float gain, float pan = 0) {
  addSample(*t.bus, at, s, gain, pan);
  addMono(*t.reverb, at, s, gain * t.reverbAmount);
}

// Exponential glide from a to b as x goes from 0 to 1 (for cutoffs).
double glide(double a, double b, double x) {
  // The ratio b/a is raised to x, so a must not be zero; glide(220, 600, 0.5) is 220 times the
  // square root of 600/220, about 363 Hz.
  return a * std::pow(b / a, clamp01(x));
}

// How far a full-strength kick pulls the ducked bus down: 0.72 leaves 0.28 of its level at the
// bottom of the dip.
float duckDepth(Kind kind) {
  switch (kind) {
    case Kind::Drop:
      return 0.72f;
    case Kind::Build:
      return 0.5f;
    case Kind::Bridge:
      return 0.6f;
    default:
      return 0.45f;
  }
}

void kick(Studio& st, const Bar& b, int step, float gain) {
  if (b.gapBeforeDrop(step)) return;
  const std::int64_t at = stepSample(b.songBar, step);
  hit(st.drums, st.kit.kick, at, gain);
  // The dip scales with the kick's gain, capped at 1: a 0.95 drop kick ducks by 0.72 × 0.95 ≈
  // 0.68; a kick skipped in the gap leaves no dip.
  st.kicks.emplace_back(at, duckDepth(b.kind) * std::min(1.0f, gain));
}

void backbeat(Studio& st, const Bar& b, int step, float gain) {
  if (b.gapBeforeDrop(step)) return;
  const std::int64_t at = stepSample(b.songBar, step);
  hit(st.snares, st.kit.snare, at, 0.5f * gain);
  // Snare and clap are layered on the same frame, the clap slightly off centre and a little
  // quieter.
  hit(st.snares, st.kit.clap, at, 0.42f * gain, 0.08f);
}

// Closed hats on the eighths, the off-beat ones accented.
void hats(Studio& st, const Bar& b, float gain, bool offbeatsOnly) {
  for (int step = 0; step < kStepsPerBar; step += 2) {
    if (b.gapBeforeDrop(step) || (offbeatsOnly && step % 4 != 2)) continue;
    const float accent = step % 4 == 2 ? 1.0f : 0.7f;
    // Rotates the four hat samples by bar and step: bar 3, step 2 gives (21 + 2) % 4 = 3.
    const Sample& s = st.kit.hats[(b.songBar * 7 + step) % st.kit.hats.size()];
    hit(st.drums, s, stepSample(b.songBar, step), 0.17f * gain * accent, 0.25f);
  }
}

void drumsFor(Studio& st, const Bar& b) {
  const int i = b.index;
  switch (b.kind) {
    case Kind::Intro:
      if (i >= 4) hats(st, b, 0.6f, true);
      break;
    case Kind::Rise:
      kick(st, b, 0, 0.9f);
      kick(st, b, 8, 0.85f);
      // Every fourth bar adds a pickup kick on step 10.
      if (i % 4 == 3) kick(st, b, 10, 0.7f);
      if (i >= 4) backbeat(st, b, 4, 0.8f);
      backbeat(st, b, 12, 0.8f);
      hats(st, b, 0.85f, false);
      // The rise's last bar rolls the snare on every eighth, its gain climbing from 0.3 to 0.86 at
      // step 14.
      if (b.last())
        for (int step = 0; step < kStepsPerBar; step += 2)
          backbeat(st, b, step, 0.3f + 0.04f * step);
      break;
    case Kind::Drop: {
      kick(st, b, 0, 1.0f);
      kick(st, b, 10, 0.95f);
      if (i % 4 == 1) kick(st, b, 6, 0.8f);
      if (i % 4 == 3) kick(st, b, 14, 0.8f);
      backbeat(st, b, 4, 1.0f);
      backbeat(st, b, 12, 1.0f);
      hats(st, b, 1.0f, false);
      if (b.variant > 1) {
        hit(st.drums, st.kit.openHat, stepSample(b.songBar, 6), 0.1f, -0.2f);
        // The loop stops two steps early, so the ghost hats, which do not check gapBeforeDrop
        // themselves, never fill a gap.
        for (int step = 1; step < kStepsPerBar - 2; step += 2)  // soft ghost sixteenths
          hit(st.drums, st.kit.hats[step % st.kit.hats.size()], stepSample(b.songBar, step), 0.035f,
              -0.3f);
      }
      // Open hats on every other bar, but not on the last one, so nothing rings over into the next
      // section.
      if (i % 2 == 1 && !b.last())
        hit(st.drums, st.kit.openHat, stepSample(b.songBar, 14), 0.13f, -0.2f);
      // Crash and impact mark the top of each eight-bar phrase, the impact louder on the drop's
      // first bar.
      if (i % 8 == 0) {
        hit(st.drums, st.kit.crash, stepSample(b.songBar, 0), 0.24f, -0.3f);
        hit(st.fx, st.kit.impact, stepSample(b.songBar, 0), i == 0 ? 0.6f : 0.3f);
      }
      if (b.last()) {
        backbeat(st, b, 10, 0.45f);
        backbeat(st, b, 14, 0.6f);
      }
      break;
    }
    case Kind::Break:
      if (i == 0) hit(st.fx, st.kit.impact, stepSample(b.songBar, 0), 0.45f);
      if (i >= 4) hats(st, b, 0.45f, true);
      if (i >= 6) kick(st, b, 0, 0.6f);
      break;
    case Kind::Build: {
      // Gain swells through the build, from 0.35 on its first bar to about 0.92 on the last of
      // eight.
      const float swell = 0.35f + 0.65f * static_cast<float>(b.progress());
      kick(st, b, 0, 0.9f);
      kick(st, b, 8, 0.85f);
      if (i >= 4) {
        kick(st, b, 4, 0.65f);
        kick(st, b, 12, 0.65f);
      }
      // Roll density doubles as the build goes on: bars 0–1 hit steps 4 and 12, bars 2–3 every
      // quarter, 4–6 every eighth, from bar 7 on every sixteenth.
      const int every = i < 2 ? 8 : i < 4 ? 4 : i < 7 ? 2 : 1;
      for (int step = i < 2 ? 4 : 0; step < kStepsPerBar; step += every)
        backbeat(st, b, step, 0.8f * swell * (0.6f + 0.4f * step / kStepsPerBar));
      hats(st, b, 0.8f, false);
      break;
    }
    case Kind::Bridge:
      kick(st, b, 0, 1.0f);
      if (i % 2 == 1) kick(st, b, 10, 0.85f);
      backbeat(st, b, 8, 0.9f);
      hats(st, b, 0.8f, false);
      hit(st.drums, st.kit.openHat, stepSample(b.songBar, 14), 0.12f, -0.2f);
      if (i == 0) hit(st.drums, st.kit.crash, stepSample(b.songBar, 0), 0.2f, 0.3f);
      break;
    case Kind::Outro:
      if (i == 0) {
        hit(st.drums, st.kit.crash, stepSample(b.songBar, 0), 0.22f, -0.3f);
        hit(st.fx, st.kit.impact, stepSample(b.songBar, 0), 0.4f);
      }
      // The outro keeps the groove for four bars, thins to off-beat hats for two and then leaves
      // the drums silent.
      if (i < 4) {
        kick(st, b, 0, 0.9f);
        kick(st, b, 8, 0.8f);
        backbeat(st, b, 12, 0.6f);
        hats(st, b, 0.7f, false);
      } else if (i < 6) {
        hats(st, b, 0.5f, true);
      }
      break;
  }
}

void bassFor(Studio& st, const Bar& b) {
  const int root = b.chord().bass;
  auto note = [&](int step, int steps, int offset, float gain, double cutoff, double env) {
    if (b.gapBeforeDrop(step)) return;
    const std::int64_t at = stepSample(b.songBar, step);
    // Each note stops 12 ms before its written end so the next one retriggers instead of merging
    // with it.
    const std::int64_t end = stepSample(b.songBar, step + steps) - secondsToSamples(0.012);
    renderBass(st.bass, Note{at, end - at, static_cast<double>(root + offset), gain}, cutoff, env);
  };
  const double x = b.progress();
  switch (b.kind) {
    case Kind::Intro:
      break;
    case Kind::Rise:
      note(0, 8, 0, 0.36f, glide(220, 600, x), 300);
      // On the rise's last bar the second note lasts six steps, ending before the final half beat.
      note(8, b.last() ? 6 : 8, 0, 0.36f, glide(220, 600, x), 300);
      break;
    case Kind::Drop:
      for (const ScoreNote& n : dropBassGroove())
        note(n.step, n.steps, n.pitch, 0.4f, b.variant == 3 ? 620 : 480, 1700);
      break;
    case Kind::Break:
      // From the break's fifth bar, one sustained note an octave above the root, dark and with no
      // filter envelope.
      if (b.index >= 4) note(0, 16, 12, 0.3f, 140, 0);
      break;
    case Kind::Build:
      // Eighth-note stabs a single sixteenth long, their cutoff opening across the build.
      for (int step = 0; step < kStepsPerBar; step += 2)
        note(step, 1, 0, 0.34f, glide(260, 1600, x), 500);
      break;
    case Kind::Bridge:
      note(0, 12, 0, 0.38f, 380, 700);
      note(12, 4, 12, 0.3f, 380, 700);
      break;
    case Kind::Outro:
      if (b.index < 4) {
        note(0, 8, 0, 0.34f, 400, 300);
        note(8, 8, 0, 0.34f, 400, 300);
      }
      break;
  }
}

void padFor(Studio& st, const Bar& b) {
  double from = 0, to = 0;
  float gain = 0.2f;
  switch (b.kind) {
    case Kind::Intro:
      from = 300, to = 2600;
      break;
    case Kind::Rise:
      from = 2600, to = 4800;
      break;
    case Kind::Drop:
      from = to = b.variant == 1 ? 5200 : 6800;
      break;
    case Kind::Break:
      from = 700, to = 3400, gain = 0.3f;
      break;
    case Kind::Build:
      from = 900, to = 7500;
      break;
    case Kind::Bridge:
      from = to = 2200;
      break;
    case Kind::Outro:
      from = 4200, to = 320;
      break;
  }
  // The cutoff curve runs across the whole section, measured in frames from its start, not bar by
  // bar.
  const std::int64_t s0 = b.sectionStart, s1 = b.sectionEnd;
  const bool wobble = b.kind == Kind::Bridge;
  const int songBar = b.songBar;
  // Captures by value so the curve stays valid once this bar's locals are gone.
  Curve cutoff = [=](std::int64_t frame) {
    const double x = static_cast<double>(frame - s0) / (s1 - s0);
    double hz = glide(from, to, x);
    // The bridge sweeps the cutoff between 0.4 and 1.6 times its base, with a period of
    // barSample(2) frames.
    if (wobble) hz *= 1.0 + 0.6 * std::sin(2.0 * kPi * (frame - s0) / (barSample(2) * 1.0));
    return hz;
  };
  // The closing chord is held over both last bars instead of being struck again.
  const bool closing = b.kind == Kind::Outro && b.index >= b.bars - 2;
  // Of the outro's last two bars only the first renders, with a chord two bars long; the last bar
  // adds nothing.
  if (closing && !(b.index == b.bars - 2)) return;
  const std::int64_t at = barSample(songBar);
  renderPadChord(st.pad, at, barSample(songBar + (closing ? 2 : 1)) - at, b.chord().pad, gain,
                 cutoff, 1000 + songBar);
}

// Eighth notes over the chord, up and down across an octave and a half.
void arpFor(Studio& st, const Bar& b) {
  double bright = 1.0;
  float gain = 0.14f;
  const double x = b.progress();
  switch (b.kind) {
    case Kind::Intro:
      if (b.index < 2) return;
      // The intro's arpeggio starts on bar 2 and fades in: at x = 0.25 the gain is 0.14 × 0.55.
      bright = glide(0.25, 0.7, x), gain *= 0.4f + 0.6f * static_cast<float>(x);
      break;
    case Kind::Rise:
      bright = glide(0.6, 1.0, x);
      break;
    case Kind::Drop:
      gain = 0.11f;
      break;
    case Kind::Break:
      if (b.index < 4) return;
      bright = 0.5;
      break;
    case Kind::Build:
      bright = glide(0.4, 1.3, x);
      break;
    case Kind::Bridge:
      bright = 1.25, gain = 0.17f;
      break;
    case Kind::Outro:
      bright = glide(0.9, 0.3, x);
      break;
  }
  std::vector<int> tones = b.chord().pad;
  std::sort(tones.begin(), tones.end());
  // Six tones: the four pad notes sorted plus the lowest two an octave up; Am gives 57, 60, 64,
  // 69, 69, 72.
  tones.push_back(tones.front() + 12);
  tones.push_back(tones[1] + 12);
  static const int kUpDown[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  static const int kLeaps[8] = {0, 2, 4, 1, 3, 5, 2, 4};
  // Both orders index at most tone 5, so they stay within the six tones; drops and the bridge
  // leap, other kinds run up and down.
  const int* order = b.kind == Kind::Bridge || b.kind == Kind::Drop ? kLeaps : kUpDown;
  for (int step = 0, k = 0; step < kStepsPerBar; step += 2, ++k) {
    if (b.gapBeforeDrop(step)) continue;
    const std::int64_t at = stepSample(b.songBar, step);
    const std::int64_t len = stepSample(b.songBar, step + 2) - at;
    const float accent = step % 4 == 0 ? 1.0f : 0.75f;
    // Played an octave above the tones, accented on the beats and alternating left and right.
    renderPluck(st.arp, Note{at, len, tones[order[k]] + 12.0, gain * accent}, bright,
                (k % 2) ? 0.35f : -0.35f);
  }
}

void melody(Studio& st, const Bar& b, const std::vector<ScoreNote>& phrase, int transpose,
            float gain, double bright, bool harmony) {
  // A 16-bar section plays the eight-bar phrase twice.
  const int phraseBar = b.index % 8;
  for (const ScoreNote& n : phrase) {
    if (n.bar != phraseBar) continue;
    const std::int64_t at = stepSample(b.songBar, n.step);
    const std::int64_t len = stepSample(b.songBar, n.step + n.steps) - at - secondsToSamples(0.02);
    renderLead(st.lead, Note{at, len, static_cast<double>(n.pitch + transpose), gain}, bright);
    if (harmony)
      renderLead(st.lead, Note{at, len, static_cast<double>(thirdBelow(n.pitch)), gain * 0.55f},
                 bright * 0.8);
  }
}

void leadFor(Studio& st, const Bar& b) {
  // Variant 1 plays the hook plain, 2 doubles it quietly an octave up, and 3 or more moves it up
  // an octave with a harmony.
  if (b.kind == Kind::Drop) {
    switch (b.variant) {
      case 1:
        melody(st, b, dropMelody(), 0, 0.24f, 1.0, false);
        break;
      case 2:
        melody(st, b, dropMelody(), 0, 0.24f, 1.15, false);
        melody(st, b, dropMelody(), 12, 0.07f, 0.8, false);
        break;
      default:
        melody(st, b, dropMelody(), 12, 0.16f, 1.0, true);
        break;
    }
  } else if (b.kind == Kind::Break) {
    melody(st, b, breakMelody(), 0, 0.15f, 0.75, false);
  }
}

// Risers into drops and builds, downlifters out of them.
void transitionsFor(Studio& st, const Bar& b) {
  int riserBars = 0;
  switch (b.kind) {
    case Kind::Intro:
      riserBars = 2;
      break;
    case Kind::Rise:
      riserBars = 4;
      break;
    case Kind::Build:
      riserBars = 8;
      break;
    case Kind::Bridge:
      riserBars = 2;
      break;
    default:
      break;
  }
  // A riser starts riserBars before the section's end, so an 8-bar build gets one across the whole
  // section and a 16-bar build from bar 8.
  if (riserBars > 0 && b.index == b.bars - riserBars) {
    const std::int64_t at = barSample(b.songBar);
    // Ends half a beat early before a drop, in step with the silent gap.
    const std::int64_t end = b.sectionEnd - (b.next == Kind::Drop ? beatSample(0.5) : 0);
    renderSweep(st.fx, at, end - at, true, riserBars >= 4 ? 0.15f : 0.11f, 60 + b.songBar);
  }
  if (b.last() && b.hasNext && b.next == Kind::Drop)
    hit(st.fx, st.kit.reverseCrash,
        b.sectionEnd - static_cast<std::int64_t>(st.kit.reverseCrash.size()), 0.2f, 0.2f);
  // Breaks and outros open with a downward sweep over their first two bars.
  if (b.index == 0 && (b.kind == Kind::Break || b.kind == Kind::Outro)) {
    const std::int64_t at = barSample(b.songBar);
    renderSweep(st.fx, at, barSample(b.songBar + 2) - at, false, 0.15f, 80 + b.songBar);
  }
}

// The sidechain: each kick dips the ducked bus at once and lets it swell back over ~0.3 s.
void buildDuck(const Studio& st, std::vector<float>& duck) {
  // Reset to unity first, so the curve holds only this arrangement's kicks.
  std::fill(duck.begin(), duck.end(), 1.0f);
  const std::int64_t attack = secondsToSamples(0.004), recover = secondsToSamples(0.3);
  for (const auto& k : st.kicks) {
    for (std::int64_t i = 0; i < attack + recover; ++i) {
      const std::int64_t f = k.first + i;
      if (f < 0 || f >= static_cast<std::int64_t>(duck.size())) break;
      // A linear dip over 4 ms, then a smoothstep recovery over 0.3 s.
      const double shape = i < attack ? static_cast<double>(i) / attack
                                      : 1.0 - smoothstep(static_cast<double>(i - attack) / recover);
      // Overlapping kicks keep the lower gain, so the deeper dip wins whatever the order of the
      // kicks.
      duck[f] = std::min(duck[f], static_cast<float>(1.0 - k.second * shape));
    }
  }
}

}  // namespace

std::int64_t songFrames(const std::vector<Section>& sections) {
  const Section& last = sections.back();
  // Ends at the start of the bar after the last section, plus one second.
  return barSample(last.startBar + last.bars) + secondsToSamples(1.0);
}

void arrangeSong(const std::vector<Section>& sections, Mix& mix, std::vector<float>& duck) {
  // Every name is checked first, so a bad table throws before anything is rendered into the mix.
  for (const Section& sec : sections) kindOf(sec.name);  // refuse a bad table before rendering
  // The targets follow the order of Studio's members: drums, snares, bass, pad, arp, lead, fx.
  Studio st{mix,
            makeKit(),
            target(mix, mix.drums, 0.0f, 0.0f),
            target(mix, mix.drums, 0.3f, 0.0f),
            target(mix, mix.ducked, 0.0f, 0.0f),
            target(mix, mix.ducked, 0.4f, 0.0f),
            target(mix, mix.ducked, 0.2f, 0.3f),
            target(mix, mix.dry, 0.25f, 0.22f),
            target(mix, mix.dry, 0.35f, 0.0f),
            {}};
  // The drums target is built with no reverb, then given a small amount here.
  st.drums.reverbAmount = 0.04f;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const Section& sec = sections[s];
    const Kind kind = kindOf(sec.name);
    const bool hasNext = s + 1 < sections.size();
    // The last section names itself as next; hasNext keeps that from counting as a following drop.
    const Kind next = hasNext ? kindOf(sections[s + 1].name) : kind;
    for (int i = 0; i < sec.bars; ++i) {
      const Bar b{kind,     variantOf(sec.name),     i,
                  sec.bars, sec.startBar + i,        hasNext,
                  next,     barSample(sec.startBar), barSample(sec.startBar + sec.bars)};
      drumsFor(st, b);
      bassFor(st, b);
      padFor(st, b);
      arpFor(st, b);
      leadFor(st, b);
      transitionsFor(st, b);
    }
  }
  // Must follow the loop, since the curve needs every kick of the song.
  buildDuck(st, duck);
}

}  // namespace soundtrack
