/*
 * Sets the filter's coefficients. design turns q into damping 1 / q, which is at most 20.
 * designWithDamping prewarps the clamped cutoff into g, derives a1, a2 and a3 from it and clears
 * the state.
 */
#include "dsp/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

void StateVariableFilter::design (double sampleRate, float cutoffHz, float q) noexcept
{
    designWithDamping (sampleRate, cutoffHz, 1.0f / std::max (q, 0.05f));
}

void StateVariableFilter::designWithDamping (double sampleRate, float cutoffHz, float damping) noexcept
{
    k = damping;
    const float fc = cutoffHz < 10.0f ? 10.0f : std::min (cutoffHz, (float) (0.45 * sampleRate));
    const float g = std::tan (fc * 3.1415927f / (float) sampleRate);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    ic1eq = ic2eq = 0.0f;
}
