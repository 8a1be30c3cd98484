// The output device and its streams: SDL2 audio mixes the playing streams on its own thread, and
// the main thread reads positions and data under the device lock. Relies on sound_decode and
// sound_spectrum for the PCM and its analysis.
#include "kit/sound.h"

#include <SDL.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/alsa_quiet.h"
#include "kit/sound_pcm.h"

namespace kit::sound {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeviceChannels = 2;
constexpr int kDeviceBufferFrames = 1024;
constexpr int kFftBins = 512;
constexpr std::uint32_t kFloatBytesMask = 0x3FFFFFFF;

// A decode running on its own thread, and what the stream's calls wait on.
struct Decode {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;  // the format is known and the first block decoded
  bool done = false;
  int status = kErrorBusy;
  std::atomic<bool> stop{false};
  std::thread thread;
};

struct Channel {
  // The rate and channel count are set before the stream is handed out; the samples of a
  // background decode arrive whole, under the device lock, when it is done.
  detail::Pcm pcm;
  double cursor = 0.0;      // the next source frame handed to the device
  double floorFrame = 0.0;  // the heard position never reaches back past the last seek or play
  // While a stream decodes its end is not known: seeks stop at the most frames its bytes could
  // hold, so that a far seek's position in bytes stays in range until the decode clamps it.
  std::int64_t frameBound = std::numeric_limits<std::int64_t>::max();
  bool playing = false;
  std::atomic<bool> decoding{false};
  std::unique_ptr<Decode> decode;
  int frameBytes() const { return 2 * pcm.channels; }
};

// Background decodes wait here after their first block while the gate is held.
struct DecodeGate {
  std::mutex mutex;
  std::condition_variable opened;
  bool held = false;
};

struct Output {
  SDL_AudioDeviceID device = 0;
  int rate = 0;
  bool running = false;
  // Device frames handed over and not yet heard, as of heldAt; they drain in real time while
  // the output runs.
  double heldFrames = 0.0;
  Clock::time_point heldAt;
  std::map<Stream, std::unique_ptr<Channel>> channels;
  Stream nextHandle = 1;
};

// Never destroyed: a process that exits without free() still has SDL's thread mixing from it.
Output& output = *new Output;
DecodeGate& gate = *new DecodeGate;
int lastError = kOk;

bool fail(int code) {
  lastError = code;
  return false;
}

bool succeed() {
  lastError = kOk;
  return true;
}

// The callback runs with the device locked, so holding the lock keeps it away.
struct DeviceLock {
  explicit DeviceLock(SDL_AudioDeviceID id) : id_(id) { SDL_LockAudioDevice(id_); }
  ~DeviceLock() { SDL_UnlockAudioDevice(id_); }
  SDL_AudioDeviceID id_;
};

double heldNow(Clock::time_point now) {
  if (!output.running) return output.heldFrames;
  double drained = std::chrono::duration<double>(now - output.heldAt).count() * output.rate;
  return std::max(0.0, output.heldFrames - drained);
}

double sourceStep(const Channel& c) {
  return static_cast<double>(c.pcm.rate) / output.rate;
}

float sourceSample(const Channel& c, std::int64_t frame, int channel) {
  frame = std::min(frame, c.pcm.frames() - 1);
  int index = c.pcm.channels == 1 ? 0 : channel;
  return c.pcm.samples[static_cast<std::size_t>(frame * c.pcm.channels + index)] / 32768.0f;
}

// Adds the channel into the device buffer, resampling linearly when the rates differ (at equal
// rates the cursor stays on whole frames and the samples pass unchanged).
void mixChannel(Channel& c, float* out, int frames) {
  const double step = sourceStep(c);
  const std::int64_t total = c.pcm.frames();
  for (int i = 0; i < frames; ++i) {
    auto frame = static_cast<std::int64_t>(c.cursor);
    if (frame >= total) {
      c.cursor = static_cast<double>(total);
      return;
    }
    float frac = static_cast<float>(c.cursor - frame);
    for (int ch = 0; ch < kDeviceChannels; ++ch) {
      float a = sourceSample(c, frame, ch);
      float b = frac > 0.0f ? sourceSample(c, frame + 1, ch) : a;
      out[i * kDeviceChannels + ch] += a + (b - a) * frac;
    }
    c.cursor += step;
  }
}

void mixCallback(void*, Uint8* bytes, int length) {
  auto* out = reinterpret_cast<float*>(bytes);
  int frames = length / static_cast<int>(kDeviceChannels * sizeof(float));
  std::fill(out, out + frames * kDeviceChannels, 0.0f);
  for (auto& entry : output.channels)
    if (entry.second->playing && !entry.second->decoding) mixChannel(*entry.second, out, frames);
  Clock::time_point now = Clock::now();
  output.heldFrames = heldNow(now) + frames;
  output.heldAt = now;
}

Channel* findChannel(Stream stream) {
  if (!output.device) {
    fail(kErrorInit);
    return nullptr;
  }
  auto it = output.channels.find(stream);
  if (it == output.channels.end()) {
    fail(kErrorHandle);
    return nullptr;
  }
  return it->second.get();
}

// The frame being heard now; call with the device locked.
std::int64_t heardFrame(const Channel& c) {
  // Nothing of a stream still decoding has reached the device.
  if (c.decoding) return static_cast<std::int64_t>(c.cursor);
  double frame = c.cursor - heldNow(Clock::now()) * sourceStep(c);
  frame = std::clamp(frame, c.floorFrame, static_cast<double>(c.pcm.frames()));
  return static_cast<std::int64_t>(frame);
}

std::int64_t lockedHeardFrame(const Channel& c) {
  DeviceLock lock(output.device);
  return heardFrame(c);
}

int getFloatData(const Channel& c, float* out, std::uint32_t bytes) {
  std::size_t count = bytes / sizeof(float);
  std::size_t first = static_cast<std::size_t>(lockedHeardFrame(c) * c.pcm.channels);
  std::size_t available = c.pcm.samples.size() - std::min(first, c.pcm.samples.size());
  std::size_t copied = std::min(count, available);
  for (std::size_t i = 0; i < copied; ++i) out[i] = c.pcm.samples[first + i] / 32768.0f;
  std::fill(out + copied, out + count, 0.0f);
  return static_cast<int>(copied * sizeof(float));
}

bool soleProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
}

