// Renders the spectrogram with fft.h and writes it with stb_image_write (from libstb).
// Colour runs from black through blue and red to yellow over an 80 dB range.
#include "tools/make-soundtrack/sonogram.h"

#include <stb/stb_image_write.h>

#include <cmath>

#include "tools/make-soundtrack/fft.h"

namespace soundtrack {

namespace {

// 2400 columns spread over the whole song, 480 rows of log-spaced frequency, 4096-point FFT per
// column.
constexpr int kWidth = 2400, kHeight = 480, kFftSize = 4096;

void colour(double x, unsigned char* px) {
  x = std::min(1.0, std::max(0.0, x));
  // Red rises first and is full by 0.45, blue peaks at 0.8 at x = 0.4 and is gone by 0.8, green
  // starts at 0.44 and reaches 1 at the top.
  const double r = std::min(1.0, x * 2.2), g = std::max(0.0, x * 1.8 - 0.8),
               b = x < 0.4 ? x * 2.0 : std::max(0.0, 0.8 - (x - 0.4) * 2.0);
  px[0] = static_cast<unsigned char>(r * 255);
  px[1] = static_cast<unsigned char>(g * 255);
  px[2] = static_cast<unsigned char>(b * 255);
}

}  // namespace

bool writeSpectrogram(const Bus& audio, const std::vector<Section>& sections,
                      const std::string& path) {
  std::vector<unsigned char> image(kWidth * kHeight * 3, 0);
  std::vector<std::complex<float>> frame(kFftSize);
  const std::vector<std::complex<float>> twiddles = fftTwiddles(kFftSize);
  std::vector<float> window(kFftSize);
  for (int i = 0; i < kFftSize; ++i)
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / kFftSize));
  const double binHz = static_cast<double>(kSampleRate) / kFftSize;
  for (int x = 0; x < kWidth; ++x) {
    // Column starts are evenly spaced across the song; samples past the end are read as zero.
    const std::int64_t at = audio.frames() * x / kWidth;
    for (int i = 0; i < kFftSize; ++i) {
      const std::int64_t f = at + i;
      const float v = f < audio.frames() ? 0.5f * (audio.left[f] + audio.right[f]) : 0.0f;
      frame[i] = window[i] * v;
    }
    fft(frame, twiddles);
    for (int y = 0; y < kHeight; ++y) {
      // Row y covers a band from 30 Hz to 20 kHz on a log scale; a low band narrower than one bin
      // still reads the bin it falls in.
      const double lo = 30.0 * std::pow(20000.0 / 30.0, static_cast<double>(y) / kHeight);
      const double hi = 30.0 * std::pow(20000.0 / 30.0, static_cast<double>(y + 1) / kHeight);
      double power = 0;
      int count = 0;
      for (int k = static_cast<int>(lo / binHz); k <= static_cast<int>(hi / binHz); ++k, ++count)
        power += std::norm(frame[k]);
      const double db =
          10.0 * std::log10(power / std::max(count, 1) / (kFftSize * kFftSize / 16.0) + 1e-12);
      // Maps -90 dB to black and -10 dB to full yellow, drawing low frequencies at the bottom.
      colour((db + 90.0) / 80.0, &image[((kHeight - 1 - y) * kWidth + x) * 3]);
    }
  }
  const double seconds = static_cast<double>(audio.frames()) / kSampleRate;
  for (const Section& s : sections) {
    // A white tick 24 pixels tall at the top of the image marks where each section starts.
    const int x = static_cast<int>(barSample(s.startBar) / static_cast<double>(kSampleRate) /
                                   seconds * kWidth);
    for (int y = 0; y < 24 && x < kWidth; ++y)
      for (int c = 0; c < 3; ++c) image[(y * kWidth + x) * 3 + c] = 255;
  }
  // True only when the PNG was written.
  return stbi_write_png(path.c_str(), kWidth, kHeight, 3, image.data(), kWidth * 3) != 0;
}

}  // namespace soundtrack
