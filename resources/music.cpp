// The music clock and its analyses over kit::sound. Everything runs on the main thread; the
// sound layer plays on its own.
// Relies on loadFromPackage for the asset and kit::console for the "BASS error " lines.
#include "resources/music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kit/console.h"
#include "resources/package.h"

namespace sound = kit::sound;

kit::sound::Stream musicStream = 0;
kit::DataSourceRef musicData;
bool musicPaused = false;
float fallbackClock = 0.0f;
float fftBins[kFftBinCount] = {};
float fftBands[kFftBandCount] = {};
bool fftValid = false;
float waveformSamples[kWaveformSampleCount] = {};
bool waveformValid = false;
MusicDataFetch musicDataFetch = sound::getData;

namespace {

constexpr int kFrequency = 44100;
constexpr int kFallbackDevice = 1;
constexpr int kWaveformBytes = 4096;

// The application timer at the previous update, once there was one.
double lastTimerSeconds = 0.0;
bool timerSeen = false;
// Updates since the stream was made: at the second the first frame is out, and a decode held
// back on a single processor may go on.
int updatesSinceLoad = 0;

// The stream's length in seconds once it has played out (or been sought to its end), else -1.
double playedOutEnd() {
  if (!sound::reachedEnd(musicStream)) return -1.0;
  return sound::bytesToSeconds(musicStream, sound::getLength(musicStream, sound::kPosByte));
}

void logSoundError(int code = sound::errorCode()) {
  kit::console() << "BASS error " << code << std::endl;
}

// A decode that fails after its first block (out of memory) leaves the show on the fallback
// clock, which has followed every seek meanwhile.
void dropFailedStream(int code) {
  logSoundError(code);
  sound::freeStream(musicStream);
  musicStream = 0;
}

// Bands 0-6 double in width at each step; 7 and 8 split the top 64 bins that band 6 leaves.
struct Band {
  int first;
  int count;
};
constexpr Band kBands[kFftBandCount] = {{0, 1},    {2, 2},    {8, 4},    {24, 8},  {64, 16},
                                        {160, 32}, {384, 64}, {448, 32}, {480, 32}};

void sumBands() {
  for (int b = 0; b < kFftBandCount; ++b) {
    float sum = 0.0f;
    for (int i = 0; i < kBands[b].count; ++i) sum += fftBins[kBands[b].first + i];
    fftBands[b] = sum;
  }
}

}  // namespace

void loadMusic(const std::string& assetName) {
  if (!sound::init(sound::kDefaultDevice, kFrequency) &&
      !sound::init(kFallbackDevice, kFrequency)) {
    logSoundError();
    return;
  }
  musicData = loadFromPackage(assetName);
  const kit::Buffer& bytes = musicData->buffer();
  // The rest of the stream decodes beside the set-up and the first frames: until it is done the
  // music is silent and its time stays where it was set.
  musicStream = sound::createStream(bytes.data(), 0, bytes.size(),
                                    sound::kStreamPrescan | sound::kStreamBackground);
  if (!musicStream) {
    logSoundError();
    return;
  }
  // The channel plays while the output is paused, so the time stays at 0 until setup ends.
  sound::start();
  sound::play(musicStream, false);
  sound::pause();
  fallbackClock = 0.0f;
  musicPaused = true;
  updatesSinceLoad = 0;
}

void waitForMusic() {
  if (musicStream && !sound::waitDecoded(musicStream)) dropFailedStream(sound::errorCode());
}

const float* getFFT() {
  if (fftValid) return fftBins;
  // Without a stream the call fails and the bins keep what they held.
  musicDataFetch(musicStream, fftBins, sound::kDataFft1024);
  fftValid = true;
  sumBands();
  return fftBins;
}

const float* getWaveform() {
  if (waveformValid) return waveformSamples;
  float buffer[kWaveformBytes / sizeof(float)] = {};
  musicDataFetch(musicStream, buffer, sound::kDataFloat | kWaveformBytes);
  for (int k = 0; k < kWaveformSampleCount; ++k) waveformSamples[k] = buffer[2 * k];
  waveformValid = true;
  return waveformSamples;
}

double getMusicTime() {
  if (!musicStream) return fallbackClock;
  // A stream that has played out before the show's end hands the time on to the fallback clock.
  const double end = playedOutEnd();
  if (end >= 0.0) return std::max(end, static_cast<double>(fallbackClock));
  return sound::bytesToSeconds(musicStream, sound::getPosition(musicStream, sound::kPosByte));
}

void setMusicTime(float seconds) {
  fallbackClock = seconds > 0.0f ? seconds : 0.0f;
  // A NaN seeks to the start; a time too far to convert (+inf, say) to the end, like every seek
  // past it. Without a stream the sound layer refuses the handle and only the fallback clock
  // moves.
  std::int64_t bytes = 0;
  if (!std::isnan(seconds)) {
    bytes = sound::secondsToBytes(musicStream, seconds);
    if (bytes < 0 && seconds > 0.0f) bytes = std::numeric_limits<std::int64_t>::max();
  }
  sound::setPosition(musicStream, bytes, sound::kPosByte);
  if (musicPaused) sound::pause();
}

void startMusic() {
  musicPaused = false;
  sound::start();
}

void advanceFallbackClock(double timerSeconds) {
  const double elapsed = timerSeen ? timerSeconds - lastTimerSeconds : 0.0;
  lastTimerSeconds = timerSeconds;
  timerSeen = true;
  if (musicStream && ++updatesSinceLoad == 2) sound::releaseBackgroundDecodes();
  if (musicStream) {
    const int status = sound::streamStatus(musicStream);
    if (status != sound::kOk && status != sound::kErrorBusy) dropFailedStream(status);
  }
  if (musicStream) {
    const double end = playedOutEnd();
    if (end < 0.0) return;  // the stream is the clock
    if (fallbackClock < end) {
      // Played out before the show's end (a short or cut-off file): the show goes on silent.
      kit::console() << "Music ended early at " << end << " s; the show goes on silent"
                     << std::endl;
      fallbackClock = static_cast<float>(end);
      return;
    }
  }
  if (!musicPaused) fallbackClock = static_cast<float>(fallbackClock + elapsed);
}

void invalidateMusicFrame() {
  fftValid = false;
  waveformValid = false;
}

void releaseMusic() {
  if (musicStream) {
    sound::freeStream(musicStream);
    musicStream = 0;
  }
  sound::free();
  // A later run of the show starts its fallback clock afresh at its first update.
  timerSeen = false;
}
