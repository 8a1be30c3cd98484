// An in-place radix-2 complex FFT for the soundtrack's analyses (spectrogram, onset checks).
// Make the twiddle table once per size with fftTwiddles; sizes must be powers of two.
#pragma once

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace soundtrack {

// e^(-2 pi i k / n) for k < n / 2, computed in double.
inline std::vector<std::complex<float>> fftTwiddles(std::size_t n) {
  std::vector<std::complex<float>> w(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) {
    const double a = -2.0 * 3.14159265358979323846 * static_cast<double>(k) / n;
    w[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  }
  return w;
}

inline void fft(std::vector<std::complex<float>>& a, const std::vector<std::complex<float>>& w) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t stride = n / len, half = len / 2;
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < half; ++k) {
        const std::complex<float> u = a[i + k], v = a[i + k + half] * w[k * stride];
        a[i + k] = u + v;
        a[i + k + half] = u - v;
      }
    }
  }
}

}  // namespace soundtrack
