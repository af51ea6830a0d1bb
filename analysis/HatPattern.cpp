#include "analysis/HatPattern.h"

#include "analysis/ReferenceHats.h"
#include "dsp/DspRoutines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// How far from a grid point an onset may lie and still sit on it: swing moves the off-beat
// eighth by up to a fifth of its length.
constexpr double gridToleranceShare = 0.2;
constexpr double maxGridToleranceSec = 0.06;

// Share of the onsets at one place in the beat that must carry a hat for the pattern to count
// as playing there: off-beat hats must not fill the beats between them.
constexpr float minHatShareAtBeatPosition = 0.2f;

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

std::vector<bool> findHatPattern (const std::vector<Onset>& onsets, const std::vector<bool>& hasHat, double beatSec)
{
    const size_t n = std::min (onsets.size(), hasHat.size());
    std::vector<bool> inPattern (hasHat.size(), false);
    if (! (std::isfinite (beatSec) && beatSec > 0.0))
        return inPattern;
    const double step = 0.5 * beatSec;
    const double tolerance = std::min (gridToleranceShare * step, maxGridToleranceSec);

    // (time, carries a hat) in time order, whatever order the onsets come in.
    std::vector<std::pair<double, bool>> byTime;
    byTime.reserve (n);
    for (size_t i = 0; i < n; ++i)
        if (std::isfinite (onsets[i].time))
            byTime.push_back ({ onsets[i].time, hasHat[i] });
    std::sort (byTime.begin(), byTime.end());
    // Onsets within the tolerance of t: (with a hat, all).
    const auto near = [&] (double t) {
        auto it = std::lower_bound (byTime.begin(), byTime.end(), std::make_pair (t - tolerance, false));
        int hats = 0, all = 0;
        for (; it != byTime.end() && it->first <= t + tolerance; ++it)
        {
            ++all;
            hats += it->second ? 1 : 0;
        }
        return std::make_pair (hats, all);
    };
    for (size_t i = 0; i < n; ++i)
    {
        const double t = onsets[i].time;
        const float high = onsets[i].bandStrength[2];
        if (! std::isfinite (t) || ! (std::isfinite (high) && high > 0.0f))
            continue;
        // A hat an eighth before or after: the pattern goes on where a drum hides the hat on
        // one side as well (a clap on the beat, a tambourine a swung sixteenth before the hat).
        if (near (t - step).first == 0 && near (t + step).first == 0)
            continue;
        // The same place in the beats around it.
        int there = 0, withHat = 0;
        for (int k = -beatsCompared; k <= beatsCompared; ++k)
        {
            if (k == 0)
                continue;
            const auto [hats, all] = near (t + k * beatSec);
            withHat += hats;
            there += all;
        }
        inPattern[i] = withHat > 0 && (float) withHat >= minHatShareAtBeatPosition * (float) there;
    }
    return inPattern;
}