void openGate() {
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.held = false;
  }
  gate.opened.notify_all();
}

// Every MPEG audio frame starts with a 4-byte header and holds at most 1152 frames of sound, so
// no stream decodes to more than this.
std::int64_t mostFramesIn(std::size_t bytes) {
  constexpr std::int64_t kHeaderBytes = 4, kMostFramesPerHeader = 1152;
  const std::int64_t headers =
      std::int64_t(std::min<std::size_t>(bytes, std::size_t(1) << 52)) / kHeaderBytes;
  return (headers + 1) * kMostFramesPerHeader;
}

// Decodes the rest of a stream on its own thread. The bytes stay the caller's until it is done.
void runDecode(Channel* c, const std::uint8_t* bytes, std::size_t size) {
  Decode& d = *c->decode;
  detail::Pcm decoded;
  int code = detail::decodeMp3(bytes, size, decoded, [&](const detail::Pcm& pcm) {
    if (!d.started) {
      {
        DeviceLock lock(output.device);
        c->pcm.rate = pcm.rate;
        c->pcm.channels = pcm.channels;
      }
      {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.started = true;
      }
      d.changed.notify_all();
      std::unique_lock<std::mutex> lock(gate.mutex);
      gate.opened.wait(lock, [&] { return !gate.held || d.stop; });
    }
    return !d.stop;
  });
  {
    DeviceLock lock(output.device);
    if (code == kOk) {
      c->pcm.samples = std::move(decoded.samples);
      // Seeks made meanwhile land inside the stream now that its end is known.
      const double frames = static_cast<double>(c->pcm.frames());
      c->cursor = std::min(c->cursor, frames);
      c->floorFrame = std::min(c->floorFrame, frames);
    }
    c->decoding = false;
  }
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.done = true;
    d.status = code;
  }
  d.changed.notify_all();
}

// Gives the decode's outcome once it is done (at once for a stream decoded in createStream()).
int awaitDecode(Channel& c) {
  if (!c.decode) return kOk;
  Decode& d = *c.decode;
  std::unique_lock<std::mutex> lock(d.mutex);
  if (!d.done) {
    lock.unlock();
    openGate();
    lock.lock();
    d.changed.wait(lock, [&] { return d.done; });
  }
  return d.status;
}

