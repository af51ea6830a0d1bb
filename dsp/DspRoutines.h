#pragma once

// Plain routines over sample vectors that the analysis shares: order statistics, an RMS
// envelope, mono mixdown and a sample-rate converter. None keeps state between calls.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Element at index lroundf (q x (n - 1)) in sorted order, q clamped to [0, 1]; NaN values are
// left out; 0 when nothing is left.
float quantile (std::vector<float> values, float q);
float median (std::vector<float>&& values);

// n / hop + 1 frames; frame i is the RMS of samples [i*hop - window/2, i*hop + window/2) within
// the signal, 0 where that range is empty.
std::vector<float> computeRmsEnvelope (const float* x, int n, int window, int hop);

// Mean of the channels; zeros for a buffer with no channels.
std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer);

// Band-limited (windowed-sinc) conversion that keeps every sample's time; max (1, floor (n x
// dst / src)) samples. The input comes back unchanged for rates 0.5 Hz apart or unusable.
std::vector<float> resample (const float* x, int n, double srcRate, double dstRate);
