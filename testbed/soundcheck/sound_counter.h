// Counts how often each of a set of sounds was heard in a capture of the program's output, where
// sounds overlap. Each sound is looked for by its matched filter (the capture correlated with the
// sound, by FFT): where the capture holds the sound at its own loudness the correlation over the
// sound's energy is about 1 (about 2 or 3 where copies of it started in the same mixing block). A
// place counts when that gain lies near a whole number of copies and the sound makes up a fair
// share of what the capture holds there; the copies are then taken out of the capture, so that
// the next instance of the same sound (even one that overlaps it) and the other sounds are found
// in what is left. The places are taken best first, over all the sounds: the one where a sound
// makes up the larger share of the capture, and of two about as good the one that explains more
// of it. Then, with everything found taken out, the sounds found less often than expected are
// looked for again, and last those still missing in pieces, in case the output fell silent for a
// moment while it played (a busy machine).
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
  int copies = 1;      // copies started together
  int dropouts = 0;    // moments of silence the output put into it (it is found in pieces then)
};

struct Limits {
  double minGain = 0.75;   // below: another sound that shares part of this one, or a cut one
  double gainSlack = 0.45; // how far the gain may lie from a whole number of copies
  int maxCopies = 3;       // the mixer plays at most three channels of a sample at once
  double minShare = 0.45;
  int passes = 3;
};

// The instances of each sound in the capture, in the order of `sounds`; each list by position.
// expected[i] is how often sound i was asked for (later passes look again for those found less).
std::vector<std::vector<Found>> FindSounds(std::vector<float> capture, const std::vector<Sound>& sounds,
                                           const std::vector<int>& expected = {}, const Limits& limits = Limits());

// c[n] = sum over k of signal[n + k] * sound[k], for n in [0, signal.size() - sound.size()].
std::vector<double> Correlate(const std::vector<float>& signal, const std::vector<float>& sound);

}  // namespace soundcheck
