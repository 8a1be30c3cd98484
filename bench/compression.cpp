// Storing one large asset: the kit's compression of 64 MiB of text-like bytes against zlib's
// one-call compress2 into a buffer of its bound, in time (`ratio`, ours over plain) and in the
// heap each holds beyond its input at its peak (`peak_over_input`). Counts heap bytes through
// this program's own operator new and delete.
#include "kit/compression.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <random>

namespace {

std::size_t liveBytes = 0, peakBytes = 0;

// Words of a small vocabulary, as scripts, shaders and OBJ files are.
const kit::Buffer& input() {
  static const kit::Buffer bytes = [] {
    const char* const words[] = {"vertex ", "0.25 ", "normal ", "face ", "1/2/3 ", "\n", "uv "};
    std::mt19937 random(7);
    kit::Buffer text;
    text.reserve(64u << 20);
    while (text.size() < (64u << 20)) {
      const char* word = words[random() % 7];
      while (*word && text.size() < (64u << 20)) text.push_back(std::uint8_t(*word++));
    }
    return text;
  }();
  return bytes;
}

kit::Buffer plainCompress(const kit::Buffer& bytes) {
  uLongf length = compressBound(bytes.size());
  kit::Buffer packed(length);
  compress2(packed.data(), &length, bytes.data(), bytes.size(), 6);
  packed.resize(length);
  packed.shrink_to_fit();
  return packed;
}

// Seconds of one run of `compress`, and the heap it held at its peak beyond what was live before.
template <typename Compress>
double timed(Compress compress, std::size_t* held) {
  const std::size_t before = liveBytes;
  peakBytes = before;
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(compress(input()).data());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *held = peakBytes - before;
  return seconds;
}

void BM_CompressBufferOverCompress2(benchmark::State& state) {
  input();
  double ours = 0, plain = 0;
  std::size_t oursHeld = 0, plainHeld = 0;
  for (auto _ : state) {
    ours += timed([](const kit::Buffer& b) { return kit::compressBuffer(b); }, &oursHeld);
    plain += timed(plainCompress, &plainHeld);
  }
  state.counters["ratio"] = ours / plain;
  state.counters["peak_over_input"] = double(oursHeld) / double(input().size());
  state.counters["plain_peak_over_input"] = double(plainHeld) / double(input().size());
}
BENCHMARK(BM_CompressBufferOverCompress2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  liveBytes += malloc_usable_size(p);
  if (liveBytes > peakBytes) peakBytes = liveBytes;
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
