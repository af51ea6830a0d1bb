#include "analysis/HatUnderLowDrum.h"

#include "analysis/LevelBands.h"
#include "analysis/ReferenceHats.h"

#include <algorithm>
#include <cmath>

namespace
{
// A low drum's own high band (a kick's beater, a tom's stick) rises far less than a hat does.
constexpr float minHatRiseShare = 0.5f;
} // namespace

std::vector<float> findCoincidentHats (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features)
{
    const size_t n = std::min (onsets.size(), features.size());
    std::vector<float> hatConfidence (features.size(), 0.0f);
    const HatReference reference = findReferenceHats (onsets, features);
    if (! (reference.strength > 0.0f))
        return hatConfidence;
    for (size_t i = 0; i < n; ++i)
    {
        const int best = features[i].knn.best;
        // Only a drum led by its low band leaves the high band to the hat: a snare's or clap's
        // own noise rises there as strongly as a hat, so over them the rise proves nothing.
        const bool under = getLevelBandKind (best) == LevelBandKind::low;
        const float strength = onsets[i].bandStrength[2];
        if (under && strength >= minHatRiseShare * reference.strength && std::isfinite (strength))
            hatConfidence[i] = reference.confidence * std::min (1.0f, strength / reference.strength);
    }
    return hatConfidence;
}
