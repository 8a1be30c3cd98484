// The music: the soundtrack's stream is the show's clock, with a fallback clock when no stream
// exists or once it has played out, and per-frame analyses (spectrum with band sums, waveform).
//
// The application calls loadMusic() in setup and startMusic() at its end, advanceFallbackClock()
// and invalidateMusicFrame() at the start of every update, and releaseMusic() in shutdown. Code
// that needs the time calls getMusicTime() at each use; the analyses are fetched at the first
// request of a frame and shared by every later one.
#pragma once

#include <cstdint>
#include <string>

#include "kit/data_source.h"
#include "kit/sound.h"

constexpr int kFftBinCount = 512;
constexpr int kFftBandCount = 9;
constexpr int kWaveformSampleCount = 512;

extern kit::sound::Stream musicStream;  // 0 until a stream exists
extern kit::DataSourceRef musicData;    // the bytes the stream plays from, held to the end
extern bool musicPaused;                // the stream exists and setup has not yet started it
extern float fallbackClock;             // seconds; the music time without a stream or past its end
extern float fftBins[kFftBinCount];
extern float fftBands[kFftBandCount];
extern bool fftValid;
extern float waveformSamples[kWaveformSampleCount];
extern bool waveformValid;

// Where the analyses come from; tests put a counting stand-in here.
using MusicDataFetch = int (*)(kit::sound::Stream, void*, std::uint32_t);
extern MusicDataFetch musicDataFetch;

// Opens the audio device and creates the stream of the asset, with the output paused at time 0.
// Without a device or for undecodable data it logs "BASS error " and the code and returns; a
// missing asset throws kit::AssetLoadExc. Past its first block the stream decodes in the
// background: until then it is silent and its time stays where it was set.
void loadMusic(const std::string& assetName);
// Waits until the whole stream is decoded, for a caller that needs the music's sound at once.
void waitForMusic();
// The 512 bins of this frame's spectrum; fftBands holds their nine band sums.
const float* getFFT();
// The 512 left-channel samples of this frame.
const float* getWaveform();
// The stream's position; past its end (a file shorter than the show) the fallback clock's time.
double getMusicTime();
// Seeks the stream and the fallback clock (which stops at 0): a NaN to the start, +inf or a time
// too large for the stream to the end.
void setMusicTime(float seconds);

// The end of setup: the music starts to play.
void startMusic();
// The start of each update: without a stream, or once the stream has played out (the clock then
// goes on from its end), the fallback clock follows the application timer (the first call only
// records the reading); the analyses are fetched again on request.
void advanceFallbackClock(double timerSeconds);
void invalidateMusicFrame();
// Shutdown: frees the stream, then the device.
void releaseMusic();
