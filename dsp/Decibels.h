#pragma once

#include <cmath>

// 10^(dB/20) in single precision; no floor, no clamp.
inline float dbToGain (float dB) noexcept
{
    return std::pow (10.0f, dB / 20.0f);
}
