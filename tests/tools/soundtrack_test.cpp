// Checks the generated soundtrack the way the show uses it: two decoders agree on it, it is
// mastered within range, its strong onsets sit on the beat grid, and the generator is repeatable.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/sound.h"
#include "tools/make-soundtrack/fft.h"

namespace {

namespace fs = std::filesystem;

// Length of one beat in seconds; the tests take four beats as a bar, so a section of n bars spans
// n × 4 × kBeatSeconds.
constexpr double kBeatSeconds = 0.6854714468393809;
constexpr double kShowSeconds = 258.55955;
constexpr long kRate = 44100;

const std::string kTrack = std::string(QUON_SOURCE_DIR) + "/assets/ashwren06.mp3";
const std::string kSections = std::string(QUON_SOURCE_DIR) + "/tools/make-soundtrack/sections.txt";
const std::string kGenerator =
    std::string(QUON_BINARY_DIR) + "/tools/make-soundtrack/make-soundtrack";

// Decoded audio with samples interleaved frame by frame; frames() divides by the channel count and
// gives 0 while channels is still unset, as in an empty Pcm returned on failure.
struct Pcm {
  long rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Decodes through libmpg123 with gapless mode, so the LAME tag's encoder delay and padding are
// trimmed. Output is pinned to 32-bit float at the file's own rate and channel count, so nothing
// is resampled. Any failure returns an empty Pcm, which callers treat as "could not decode".
Pcm decodeWithLibrary(const std::string& path) {
  Pcm pcm;
  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> h(mpg123_new(nullptr, &err),
                                                             mpg123_delete);
  if (!h) return pcm;
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0.0);
  if (mpg123_open(h.get(), path.c_str()) != MPG123_OK) return pcm;
  int encoding = 0;
  mpg123_getformat(h.get(), &pcm.rate, &pcm.channels, &encoding);
  // Clearing every format before allowing one leaves float32 at the stream's native rate and
  // channels as the only output format.
  mpg123_format_none(h.get());
  mpg123_format(h.get(), pcm.rate, pcm.channels, MPG123_ENC_FLOAT_32);
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    size_t done = 0;
    const int rc = mpg123_read(h.get(), buf.data(), buf.size(), &done);
    const float* f = reinterpret_cast<const float*>(buf.data());
    // Bytes are appended before rc is checked, because the read that reports MPG123_DONE may still
    // carry the last samples.
    pcm.samples.insert(pcm.samples.end(), f, f + done / sizeof(float));
    if (rc == MPG123_DONE) break;
    // Any other error discards everything decoded so far rather than returning a truncated track.
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) return Pcm{};
  }
  mpg123_close(h.get());
  return pcm;
}

// Runs a shell command and returns its standard output. When status is given, it receives the exit
// code, or -1 if the process ended by a signal. If popen fails, the result is empty and status is
// left untouched.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[1 << 16];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Another decoder from outside the project: ffmpeg's, also trimming the encoder delay.
std::vector<float> decodeWithFfmpeg(const std::string& path) {
  // Raw little-endian float32 stereo at 44100 Hz goes to stdout, with stderr discarded, so the
  // result lines up element for element with Pcm::samples.
  const std::string bytes =
      run("ffmpeg -v error -nostdin -i '" + path + "' -f f32le -ac 2 -ar 44100 - 2>/dev/null");
  // A trailing partial float is dropped: 10 bytes give 2 samples.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy(bytes.begin(), bytes.begin() + samples.size() * sizeof(float),
            reinterpret_cast<char*>(samples.data()));
  return samples;
}

// The floor keeps silence finite: a peak of 0 gives -240 dBFS rather than -infinity.
double dbfs(double x) {
  return 20.0 * std::log10(std::max(x, 1e-12));
}

