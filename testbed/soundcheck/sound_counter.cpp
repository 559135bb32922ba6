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

// A sound the output played with dropouts: moments of silence that a late refill of the
// system's buffers put into it, after each of which the rest of it comes that much later. (Under
// Wine the capture device takes the output faster than it plays, so a capture shows them even
// where a player's speaker would not.) It is followed in pieces of 10 ms from an anchor (its
// start or its end, found whole): each piece where the walk expects it, or, past a broken piece
// (three at the most), at most maxDropout later (earlier, walking back), where the capture as it
// was (`heard`) holds that much silence. Pieces of the sound's own silence are passed over. The
// places of the pieces, or none.
std::vector<std::pair<size_t, size_t>> Walk(const std::vector<float>& x, const std::vector<float>& heard,
                                            const std::vector<float>& sound, size_t start, bool backward,
                                            size_t maxDropout, int* dropouts) {
  const size_t m = sound.size(), piece = 441;
  const size_t pieces = (m + piece - 1) / piece;
  double total = 0;
  for (float v : sound) total += double(v) * v;
  const double quiet = 0.01 * total / double(pieces);
  // The piece's share of the capture there when it fits at its loudness, else 0.
  auto fits = [&](size_t k, long long at) {
    const size_t from = k * piece, n = std::min(piece, m - from);
    if (at < 0 || size_t(at) + n > x.size()) return 0.0;
    const double e = Dot(sound.data() + from, sound.data() + from, n);
    const double c = Dot(x.data() + at, sound.data() + from, n), there = Dot(x.data() + at, x.data() + at, n);
    const double share = there > 0 ? c / std::sqrt(e * there) : 0;
    return c > 0.6 * e && c < 1.4 * e && share > 0.3 ? share : 0.0;
  };
  auto energyOf = [&](size_t k) {
    const size_t from = k * piece;
    return Dot(sound.data() + from, sound.data() + from, std::min(piece, m - from));
  };
  std::vector<std::pair<size_t, size_t>> placed;  // piece, capture frame
  long long shift = 0;  // where the sound's frames lie now against `start`
  *dropouts = 0;
  for (size_t step = 0; step < pieces; ++step) {
    const size_t k = backward ? pieces - 1 - step : step;
    if (energyOf(k) < quiet) continue;
    const long long at = (long long)start + (long long)(k * piece) + shift;
    if (fits(k, at) > 0) {
      placed.push_back({k, size_t(at)});
      continue;
    }
    // Broken here: the next piece with sound shows how far the rest moved.
    size_t next = step + 1;
    while (next < pieces && energyOf(backward ? pieces - 1 - next : next) < quiet) ++next;
    if (next >= pieces || *dropouts >= 3) return {};
    const size_t j = backward ? pieces - 1 - next : next;
    // The silence the dropout left: a run of it as long as the move, around the broken piece.
    auto silent = [&](size_t moved) {
      const long long from = std::max<long long>(0, at - (long long)moved);
      const long long to = std::min<long long>((long long)heard.size(), at + (long long)(piece + 2 * moved));
      size_t run = 0;
      for (long long i = from; i < to; ++i) {
        run = std::fabs(heard[size_t(i)]) < 1e-4f ? run + 1 : 0;
        if (run * 5 >= moved * 4) return true;
      }
      return false;
    };
    // The move where the next piece fits best (a smooth sound fits roughly at many).
    double best = 0;
    long long bestShift = 0;
    for (size_t moved = 1; moved <= maxDropout; ++moved) {
      const long long to = shift + (backward ? -(long long)moved : (long long)moved);
      const double share = fits(j, (long long)start + (long long)(j * piece) + to);
      if (share > best && silent(moved)) {
        best = share;
        bestShift = to;
      }
    }
    if (best <= 0) return {};
    shift = bestShift;
    ++*dropouts;
    step = next - 1;  // the broken piece is passed over; the loop goes on at the next
  }
  return placed;
}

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
  const std::vector<float> heard = capture;  // as it was, for the dropouts' silence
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
  // The sounds still heard less often than asked for, played with a dropout.
  const size_t maxDropout = 4410;  // 100 ms
  for (size_t i = 0; i < sounds.size(); ++i) {
    const std::vector<float>& sound = sounds[i].samples;
    const size_t m = sound.size();
    if (i >= expected.size() || m < 4 * 882 || energy[i] <= 0) continue;
    for (int side = 0; side < 2 && count(i) < expected[i]; ++side) {
      const bool backward = side == 1;
      // The anchor: from the start (or back from the end) as far as a third of the sound's
      // energy, at least 20 ms.
      size_t span = 0;
      for (double e = 0; span < m && (e < energy[i] / 3 || span < 882); ++span) {
        const float v = sound[backward ? m - 1 - span : span];
        e += double(v) * v;
      }
      if (span * 4 > m * 3) continue;
      const std::vector<float> anchor(backward ? sound.end() - span : sound.begin(), backward ? sound.end() : sound.begin() + span);
      const double e = Dot(anchor.data(), anchor.data(), anchor.size());
      const std::vector<double> c = Correlate(x, anchor);
      std::vector<size_t> at;
      for (size_t n = 0; n < c.size(); ++n) {
        if (c[n] > limits.minGain * e && c[n] < (2 - limits.minGain) * e && (n == 0 || c[n] >= c[n - 1]) &&
            (n + 1 == c.size() || c[n] > c[n + 1])) {
          at.push_back(n);
        }
      }
      for (size_t n : at) {
        if (count(i) >= expected[i]) break;
        const size_t start = backward ? (n >= m - span ? n - (m - span) : 0) : n;
        int dropouts = 0;
        const auto placed = Walk(x, heard, sound, start, backward, maxDropout, &dropouts);
        if (placed.empty() || dropouts == 0) continue;  // whole ones were looked for above
        for (const auto& p : placed) {
          const size_t from = p.first * 441, len = std::min<size_t>(441, m - from);
          for (size_t k = 0; k < len && p.second + k < x.size(); ++k) x[p.second + k] -= sound[from + k];
        }
        all[i].push_back(Found{start, 1, 1, 1, dropouts});
      }
    }
  }
  for (auto& list : all) {
    std::sort(list.begin(), list.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
  }
  return all;
}

}  // namespace soundcheck
