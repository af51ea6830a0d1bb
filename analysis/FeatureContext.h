#pragma once

// Per-thread measuring tools for one hit: the two transforms, the mel filterbank and the
// scratch of the windowed power spectrum. Built on a thread's first measurement and freed
// when the thread ends, so any number of threads may measure at once without sharing.

#include "analysis/MelBands.h"
#include "dsp/RealFft.h"

#include <vector>

struct FeatureContext
{
    FeatureContext();

    FeatureContext (const FeatureContext&) = delete;
    FeatureContext& operator= (const FeatureContext&) = delete;

    RealFft fft1024;
    RealFft fft4096;
    MelFilterbank mel; // 44100 Hz, 30 to 16000 Hz, on the 1024-point spectrum

    std::vector<float> real, imag, frame; // powerSpectrum scratch
    std::vector<float> pitchCurrent, pitchPrevious; // estimateHitPitch scratch
    std::vector<float> spectrumPre, spectrumCur;    // hitSpectrum scratch
};

// The calling thread's context; never hand it to another thread.
FeatureContext& getFeatureContext();

// Powers of bins 0 .. size / 2 of the periodic-Hann-windowed stretch [start, start + length)
// of x, the window cut to the transform's size; samples outside [0, n) read as zero.
void powerSpectrum (RealFft& fft, const float* x, int n, int start, int length, std::vector<float>& out,
                    FeatureContext& context);
