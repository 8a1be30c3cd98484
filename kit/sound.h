// The sound layer: one output device, MP3 streams decoded whole from memory, their playback
// position and what is being heard (a 512-bin spectrum and interleaved float samples).
//
// Usage: init(kDefaultDevice, 44100) opens the output, which runs at once; when that fails,
// init(1, 44100) tries the first listed device. createStream(bytes, 0, size, kStreamPrescan)
// decodes the whole MP3 (exact length, exact seeks); play(stream, false) sets it going. pause()
// and start() stop and resume the whole output: a stream that plays while the output is paused
// holds its position. Positions count bytes of 16-bit frames of the stream's channels at its
// rate (4 bytes per frame for stereo); bytesToSeconds() and secondsToBytes() convert exactly.
// The position is what the listener hears: the frames handed to the device less those it still
// holds. getData(stream, out, kDataFft1024) writes 512 magnitudes of the Hann-windowed spectrum
// of the 1024 frames at the position (channels mixed; a full-scale sine peaks near 1.0);
// getData(stream, out, kDataFloat | bytes) writes interleaved float samples from the position,
// zeros past the end. Every call sets errorCode(); free() closes the device and its streams.
// Call everything from one thread; playback runs on SDL's audio thread.
//
// With kStreamBackground, createStream() returns once the first block has decoded (so bytes that
// are no MP3 still fail there) and the rest decodes on a thread of its own. Until it is done the
// stream sounds silent: its position stays where it was set (seeks past the most its bytes could
// hold stop there, and clamp to the end once the end is known), reachedEnd() is false and getData()
// gives a silent spectrum and zero samples; getLength() and waitDecoded() wait for the decode.
// streamStatus() tells how it stands. When the process may run on one processor only, the decode
// holds after its first block until releaseBackgroundDecodes() (the caller's first frame is out),
// since running beside the set-up there would only delay it. freeStream() and free() stop and join
// a decode still running.
#pragma once

#include <cstdint>

namespace kit::sound {

// A stream handle; 0 is never a stream.
using Stream = std::uint32_t;

// Error codes of errorCode(), as logged after "BASS error ".
enum ErrorCode : int {
  kOk = 0,
  kErrorDriver = 1,  // no audio driver could be started (no sound system, or a bad SDL_AUDIODRIVER)
  kErrorDevice = 2,  // the device number does not exist or the device would not open
  kErrorAlready = 3,   // init() while a device is open
  kErrorInit = 4,      // the call needs an open device and there is none
  kErrorHandle = 5,    // not a stream of the open device
  kErrorFormat = 6,    // the bytes are no MPEG audio that the decoder can read
  kErrorArgument = 7,  // a null pointer, an empty buffer, a bad flag or a non-finite time
  kErrorMemory = 8,    // the decoded stream did not fit in memory
  kErrorBusy = 9,      // streamStatus(): the stream is still decoding
};

// init()'s device numbers: the system's default output, or 1.. for the listed outputs.
constexpr int kDefaultDevice = -1;
// createStream(): scan the whole stream for its exact length (decoding whole always does).
constexpr std::uint32_t kStreamPrescan = 0x20000;
// createStream(): decode on a thread of its own (this layer's own flag).
constexpr std::uint32_t kStreamBackground = 0x1000000;
// getPosition() and setPosition(): positions in bytes.
constexpr std::uint32_t kPosByte = 0;
// getData(): 512 spectrum magnitudes (2048 bytes), or float samples with the byte count in the
// low 30 bits of the request.
constexpr std::uint32_t kDataFft1024 = 0x80000002;
constexpr std::uint32_t kDataFloat = 0x40000000;

// Opens `device` at `frequency` Hz, stereo, and starts the output; false on failure.
bool init(int device, int frequency);
// Frees every stream and closes the device; false when none is open.
bool free();
// Resumes / pauses the whole output; false without a device.
bool start();
bool pause();

// Decodes `length` bytes at `data + offset`; 0 on failure (kErrorInit, kErrorFormat, ...).
Stream createStream(const void* data, std::uint64_t offset, std::uint64_t length,
                    std::uint32_t flags);
bool freeStream(Stream stream);
// kOk once the stream is decoded whole, kErrorBusy while it decodes, or the code of a background
// decode that failed (the stream then stays silent at its position, its length 0).
int streamStatus(Stream stream);
// Waits for a background decode (releasing a held one); false when the stream is no stream or its
// decode failed.
bool waitDecoded(Stream stream);
// Lets held background decodes go on.
void releaseBackgroundDecodes();
// Sets the stream playing from its position, or from the start when `restart`.
bool play(Stream stream, bool restart);

// The heard position in bytes; -1 on failure.
std::int64_t getPosition(Stream stream, std::uint32_t mode = kPosByte);
// The stream's whole length in bytes, where its position stops; -1 on failure.
std::int64_t getLength(Stream stream, std::uint32_t mode = kPosByte);
// Whether every frame of the stream has been handed to the device (played out, or a seek to its
// end). The heard position of a played-out stream may stay a device buffer short of its length.
bool reachedEnd(Stream stream);
// Moves the position at once, rounded down to a whole frame. A negative position seeks to the
// start and one past the end to the end, where the stream stops.
bool setPosition(Stream stream, std::int64_t position, std::uint32_t mode = kPosByte);
// Conversions at the stream's rate; secondsToBytes() rounds down to a whole frame. Both give
// -1 on failure (check errorCode(): a negative time legitimately gives a negative count).
double bytesToSeconds(Stream stream, std::int64_t bytes);
std::int64_t secondsToBytes(Stream stream, double seconds);

// Writes analysis or sample data at the heard position into `out`; the bytes written from the
// stream (for float samples, the rest of the request is zeros), or -1 on failure.
int getData(Stream stream, void* out, std::uint32_t request);

// The code of the last call's outcome.
int errorCode();

}  // namespace kit::sound