// Decoded once per test process; every test shares this static copy.
const Pcm& track() {
  static const Pcm pcm = decodeWithLibrary(kTrack);
  return pcm;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Strong onsets by spectral flux: peaks of the summed rise of log-magnitude spectra that are
// the largest within 46 ms and at least twice the flux's mean over the surrounding 0.6 s
// (silence, whose flux is zero, has none).
std::vector<double> strongOnsets(const Pcm& pcm) {
  // Hann-windowed 1024-sample frames every 256 samples. kPeakRadius and kMeanRadius count hops,
  // not samples.
  constexpr int kSize = 1024, kHop = 256, kPeakRadius = 8, kMeanRadius = 52;
  const std::vector<std::complex<float>> twiddles = soundtrack::fftTwiddles(kSize);
  std::vector<float> window(kSize);
  for (int i = 0; i < kSize; ++i)
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kSize));
  std::vector<double> flux;
  std::vector<float> previous(kSize / 2, 0.0f);
  std::vector<std::complex<float>> bins(kSize);
  for (std::size_t at = 0; at + kSize <= pcm.frames(); at += kHop) {
    for (int i = 0; i < kSize; ++i) {
      // Stereo is assumed: frame i's left and right samples sit at 2i and 2i+1.
      const float mono = 0.5f * (pcm.samples[2 * (at + i)] + pcm.samples[2 * (at + i) + 1]);
      bins[i] = mono * window[i];
    }
    soundtrack::fft(bins, twiddles);
    double sum = 0;
    for (int k = 1; k < kSize / 2; ++k) {
      // log1p(100·|X|) compresses magnitude. Only rises from the previous frame add to the flux,
      // and the DC bin k = 0 is skipped.
      const float m = std::log1p(100.0f * std::abs(bins[k]));
      sum += std::max(0.0f, m - previous[k]);
      previous[k] = m;
    }
    flux.push_back(sum);
  }
  std::vector<double> onsets;
  // Starting at kMeanRadius and stopping kMeanRadius before the end keeps both windows inside
  // flux, so onsets in the first and last ~0.3 s are never reported.
  for (std::size_t t = kMeanRadius; t + kMeanRadius < flux.size(); ++t) {
    const auto near = flux.begin() + (t - kPeakRadius);
    if (flux[t] < 1.0 || *std::max_element(near, near + 2 * kPeakRadius + 1) != flux[t]) continue;
    const auto around = flux.begin() + (t - kMeanRadius);
    const double mean =
        std::accumulate(around, around + 2 * kMeanRadius + 1, 0.0) / (2 * kMeanRadius + 1);
    // The onset time is the centre of its frame: for t = 100, (25600 + 512) / 44100 ≈ 0.592 s.
    if (flux[t] >= 2.0 * mean) onsets.push_back((t * kHop + kSize / 2.0) / kRate);
  }
  return onsets;
}

// Signed distance in seconds from t to the nearest multiple of `grid`, after shifting by `shift`.
double gridOffset(double t, double grid, double shift) {
  // The result lies within half a grid step of zero. Example: t = 1.0 on the half-beat grid
  // 0.34274 gives x/grid ≈ 2.918, which rounds to 3, so the offset is 1.0 − 1.0282 ≈ −0.028 s.
  const double x = t - shift;
  return x - std::round(x / grid) * grid;
}

TEST(SoundtrackTest, DecodesToStereoAt44100ForBothDecoders) {
  const Pcm& pcm = track();
  ASSERT_FALSE(pcm.samples.empty()) << "libmpg123 could not decode " << kTrack;
  EXPECT_EQ(pcm.rate, kRate);
  EXPECT_EQ(pcm.channels, 2);
  // At least 260 s of audio, longer than the show.
  EXPECT_GE(pcm.frames(), static_cast<std::size_t>(260 * kRate));

  const std::vector<float> other = decodeWithFfmpeg(kTrack);
  ASSERT_FALSE(other.empty()) << "ffmpeg could not decode " << kTrack;
  // Both trim the encoder delay and padding from the LAME tag, so they line up sample for sample.
  ASSERT_EQ(other.size(), pcm.samples.size());
  double signal = 0, difference = 0;
  for (std::size_t i = 0; i < other.size(); ++i) {
    signal += double(pcm.samples[i]) * pcm.samples[i];
    difference += double(pcm.samples[i] - other[i]) * (pcm.samples[i] - other[i]);
  }
  // The energy of the sample-wise difference must sit more than 60 dB below the signal's energy.
  EXPECT_LT(10.0 * std::log10(difference / signal), -60.0);
}

