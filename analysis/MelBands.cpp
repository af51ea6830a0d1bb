/*
 * Lays out each mel band once as a list of FFT bins and triangle weights, then sums weighted
 * squared magnitudes per band for each frame. The DCT turns the log of those sums into seven
 * coefficients. Edges are spaced evenly in mel from fMin to the lower of Nyquist and fMax.
 */
#include "analysis/MelBands.h"

#include <algorithm>
#include <cmath>

double hzToMel (double hz)
{
    return 2595.0 * std::log10 (1.0 + hz / 700.0);
}

double melToHz (double mel)
{
    return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0);
}

MelFilterbank::MelFilterbank (double sampleRate, double fMin, double fMax)
{
    bands.resize ((size_t) numMelBands);
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return; // no sensible layout: every band stays empty and reads as zero energy

    const double melLo = hzToMel (fMin);
    const double melHi = hzToMel (std::min (sampleRate / 2.0, fMax));
    // 28 edges give 26 overlapping triangles: band b rises from edge b to b+1 and falls to b+2.
    double edges[numMelBands + 2];
    for (int i = 0; i < numMelBands + 2; ++i)
        edges[i] = melToHz (melLo + (melHi - melLo) * i / (double) (numMelBands + 1));

    for (int b = 0; b < numMelBands; ++b)
    {
        // Hz to fractional bin is Hz x 1024 / sampleRate, so 1000 Hz at 44100 Hz lands at bin
        // 23.2.
        const double lo = edges[b] * 1024.0 / sampleRate;
        const double mid = edges[b + 1] * 1024.0 / sampleRate;
        const double hi = edges[b + 2] * 1024.0 / sampleRate;
        if (! std::isfinite (lo) || ! std::isfinite (hi))
            continue;

        // The clamps keep bins within 0..512; a triangle wholly above 512 gets first > last and
        // stays empty.
        const int first = (int) std::clamp (std::floor (lo), 0.0, 513.0);
        const int last = (int) std::clamp (std::ceil (hi), -1.0, 512.0);
        for (int j = first; j <= last; ++j)
        {
            double w;
            if (lo <= j && j <= mid && lo < mid)
                w = (j - lo) / (mid - lo);
            else if (mid < j && j <= hi && mid < hi)
                w = (hi - j) / (hi - mid);
            else
                continue;
            if (w > 0.0)
                bands[(size_t) b].push_back ({ j, (float) w });
        }
    }
}

void MelFilterbank::bandEnergies (const float* magnitudes, float* out) const noexcept
{
    for (int b = 0; b < numMelBands; ++b)
    {
        float sum = 0.0f;
        for (const auto& e : bands[(size_t) b])
            sum += magnitudes[e.bin] * magnitudes[e.bin] * e.weight;
        out[b] = sum;
    }
}

void computeMfccDct (const float* logEnergies, float* out) noexcept
{
    for (int i = 0; i < 7; ++i)
    {
        double sum = 0.0;
        for (int j = 0; j < MelFilterbank::numMelBands; ++j)
            sum += std::cos (3.141592653589793 * i * (j + 0.5) / 26.0) * logEnergies[j];
        out[i] = (float) sum;
    }
}