// Stops a decode still running and joins its thread; call without the device lock.
void stopDecode(Channel& c) {
  if (!c.decode || !c.decode->thread.joinable()) return;
  c.decode->stop = true;
  {
    // Under the gate's lock, so that a decode about to wait at the gate sees the stop.
    std::lock_guard<std::mutex> lock(gate.mutex);
  }
  gate.opened.notify_all();
  c.decode->thread.join();
}

void closeDevice() {
  for (auto& entry : output.channels) stopDecode(*entry.second);
  if (output.device) SDL_CloseAudioDevice(output.device);
  output.device = 0;
  output.channels.clear();
  output.running = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

bool init(int device, int frequency) {
  if (output.device) return fail(kErrorAlready);
  if (frequency <= 0 || device == 0 || device < kDefaultDevice) return fail(kErrorDevice);
  // Without a card alsa-lib reports each failed probe itself, and without a home folder
  // PulseAudio its missing configuration folder; errorCode() already tells what matters.
  silenceAlsaErrors();
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(kErrorDriver);
  const char* name = nullptr;
  if (device > 0) {
    if (device > SDL_GetNumAudioDevices(0) || !(name = SDL_GetAudioDeviceName(device - 1, 0))) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return fail(kErrorDevice);
    }
  }
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = kDeviceChannels;
  want.samples = kDeviceBufferFrames;
  want.callback = mixCallback;
  SDL_AudioSpec have{};
  output.device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (!output.device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(kErrorDevice);
  }
  output.rate = have.freq;
  output.heldFrames = 0.0;
  output.heldAt = Clock::now();
  output.running = true;
  SDL_PauseAudioDevice(output.device, 0);
  return succeed();
}

bool free() {
  if (!output.device) return fail(kErrorInit);
  closeDevice();
  return succeed();
}

bool start() {
  if (!output.device) return fail(kErrorInit);
  {
    DeviceLock lock(output.device);
    if (!output.running) output.heldAt = Clock::now();
    output.running = true;
  }
  SDL_PauseAudioDevice(output.device, 0);
  return succeed();
}

bool pause() {
  if (!output.device) return fail(kErrorInit);
  // Once the pause returns no callback runs, so what the device holds stays unheard.
  SDL_PauseAudioDevice(output.device, 1);
  DeviceLock lock(output.device);
  output.heldFrames = heldNow(Clock::now());
  output.running = false;
  return succeed();
}

Stream createStream(const void* data, std::uint64_t offset, std::uint64_t length,
                    std::uint32_t flags) {
  if (!output.device) {
    fail(kErrorInit);
    return 0;
  }
  if (!data || length == 0 || (flags & ~(kStreamPrescan | kStreamBackground))) {
    fail(kErrorArgument);
    return 0;
  }
  auto channel = std::make_unique<Channel>();
  const auto* bytes = static_cast<const std::uint8_t*>(data) + offset;
  const auto size = static_cast<std::size_t>(length);
  if (flags & kStreamBackground) {
    Channel* c = channel.get();
    c->decoding = true;
    c->frameBound = mostFramesIn(size);
    c->decode = std::make_unique<Decode>();
    if (soleProcessor()) {
      std::lock_guard<std::mutex> lock(gate.mutex);
      gate.held = true;
    }
    c->decode->thread = std::thread(runDecode, c, bytes, size);
    std::unique_lock<std::mutex> lock(c->decode->mutex);
    c->decode->changed.wait(lock, [&] { return c->decode->started || c->decode->done; });
    const int code = c->decode->done ? c->decode->status : kOk;
    lock.unlock();
    if (code != kOk) {
      c->decode->thread.join();
      fail(code);
      return 0;
    }
  } else {
    int code = detail::decodeMp3(bytes, size, channel->pcm);
    if (code != kOk) {
      fail(code);
      return 0;
    }
  }
  Stream handle = output.nextHandle++;
  if (output.nextHandle == 0) output.nextHandle = 1;
  DeviceLock lock(output.device);
  output.channels[handle] = std::move(channel);
  succeed();
  return handle;
}

bool freeStream(Stream stream) {
  Channel* c = findChannel(stream);
  if (!c) return false;
  stopDecode(*c);
  DeviceLock lock(output.device);
  output.channels.erase(stream);
  return succeed();
}

bool play(Stream stream, bool restart) {
  Channel* c = findChannel(stream);
  if (!c) return false;
  DeviceLock lock(output.device);
  if (restart) c->cursor = 0.0;
  if (restart || !c->playing) c->floorFrame = c->cursor;
  c->playing = true;
  return succeed();
}

