#include "analysis/DrumPattern.h"

#include "analysis/ReferenceHats.h"
#include "dsp/DspRoutines.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// How far from a grid point an onset may lie and still sit on it: swing moves the off-beat
// eighth by up to a fifth of its length.
constexpr double gridToleranceShare = 0.2;
constexpr double maxGridToleranceSec = 0.06;

// Share of the onsets at one place in the beat that must carry the drum for the pattern to count
// as playing there: off-beat hats must not fill the beats between them.
constexpr float minDrumShareAtBeatPosition = 0.2f;

// Beats on either side whose same place is compared: the pattern of this part of the loop.
constexpr int beatsCompared = 16;
} // namespace

float findHatPatternConfidence (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                const std::vector<float>& hatOverKick)
{
    const float own = findReferenceHats (onsets, features).confidence;
    if (own > 0.0f)
        return own;
    std::vector<float> overKick;
    for (float c : hatOverKick)
        if (std::isfinite (c) && c > 0.0f)
            overKick.push_back (c);
    return overKick.size() >= 2 ? quantile (std::move (overKick), 0.5f) : 0.0f;
}

std::vector<bool> findDrumPattern (const std::vector<Onset>& onsets, const std::vector<bool>& hasDrum, double beatSec)
{
    const size_t n = std::min (onsets.size(), hasDrum.size());
    std::vector<bool> inPattern (hasDrum.size(), false);
    if (! (std::isfinite (beatSec) && beatSec > 0.0))
        return inPattern;
    const double step = 0.5 * beatSec;
    const double tolerance = std::min (gridToleranceShare * step, maxGridToleranceSec);

    // (time, carries the drum) in time order, whatever order the onsets come in.
    std::vector<std::pair<double, bool>> byTime;
    byTime.reserve (n);
    for (size_t i = 0; i < n; ++i)
        if (std::isfinite (onsets[i].time))
            byTime.push_back ({ onsets[i].time, hasDrum[i] });
    std::sort (byTime.begin(), byTime.end());
    // Onsets within the tolerance of t: (with the drum, all).
    const auto near = [&] (double t) {
        auto it = std::lower_bound (byTime.begin(), byTime.end(), std::make_pair (t - tolerance, false));
        int with = 0, all = 0;
        for (; it != byTime.end() && it->first <= t + tolerance; ++it)
        {
            ++all;
            with += it->second ? 1 : 0;
        }
        return std::make_pair (with, all);
    };
    for (size_t i = 0; i < n; ++i)
    {
        const double t = onsets[i].time;
        const float high = onsets[i].bandStrength[2];
        if (! std::isfinite (t) || ! (std::isfinite (high) && high > 0.0f))
            continue;
        // The drum an eighth before or after: the pattern goes on where another drum hides it on
        // one side as well (a clap on the beat, a tambourine a swung sixteenth before the hat).
        if (near (t - step).first == 0 && near (t + step).first == 0)
            continue;
        // The same place in the beats around it.
        int there = 0, withDrum = 0;
        for (int k = -beatsCompared; k <= beatsCompared; ++k)
        {
            if (k == 0)
                continue;
            const auto [with, all] = near (t + k * beatSec);
            withDrum += with;
            there += all;
        }
        inPattern[i] = withDrum > 0 && (float) withDrum >= minDrumShareAtBeatPosition * (float) there;
    }
    return inPattern;
}

float findShakerPatternConfidence (const std::vector<OnsetFeatures>& features)
{
    std::vector<float> sure; // as sure of their class as the loop's reference hats
    for (const auto& of : features)
        if (of.knn.best == Inst::Shaker && of.knn.confidence >= minReferenceHatConfidence
            && std::isfinite (of.knn.confidence))
            sure.push_back (of.knn.confidence);
    return sure.size() >= 2 ? quantile (std::move (sure), 0.5f) : 0.0f;
}
