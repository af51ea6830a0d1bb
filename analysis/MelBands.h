#pragma once

// The 26-band triangular mel filterbank over a 1024-point spectrum and the 7-coefficient
// cosine transform that turns its log energies into MFCCs.

#include <vector>

double hzToMel (double hz);
double melToHz (double mel);

struct MelBinWeight
{
    int bin;
    float weight;
};

struct MelFilterbank
{
    static constexpr int numMelBands = 26;
    static constexpr int numSpectrumBins = 513; // bins 0 .. 512 of a 1024-point FFT

    // Laid out for a 1024-point FFT at sampleRate; edges from fMin to min (sampleRate / 2, fMax).
    MelFilterbank (double sampleRate, double fMin, double fMax);

    // magnitudes: bins 0 .. 512; out: 26 energies (sum of magnitude^2 x weight).
    void bandEnergies (const float* magnitudes, float* out) const noexcept;

    int numBands = numMelBands;
    std::vector<std::vector<MelBinWeight>> bands; // ascending bins, weights > 0
};

// Unnormalised DCT-II of 26 log energies into 7 coefficients; coefficient 0 is the plain sum.
void computeMfccDct (const float* logEnergies, float* out) noexcept;