// What the demo hears: the sound layer's stream has the same length as libmpg123's decode, and
// at a seek to a section start it plays the same samples, so music time t is sample t x 44100.
TEST(SoundtrackTest, SoundLayerPlaysTheSameSamplesAtTheSameTimes) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Opening the device at 44100 Hz matches the track's rate, so stream positions map straight to
  // decoded frames.
  ASSERT_TRUE(kit::sound::init(kit::sound::kDefaultDevice, 44100));
  const std::string bytes = slurp(kTrack);
  const kit::sound::Stream stream =
      kit::sound::createStream(bytes.data(), 0, bytes.size(), kit::sound::kStreamPrescan);
  ASSERT_NE(stream, 0u) << kit::sound::errorCode();
  const Pcm& pcm = track();
  // A seek far past the end is expected to land at the end, so the reported byte position is the
  // length: 4 bytes per stereo frame here.
  ASSERT_TRUE(kit::sound::setPosition(stream, std::int64_t(1) << 40));
  EXPECT_EQ(kit::sound::getPosition(stream), static_cast<std::int64_t>(pcm.frames() * 4));
  // Bars 0, 16 and 48. Bar 16 begins at 64 beats ≈ 43.870 s, about frame 1934675.
  for (const double seconds : {0.0, 16 * 4 * kBeatSeconds, 48 * 4 * kBeatSeconds}) {
    ASSERT_TRUE(kit::sound::setPosition(stream, kit::sound::secondsToBytes(stream, seconds)));
    const std::size_t frame = static_cast<std::size_t>(kit::sound::getPosition(stream) / 4);
    EXPECT_NEAR(frame, seconds * kRate, 1.0);
    std::vector<float> heard(2048);
    // The length part of the flag is in bytes: 8192 bytes are 2048 floats, i.e. 1024 stereo
    // frames.
    kit::sound::getData(stream, heard.data(), kit::sound::kDataFloat | (2048 * 4));
    float worst = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
      worst = std::max(worst, std::fabs(heard[i] - pcm.samples[2 * frame + i]));
    EXPECT_LT(worst, 1e-3f) << "at " << seconds << " s";
  }
  kit::sound::free();
}

TEST(SoundtrackTest, LoudnessAndTruePeakAreMastered) {
  float peak = 0;
  // The sample peak of the decode must stay at or below -1 dBFS. The inter-sample true peak is
  // checked by ffmpeg below.
  for (float s : track().samples) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(dbfs(peak), -1.0);

  // ffmpeg's meter is an independent BS.1770 implementation with 4x oversampled true peak.
  const std::string report = run("ffmpeg -nostats -hide_banner -nostdin -i '" + kTrack +
                                 "' -af ebur128=peak=true -f null - 2>&1");
  std::smatch m;
  const std::string summary = report.substr(report.rfind("Summary:"));
  ASSERT_TRUE(std::regex_search(summary, m, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << summary;
  const double lufs = std::stod(m[1]);
  ASSERT_TRUE(std::regex_search(summary, m, std::regex(R"(Peak:\s+(-?[0-9.]+) dBFS)"))) << summary;
  const double truePeak = std::stod(m[1]);
  // Integrated loudness must be between -15 and -13 LUFS.
  EXPECT_GE(lufs, -15.0);
  EXPECT_LE(lufs, -13.0);
  EXPECT_LE(truePeak, -1.0);
}

TEST(SoundtrackTest, StrongOnsetsFallOnTheHalfBeatGrid) {
  const std::vector<double> onsets = strongOnsets(track());
  // More than 300 onsets keep the 90% and 10% fractions below meaningful.
  ASSERT_GT(onsets.size(), 300u);
  std::vector<double> offsets, shifted;
  for (double t : onsets) {
    // The half-beat grid has a 0.3427 s step. Shifting it by a quarter beat puts its lines midway
    // between the unshifted ones.
    offsets.push_back(gridOffset(t, kBeatSeconds / 2, 0.0));
    shifted.push_back(gridOffset(t, kBeatSeconds / 2, kBeatSeconds / 4));
  }
  auto within = [](const std::vector<double>& v, double tolerance) {
    return static_cast<double>(std::count_if(v.begin(), v.end(),
                                             [&](double d) { return std::fabs(d) <= tolerance; })) /
           v.size();
  };
  EXPECT_GE(within(offsets, 0.020), 0.9);
  // The detector is sharp enough to tell: the same onsets miss a grid a quarter beat off.
  EXPECT_LE(within(shifted, 0.020), 0.1);
  // No constant lag either, such as an encoder delay left in the decoded audio.
  std::vector<double> close;
  for (double d : offsets)
    if (std::fabs(d) <= 0.020) close.push_back(d);
  ASSERT_FALSE(close.empty());
  // The median of the offsets within 20 ms; for an even count, nth_element gives the upper middle
  // one.
  std::nth_element(close.begin(), close.begin() + close.size() / 2, close.end());
  EXPECT_LT(std::fabs(close[close.size() / 2]), 0.008);
}

// Each non-comment line holds a start bar, a bar count and a unique name. Starts must follow on
// without gaps from bar 0.
TEST(SoundtrackTest, SectionTableCoversTheShowInWholeSections) {
  std::ifstream in(kSections);
  ASSERT_TRUE(in) << kSections;
  std::set<std::string> names;
  int nextBar = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int start = -1, bars = 0;
    std::string name;
    ASSERT_TRUE(fields >> start >> bars >> name) << line;
    EXPECT_EQ(start, nextBar) << line;
    EXPECT_TRUE(bars == 8 || bars == 16) << line;
    EXPECT_TRUE(names.insert(name).second) << "two sections named " << name;
    nextBar = start + bars;
  }
  // Since every section is 8 or 16 bars from bar 0, the total is a multiple of 8. The show's
  // 258.56 s is 94.3 bars, so the table needs at least 96 bars ≈ 263.2 s.
  const double end = nextBar * 4 * kBeatSeconds;
  EXPECT_GT(end, kShowSeconds);
  EXPECT_LE(end, track().frames() / double(kRate));
  // The music still plays in the show's last second and has faded to silence by the table's end.
  const Pcm& pcm = track();
  double energy = 0;
  // Indices are doubled because samples are interleaved stereo; this sums the show's final second.
  for (std::size_t i = std::size_t((kShowSeconds - 1) * kRate) * 2; i < kShowSeconds * kRate * 2;
       ++i)
    energy += pcm.samples[i] * pcm.samples[i];
  // The mean power over that second's 2 × 44100 samples must exceed -30 dB.
  EXPECT_GT(10.0 * std::log10(energy / (2 * kRate)), -30.0);
  float tail = 0;
  // From the table's end to the end of the decode, every sample must be below -60 dBFS.
  for (std::size_t i = static_cast<std::size_t>(end * kRate) * 2; i < pcm.samples.size(); ++i)
    tail = std::max(tail, std::fabs(pcm.samples[i]));
  EXPECT_LT(dbfs(tail), -60.0);
}

// Named after the process id and current test, so concurrent test processes don't share a folder.
// The destructor removes it even when an ASSERT returns early.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    path = fs::temp_directory_path() /
           ("quon-soundtrack-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path);
  }
  ~ScratchDir() { fs::remove_all(path); }
};

