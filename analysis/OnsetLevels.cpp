/*
 * Measures a hit's level at one onset sample: the peak from 44 samples before to 882 after, the
 * RMS of the 1323 samples from the onset, and the RMS from 1323 to 132 samples before it, each in
 * dB floored at 1e-9.
 */
#include "analysis/OnsetLevels.h"

#include <algorithm>
#include <cmath>

namespace
{
float toDb (float v)
{
    return 20.0f * std::log10 (std::max (1.0e-9f, v));
}
} // namespace

float rangeRms (const float* x, int n, int begin, int end)
{
    // Windows past either end are cut to the signal: onsetSample 100 gives a pre-onset range
    // [-1223, -32) that holds nothing and reads -180 dB.
    const long a = std::max (0L, (long) begin);
    const long b = std::min ((long) n, (long) end);
    if (b <= a || x == nullptr)
        return 0.0f;

    double sum = 0.0;
    for (long i = a; i < b; ++i)
        sum += (double) x[i] * (double) x[i];
    return (float) std::sqrt (sum / (double) (b - a));
}

OnsetLevels measureOnsetLevels (const float* x, int n, int onsetSample)
{
    const long onset = onsetSample;
    const long a = std::max (0L, onset - 44);
    const long b = std::min (onset + 882, (long) n);
    float peak = 0.0f;
    for (long i = a; i < b && x != nullptr; ++i)
        peak = std::max (peak, std::abs (x[i]));

    // The ranges are formed in long and clamped back: an onset near the int limits must not
    // wrap around into the signal.
    const auto clampToInt = [] (long v) { return (int) std::clamp (v, -2147483647L, 2147483647L); };

    OnsetLevels levels;
    levels.peakDb = toDb (peak);
    levels.rmsDb = toDb (rangeRms (x, n, onsetSample, clampToInt (onset + 1323)));
    levels.preRmsDb = toDb (rangeRms (x, n, clampToInt (onset - 1323), clampToInt (onset - 132)));
    return levels;
}
