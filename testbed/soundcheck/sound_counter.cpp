#include "testbed/soundcheck/sound_counter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <queue>
#include <utility>

namespace soundcheck {

namespace {

using Complex = std::complex<double>;

// In-place radix-2 FFT; a.size() is a power of two. The butterflies multiply by hand: the
// library's complex product guards against infinities at a cost that dominates minutes of
// capture.
void Fft(std::vector<Complex>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  double* v = reinterpret_cast<double*>(a.data());  // re, im, re, im, ...
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = 2 * M_PI / double(length) * (inverse ? 1 : -1);
    const double stepRe = std::cos(angle), stepIm = std::sin(angle);
    const size_t half = length / 2;
    for (size_t i = 0; i < n; i += length) {
      double wRe = 1, wIm = 0;
      for (size_t k = 0; k < half; ++k) {
        double* u = v + 2 * (i + k);
        double* t = v + 2 * (i + k + half);
        const double tRe = t[0] * wRe - t[1] * wIm, tIm = t[0] * wIm + t[1] * wRe;
        t[0] = u[0] - tRe;
        t[1] = u[1] - tIm;
        u[0] += tRe;
        u[1] += tIm;
        const double nextRe = wRe * stepRe - wIm * stepIm;
        wIm = wRe * stepIm + wIm * stepRe;
        wRe = nextRe;
      }
    }
  }
  if (inverse) {
    for (size_t i = 0; i < 2 * n; ++i) v[i] /= double(n);
  }
}

size_t PowerOfTwoAtLeast(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

std::vector<double> Correlate(const std::vector<float>& signal, const std::vector<float>& sound) {
  const size_t m = sound.size();
  if (m == 0 || signal.size() < m) return {};
  const size_t count = signal.size() - m + 1;
  std::vector<double> c(count);
  // Overlap-save: each block of `size` samples gives size - m + 1 values.
  const size_t size = PowerOfTwoAtLeast(std::max<size_t>(2 * m, 4096));
  const size_t step = size - m + 1;
  std::vector<Complex> kernel(size);
  for (size_t k = 0; k < m; ++k) kernel[k] = sound[k];
  Fft(kernel, false);
  // A capture is mostly silence, where the correlation is 0: each block starts where the next
  // sample above silence comes into the sound's reach.
  std::vector<size_t> loud;
  for (size_t i = 0; i < signal.size(); ++i) {
    if (std::fabs(signal[i]) > 1e-5f) loud.push_back(i);
  }
  std::vector<Complex> block(size);
  for (size_t from = 0; from < count;) {
    const auto next = std::lower_bound(loud.begin(), loud.end(), from);
    if (next == loud.end()) break;
    if (*next >= from + m) {
      from = *next - (m - 1);
      continue;
    }
    for (size_t i = 0; i < size; ++i) block[i] = from + i < signal.size() ? signal[from + i] : 0.0f;
    Fft(block, false);
    for (size_t i = 0; i < size; ++i) {
      const double re = block[i].real(), im = block[i].imag(), kRe = kernel[i].real(), kIm = -kernel[i].imag();
      block[i] = Complex(re * kRe - im * kIm, re * kIm + im * kRe);
    }
    Fft(block, true);
    for (size_t j = 0; j < step && from + j < count; ++j) c[from + j] = block[j].real();
    from += step;
  }
  return c;
}

namespace {

double Dot(const float* a, const float* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(a[i]) * b[i];
  return sum;
}

// How well a sound fits the capture at a place: its gain, the copies that gain stands for, its
// share of what is there, and the order in which places are taken (a better share first; of two
// about as good, the one that explains more of the capture, so that a word is not taken for the
// first word of a longer call).
struct Fit {
  bool valid = false;
  double gain = 0, share = 0;
  int copies = 0;
  std::pair<int, double> rank{0, 0};
};

Fit Evaluate(double c, double energy, double there, const Limits& limits) {
  Fit f;
  f.gain = c / energy;
  f.share = there > 0 ? c / std::sqrt(energy * there) : 0;
  const long copies = std::lround(f.gain);
  f.copies = int(copies);
  f.valid = f.gain >= limits.minGain && copies >= 1 && copies <= limits.maxCopies &&
            std::fabs(f.gain - double(copies)) <= limits.gainSlack && f.share >= limits.minShare;
  f.rank = {int(f.share * 50), c * c / energy};
  return f;
}

struct Candidate {
  std::pair<int, double> rank;
  size_t sound, at;
  bool operator<(const Candidate& o) const { return rank < o.rank; }
};

}  // namespace

std::vector<std::vector<Found>> FindSounds(std::vector<float> capture, const std::vector<Sound>& sounds,
                                           const std::vector<int>& expected, const Limits& limits) {
  std::vector<double> energy(sounds.size());
  for (size_t i = 0; i < sounds.size(); ++i) energy[i] = Dot(sounds[i].samples.data(), sounds[i].samples.data(), sounds[i].samples.size());
  std::vector<std::vector<Found>> all(sounds.size());
  auto count = [&](size_t i) {
    int n = 0;
    for (const Found& f : all[i]) n += f.copies;
    return n;
  };
  std::vector<float>& x = capture;
  // The first pass looks for every sound; later ones, with what was found taken out, for the
  // sounds still heard less often than expected (one under louder sounds it was mixed with).
  for (int pass = 0; pass < limits.passes; ++pass) {
    std::vector<double> squares(x.size() + 1, 0);  // energy of the capture before each frame
    for (size_t i = 0; i < x.size(); ++i) squares[i + 1] = squares[i] + double(x[i]) * x[i];
    std::priority_queue<Candidate> queue;
    for (size_t i = 0; i < sounds.size(); ++i) {
      const size_t m = sounds[i].samples.size();
      if (m == 0 || energy[i] <= 0 || x.size() < m) continue;
      if (pass > 0 && (i >= expected.size() || count(i) >= expected[i])) continue;
      const std::vector<double> c = Correlate(x, sounds[i].samples);
      for (size_t n = 0; n < c.size(); ++n) {
        const bool peak = (n == 0 || c[n] >= c[n - 1]) && (n + 1 == c.size() || c[n] > c[n + 1]);
        if (!peak || c[n] < limits.minGain * energy[i]) continue;
        const Fit f = Evaluate(c[n], energy[i], squares[n + m] - squares[n], limits);
        if (f.valid) queue.push(Candidate{f.rank, i, n});
      }
    }
    // The best place first; one whose fit changed since, with what was taken out, goes back in
    // at its new rank.
    bool more = false;
    while (!queue.empty()) {
      const Candidate top = queue.top();
      queue.pop();
      const std::vector<float>& sound = sounds[top.sound].samples;
      const size_t m = sound.size();
      const float* there = x.data() + top.at;
      const Fit f = Evaluate(Dot(there, sound.data(), m), energy[top.sound], Dot(there, there, m), limits);
      if (!f.valid) continue;
      if (f.rank < top.rank && !queue.empty() && f.rank < queue.top().rank) {
        queue.push(Candidate{f.rank, top.sound, top.at});
        continue;
      }
      all[top.sound].push_back(Found{top.at, f.gain, f.share, f.copies});
      for (size_t k = 0; k < m; ++k) x[top.at + k] -= float(f.copies) * sound[k];
      more = true;
    }
    if (!more) break;
  }
  for (auto& list : all) {
    std::sort(list.begin(), list.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
  }
  return all;
}

}  // namespace soundcheck