std::int64_t getPosition(Stream stream, std::uint32_t mode) {
  Channel* c = findChannel(stream);
  if (!c) return -1;
  if (mode != kPosByte) {
    fail(kErrorArgument);
    return -1;
  }
  std::int64_t frame = lockedHeardFrame(*c);
  succeed();
  return frame * c->frameBytes();
}

std::int64_t getLength(Stream stream, std::uint32_t mode) {
  Channel* c = findChannel(stream);
  if (!c) return -1;
  if (mode != kPosByte) {
    fail(kErrorArgument);
    return -1;
  }
  awaitDecode(*c);
  succeed();
  return c->pcm.frames() * c->frameBytes();
}

bool reachedEnd(Stream stream) {
  Channel* c = findChannel(stream);
  if (!c) return false;
  DeviceLock lock(output.device);
  succeed();
  return !c->decoding && c->cursor >= static_cast<double>(c->pcm.frames());
}

bool setPosition(Stream stream, std::int64_t position, std::uint32_t mode) {
  Channel* c = findChannel(stream);
  if (!c) return false;
  if (mode != kPosByte) return fail(kErrorArgument);
  DeviceLock lock(output.device);
  // The end of a stream still decoding is not known yet: the decode clamps the position to it.
  const std::int64_t last = c->decoding ? c->frameBound : c->pcm.frames();
  std::int64_t frame = std::clamp<std::int64_t>(position / c->frameBytes(), 0, last);
  // What the device still holds belongs to the old position; the new one is heard from now on.
  c->cursor = static_cast<double>(frame);
  c->floorFrame = c->cursor;
  return succeed();
}

double bytesToSeconds(Stream stream, std::int64_t bytes) {
  Channel* c = findChannel(stream);
  if (!c) return -1.0;
  succeed();
  return static_cast<double>(bytes) / (static_cast<double>(c->frameBytes()) * c->pcm.rate);
}

std::int64_t secondsToBytes(Stream stream, double seconds) {
  Channel* c = findChannel(stream);
  if (!c) return -1;
  double frames = seconds * c->pcm.rate;
  if (!(std::fabs(frames) < 1e15)) {
    fail(kErrorArgument);
    return -1;
  }
  // The tolerance keeps a time made by bytesToSeconds() on its own frame.
  auto whole = static_cast<std::int64_t>(std::floor(frames + 1e-6));
  succeed();
  return whole * c->frameBytes();
}

int getData(Stream stream, void* out, std::uint32_t request) {
  Channel* c = findChannel(stream);
  if (!c) return -1;
  if (!out) {
    fail(kErrorArgument);
    return -1;
  }
  if (c->decoding) {
    // Silence until the samples are there.
    if (request == kDataFft1024) {
      std::fill_n(static_cast<float*>(out), kFftBins, 0.0f);
      succeed();
      return kFftBins * static_cast<int>(sizeof(float));
    }
    if ((request & ~kFloatBytesMask) == kDataFloat) {
      std::fill_n(static_cast<float*>(out), (request & kFloatBytesMask) / sizeof(float), 0.0f);
      succeed();
      return 0;
    }
  }
  if (request == kDataFft1024) {
    detail::spectrum1024(c->pcm, lockedHeardFrame(*c), static_cast<float*>(out));
    succeed();
    return kFftBins * static_cast<int>(sizeof(float));
  }
  if ((request & ~kFloatBytesMask) == kDataFloat) {
    int bytes = getFloatData(*c, static_cast<float*>(out), request & kFloatBytesMask);
    succeed();
    return bytes;
  }
  {
    fail(kErrorArgument);
    return -1;
  }
}

int streamStatus(Stream stream) {
  Channel* c = findChannel(stream);
  if (!c) return lastError;
  succeed();
  if (!c->decode) return kOk;
  std::lock_guard<std::mutex> lock(c->decode->mutex);
  return c->decode->done ? c->decode->status : kErrorBusy;
}

bool waitDecoded(Stream stream) {
  Channel* c = findChannel(stream);
  if (!c) return false;
  const int code = awaitDecode(*c);
  return code == kOk ? succeed() : fail(code);
}

void releaseBackgroundDecodes() {
  openGate();
}

int errorCode() {
  return lastError;
}

}  // namespace kit::sound
