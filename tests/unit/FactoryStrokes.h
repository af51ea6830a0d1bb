#pragma once

// Strokes of the factory patches placed into a mono 44.1 kHz buffer, for the tests of the rules
// that listen to a stroke's wash.

#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace factory_strokes
{
constexpr double rate = 44100.0;

// Adds the factory patch of inst struck at sample `at` (at most a second of it), scaled by gain.
inline void strike (std::vector<float>& x, int inst, int at, float gain)
{
    const int length = std::min ((int) x.size() - at, 44100);
    const auto hit = renderPatch (getFactoryPatch (inst), rate, length, 0.9f, 0.0f, 1.0f, 77u + (std::uint32_t) at);
    for (int i = 0; i < length; ++i)
        x[(size_t) (at + i)] += gain * hit[(size_t) i];
}

inline int samplesOf (double sec) { return (int) std::lround (sec * rate); }
} // namespace factory_strokes
