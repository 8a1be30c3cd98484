// make-soundtrack: renders the show's music from the section table and writes it as MP3.
// Usage: make-soundtrack SECTIONS.txt OUT.mp3 [--spectrogram OUT.png]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "kit/file_replace.h"
#include "tools/make-soundtrack/master.h"
#include "tools/make-soundtrack/mp3_encode.h"
#include "tools/make-soundtrack/song.h"
#include "tools/make-soundtrack/sonogram.h"
#include "tools/make-soundtrack/space.h"

using namespace soundtrack;

namespace {

constexpr int kBitRate = 224;  // keeps the top spectrum band (to ~19 kHz) in the file

double rmsDb(const Bus& bus) {
  double sum = 0;
  for (std::int64_t i = 0; i < bus.frames(); ++i)
    sum += 0.5 * (bus.left[i] * bus.left[i] + bus.right[i] * bus.right[i]);
  return gainToDb(std::sqrt(sum / std::max<std::int64_t>(1, bus.frames())));
}

// Sums the buses into `mix.drums`: the sidechain pumps the pads, bass, arpeggio and their room.
Bus& mixDown(Mix& mix, const std::vector<float>& duck) {
  ReverbSettings room;
  addReverb(mix.reverbSend, mix.ducked, room);
  // A dotted quarter: the echoes land on the half-beat grid like everything else.
  addPingPong(mix.delaySend, mix.dry, 1.5, 0.35f, 0.5f);
  for (std::int64_t i = 0; i < mix.frames(); ++i) {
    mix.drums.left[i] += mix.ducked.left[i] * duck[i] + mix.dry.left[i];
    mix.drums.right[i] += mix.ducked.right[i] * duck[i] + mix.dry.right[i];
  }
  return mix.drums;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--spectrogram")) {
    std::fprintf(stderr, "usage: %s SECTIONS.txt OUT.mp3 [--spectrogram OUT.png]\n", argv[0]);
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  try {
    const std::vector<Section> sections = readSections(argv[1]);
    const std::int64_t frames = songFrames(sections);
    Mix mix(frames);
    std::vector<float> duck(frames);
    arrangeSong(sections, mix, duck);
    std::printf("buses (dB RMS): drums %.1f  ducked %.1f  dry %.1f\n", rmsDb(mix.drums),
                rmsDb(mix.ducked), rmsDb(mix.dry));
    Bus& song = mixDown(mix, duck);

    MasterSettings settings;
    const Section& last = sections.back();
    // The fade runs over the last three bars, so the music is still there when the show ends.
    settings.fadeStart = barSample(last.startBar + last.bars - 3);
    settings.fadeEnd = barSample(last.startBar + last.bars);
    const MasterReport report = masterMix(song, settings);
    std::printf("master: %.2f LUFS, %.2f dBTP, gain %+.1f dB, limiter up to %.1f dB\n", report.lufs,
                report.truePeakDbtp, report.gainDb, report.maxReductionDb);

    const std::vector<unsigned char> mp3 = encodeMp3(song, kBitRate);
    // Replaced whole: a build killed while writing must not leave a short file that looks new.
    if (!kit::replaceFile(argv[2], kit::Buffer(mp3.begin(), mp3.end())))
      throw std::runtime_error(std::string("cannot write ") + argv[2]);
    if (argc == 5 && !writeSpectrogram(song, sections, argv[4]))
      throw std::runtime_error(std::string("cannot write ") + argv[4]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %.1f s of music, %zu bytes, made in %.1f s\n", argv[2],
                static_cast<double>(frames) / kSampleRate, mp3.size(), seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-soundtrack: %s\n", e.what());
    return 1;
  }
  return 0;
}
