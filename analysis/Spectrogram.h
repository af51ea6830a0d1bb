#pragma once

// Short-time Fourier transform with a periodic Hann window, frames centred on multiples of
// the hop, and its weighted overlap-add inverse.

#include "dsp/RealFft.h"

#include <cstddef>
#include <vector>

// Periodic Hann window: w[0] = 0, the last value is not 0.
std::vector<float> makeHannWindow (int n);

struct Spectrogram
{
    int numFrames = 0; // numSamples / hop + 1
    int numBins = 0;   // fftSize / 2 + 1
    int fftSize = 0;
    int hop = 0;
    std::vector<float> real, imag, magnitude; // frame-major: [frame * numBins + bin]

    const float* magnitudeRow (int frame) const noexcept { return magnitude.data() + (std::size_t) frame * (std::size_t) numBins; }

    // Overlap-adds the frames back into numSamples samples, normalised by the summed squared
    // window where that sum exceeds 1e-6.
    void inverseStft (int numSamples, std::vector<float>& out) const;
};

// One frame at a time of the same transform computeStft stores whole, for callers that use
// each frame once (no numFrames x numBins arrays). One instance per thread.
class StftFrameAnalyser
{
public:
    StftFrameAnalyser (const float* x, int numSamples, int fftSize, int hop);

    int getNumFrames() const noexcept { return numFrames; }
    int getNumBins() const noexcept { return numBins; }

    // Transforms frame f; re, im and magnitude hold its bins 0 .. numBins - 1 afterwards.
    void analyse (int frame) noexcept;

    std::vector<float> re, im, magnitude;

private:
    const float* x;
    int numSamples, fftSize, hop, numFrames, numBins;
    RealFft fft;
    std::vector<float> window, frameBuffer;
};

// fftSize is a power of two; frame f is centred on sample f * hop, zero outside the signal.
void computeStft (const float* x, int numSamples, int fftSize, int hop, Spectrogram& out);
