// An in-place radix-2 complex FFT for the soundtrack's analyses (spectrogram, onset checks).
// Size must be a power of two; twiddles are computed in double so results do not depend on size.
#pragma once

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace soundtrack {

inline void fft(std::vector<std::complex<float>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * 3.14159265358979323846 / static_cast<double>(len);
    for (std::size_t k = 0; k < len / 2; ++k) {
      const std::complex<float> w(static_cast<float>(std::cos(angle * k)),
                                  static_cast<float>(std::sin(angle * k)));
      for (std::size_t i = k; i < n; i += len) {
        const std::complex<float> u = a[i], v = a[i + len / 2] * w;
        a[i] = u + v;
        a[i + len / 2] = u - v;
      }
    }
  }
}

}  // namespace soundtrack
