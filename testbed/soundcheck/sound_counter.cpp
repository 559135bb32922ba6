#include "testbed/soundcheck/sound_counter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace soundcheck {

namespace {

using Complex = std::complex<double>;

// In-place radix-2 FFT; a.size() is a power of two.
void Fft(std::vector<Complex>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = 2 * M_PI / double(length) * (inverse ? 1 : -1);
    const Complex step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += length) {
      Complex w(1);
      for (size_t k = 0; k < length / 2; ++k, w *= step) {
        const Complex u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
  if (inverse) {
    for (Complex& x : a) x /= double(n);
  }
}

size_t PowerOfTwoAtLeast(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// r[d + m - 1] = sum over k of s[k] * s[k + d], for d in (-m, m).
std::vector<double> Autocorrelation(const std::vector<float>& s) {
  const size_t m = s.size(), size = PowerOfTwoAtLeast(2 * m);
  std::vector<Complex> a(size);
  for (size_t i = 0; i < m; ++i) a[i] = s[i];
  Fft(a, false);
  for (Complex& x : a) x = std::norm(x);
  Fft(a, true);
  std::vector<double> r(2 * m - 1);
  for (size_t d = 0; d < m; ++d) r[m - 1 + d] = r[m - 1 - d] = a[d].real();
  return r;
}

}  // namespace

std::vector<double> Correlate(const std::vector<float>& signal, const std::vector<float>& sound) {
  const size_t m = sound.size();
  if (m == 0 || signal.size() < m) return {};
  const size_t count = signal.size() - m + 1;
  std::vector<double> c(count);
  // Overlap-save: each block of `size` samples gives size - m + 1 values.
  const size_t size = PowerOfTwoAtLeast(std::max<size_t>(4 * m, 4096));
  const size_t step = size - m + 1;
  std::vector<Complex> kernel(size);
  for (size_t k = 0; k < m; ++k) kernel[k] = sound[k];
  Fft(kernel, false);
  // A capture is mostly silence: blocks without a sample above it correlate to nothing.
  std::vector<size_t> loud(signal.size() + 1, 0);  // samples above silence before each
  for (size_t i = 0; i < signal.size(); ++i) loud[i + 1] = loud[i] + (std::fabs(signal[i]) > 1e-5f);
  std::vector<Complex> block(size);
  for (size_t from = 0; from < count; from += step) {
    if (loud[std::min(signal.size(), from + size)] == loud[from]) continue;
    for (size_t i = 0; i < size; ++i) block[i] = from + i < signal.size() ? signal[from + i] : 0.0f;
    Fft(block, false);
    for (size_t i = 0; i < size; ++i) block[i] *= std::conj(kernel[i]);
    Fft(block, true);
    for (size_t j = 0; j < step && from + j < count; ++j) c[from + j] = block[j].real();
  }
  return c;
}

namespace {

std::vector<Found> FindOne(std::vector<float>* residual, const std::vector<float>& sound, const Limits& limits) {
  std::vector<Found> found;
  const size_t m = sound.size();
  double energy = 0;
  for (float v : sound) energy += double(v) * v;
  if (m == 0 || energy <= 0 || residual->size() < m) return found;
  std::vector<double> c = Correlate(*residual, sound);
  const std::vector<double> r = Autocorrelation(sound);
  // Candidates: the peaks of the correlation that could be the sound at its loudness.
  std::vector<size_t> peaks;
  for (size_t n = 0; n < c.size(); ++n) {
    const bool peak = (n == 0 || c[n] >= c[n - 1]) && (n + 1 == c.size() || c[n] > c[n + 1]);
    if (peak && c[n] >= limits.minGain * energy) peaks.push_back(n);
  }
  std::sort(peaks.begin(), peaks.end(), [&](size_t a, size_t b) { return c[a] > c[b]; });
  std::vector<float>& x = *residual;
  for (size_t n : peaks) {
    const double gain = c[n] / energy;  // as it is now, with what was found taken out
    if (gain < limits.minGain || gain > limits.maxGain) continue;
    double there = 0;
    for (size_t k = 0; k < m; ++k) there += double(x[n + k]) * x[n + k];
    const double share = there > 0 ? c[n] / std::sqrt(energy * there) : 0;
    if (share < limits.minShare) continue;
    found.push_back(Found{n, gain, share});
    // Take it out of the capture and out of the correlation around it.
    for (size_t k = 0; k < m; ++k) x[n + k] -= float(gain * sound[k]);
    const size_t low = n >= m - 1 ? n - (m - 1) : 0, high = std::min(c.size() - 1, n + m - 1);
    for (size_t j = low; j <= high; ++j) c[j] -= gain * r[j + m - 1 - n];
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
  return found;
}

}  // namespace

std::vector<std::vector<Found>> FindSounds(std::vector<float> capture, const std::vector<Sound>& sounds,
                                           const Limits& limits) {
  std::vector<double> energy(sounds.size());
  for (size_t i = 0; i < sounds.size(); ++i) {
    for (float v : sounds[i].samples) energy[i] += double(v) * v;
  }
  std::vector<size_t> order(sounds.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return energy[a] > energy[b]; });
  std::vector<std::vector<Found>> all(sounds.size());
  for (size_t i : order) all[i] = FindOne(&capture, sounds[i].samples, limits);
  return all;
}

}  // namespace soundcheck
