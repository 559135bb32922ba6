// Counts how often each of a set of sounds was heard in a capture of the program's output, where
// sounds overlap. Each sound is looked for by its matched filter (the capture correlated with the
// sound, by FFT): where the capture holds the sound at its own loudness the correlation over the
// sound's energy is about 1. A place counts when that gain lies near 1 and the sound makes up a
// fair share of what the capture holds there; it is then taken out of the capture, so that the
// next instance of the same sound (even one that overlaps it) and the quieter sounds looked for
// after it are found in what is left.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace soundcheck {

// A sound at the capture's rate, one channel.
struct Sound {
  std::string name;
  std::vector<float> samples;
};

struct Found {
  size_t at = 0;       // the capture frame where it starts
  double gain = 0;     // its loudness against the sound's own (1: as played)
  double share = 0;    // the correlation coefficient with the capture there (1: nothing else)
};

struct Limits {
  double minGain = 0.6, maxGain = 1.4;
  double minShare = 0.45;
};

// The instances of each sound in the capture, in the order of `sounds`; each list by position.
// Louder sounds are looked for first.
std::vector<std::vector<Found>> FindSounds(std::vector<float> capture, const std::vector<Sound>& sounds,
                                           const Limits& limits = Limits());

// c[n] = sum over k of signal[n + k] * sound[k], for n in [0, signal.size() - sound.size()].
std::vector<double> Correlate(const std::vector<float>& signal, const std::vector<float>& sound);

}  // namespace soundcheck