TEST(SoundtrackTest, GeneratorWritesTheSameBytesEveryRun) {
  ScratchDir dir;
  const fs::path a = dir.path / "a.mp3", b = dir.path / "b.mp3";
  // Both runs at once: the generator is single-threaded and takes a while.
  const std::string command = "'" + kGenerator + "' '" + kSections + "' '" + a.string() +
                              "' >/dev/null & '" + kGenerator + "' '" + kSections + "' '" +
                              b.string() + "' >/dev/null; s=$?; wait $! && exit $s";
  int status = -1;
  run(command, &status);
  ASSERT_EQ(status, 0);
  const std::string first = slurp(a.string()), second = slurp(b.string());
  // The size floor stops two empty or truncated outputs from passing as equal.
  ASSERT_GT(first.size(), 5000000u);
  EXPECT_TRUE(first == second) << "two runs of the generator differ";
}

TEST(SoundtrackTest, GeneratorRefusesBrokenSectionTables) {
  struct Case {
    const char* table;
    const char* message;
  };
  // Each table must make the generator exit 1 with the given text. Example: the first table's
  // second section starts at bar 9 where bar 8 was expected.
  const Case cases[] = {
      {"0 8 intro\n9 8 drop1\n", "expected 8"},
      {"0 8 intro\n8 12 drop1\n", "8 or 16 bars"},
      {"0 8\n", "expected 'start-bar"},
      {"0 8 intro\n8 8 polka\n", "no known kind"},
      {"# nothing but a comment\n", "no sections"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const fs::path table = dir.path / "sections.txt", out = dir.path / "out.mp3";
    // The temporary stream is closed at the end of this statement, so the table is on disk before
    // the generator reads it.
    std::ofstream(table) << c.table;
    int status = -1;
    const std::string log =
        run("'" + kGenerator + "' '" + table.string() + "' '" + out.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 1) << c.table;
    EXPECT_NE(log.find(c.message), std::string::npos) << c.table << " gave: " << log;
    // A refused table leaves no output file behind.
    EXPECT_FALSE(fs::exists(out)) << c.table;
  }
}

}  // namespace
