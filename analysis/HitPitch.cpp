/*
 * Finds the fundamental of a hit from two 4096-point power spectra: one over the hit's window and
 * one over an equal window ending 88 samples before it. Subtracting 0.9 of the earlier spectrum
 * removes what was already sounding, such as a ring. The strongest bin between 30 and 800 Hz is
 * kept only if that band holds enough of the energy and the peak stands clear of the band's
 * median. Parabolic interpolation on log power then refines the peak. The scratch spectra and the
 * FFT come from the caller's FeatureContext.
 */
#include "analysis/HitPitch.h"

#include "dsp/DspRoutines.h"
#include "analysis/FeatureContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double binHz = 44100.0 / 4096.0;
constexpr int bandLo = 3;  // ceil (30 / binHz)
constexpr int bandHi = 74; // floor (800 / binHz)
} // namespace

void estimateHitPitch (const float* x, int n, int start, int length, float& pitchHz, float& strength,
                       FeatureContext& context)
{
    pitchHz = 0.0f;
    strength = 0.0f;

    auto& current = context.pitchCurrent;
    auto& previous = context.pitchPrevious;
    auto& fft = context.fft4096;
    powerSpectrum (fft, x, n, start, length, current, context);
    // The same window length, ending 2 ms before this one begins.
    powerSpectrum (fft, x, n, (int) std::max<long> ((long) start - length - 88, -2147483647L), length, previous,
                   context);

    const int numBins = fft.size / 2 + 1;
    // Floored at zero, so a bin that was as loud before the onset counts for nothing.
    for (int k = 0; k < numBins; ++k)
        current[(size_t) k] = std::max (current[(size_t) k] - 0.9f * previous[(size_t) k], 0.0f);

    double total = 0.0;
    for (int k = 1; k < numBins; ++k)
        total += current[(size_t) k];

    double bandSum = 0.0;
    int g = bandLo;
    for (int k = bandLo; k <= bandHi; ++k)
    {
        bandSum += current[(size_t) k];
        if (current[(size_t) k] > current[(size_t) g])
            g = k;
    }

    // No pitch when the band holds less than 2% of the whitened energy, or when the sums are zero
    // or NaN.
    if (! (bandSum > 1.0e-12) || ! (total > 0.0) || bandSum / total < 0.02)
        return;

    const float bandMedian = median (std::vector<float> (current.begin() + bandLo, current.begin() + bandHi + 1));
    // The peak must be at least eight times the band's median bin to count as a tone rather than a
    // broad hump.
    if (current[(size_t) g] < 8.0f * std::max (1.0e-12f, bandMedian))
        return;

    // Neighbours g-1 and g+1 stay in range, since g lies between 3 and 74 of 2049 bins.
    const float a = std::log (std::max (1.0e-20f, current[(size_t) g - 1]));
    const float b = std::log (std::max (1.0e-20f, current[(size_t) g]));
    const float c = std::log (std::max (1.0e-20f, current[(size_t) g + 1]));
    const float den = a - 2.0f * b + c;
    const float delta = std::abs (den) > 1.0e-9f ? std::clamp (0.5f * (a - c) / den, -1.0f, 1.0f) : 0.0f;

    double nearPeak = 0.0;
    for (int k = std::max (bandLo, g - 3); k <= std::min (g + 3, bandHi); ++k)
        nearPeak += current[(size_t) k];

    // For example, g = 10 with delta = 0.25 gives 10.25 × 10.77 ≈ 110.4 Hz.
    pitchHz = (float) (((double) g + (double) delta) * binHz);
    strength = (float) (nearPeak / bandSum);
}
