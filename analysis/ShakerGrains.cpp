/*
 * Removes from a loop's onsets those that belong to a shaker's shake rather than being strokes of
 * their own. foldShakerGrains first checks that the k-NN names a shaker often enough. It then
 * drops the onsets endsAShake marks, rebuilds the names, and drops those findSecondBursts marks.
 * Each time it removes the matching features too, so both vectors keep the same indices.
 */
#include "analysis/ShakerGrains.h"

#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>

namespace
{
// The shake's onset and the swell that ends it lie within this time of each other.
constexpr double maxShakeSec = 0.09;
} // namespace

bool loopHoldsAShaker (const std::vector<OnsetFeatures>& features) noexcept
{
    return std::count_if (features.begin(), features.end(),
                          [] (const OnsetFeatures& f) { return f.knn.best == Inst::Shaker; })
           >= minShakerOnsets;
}

bool isSwellOfOneSound (const Onset& onset, bool oneDrum) noexcept
{
    bool any = false, all = true;
    for (int band = 0; band < 3; ++band)
    {
        // A band with zero or NaN strength has no onset here and is ignored; with no band left,
        // any stays false.
        if (! (onset.bandStrength[band] > 0.0f))
            continue;
        any = any || onset.bandSwell[band];
        // The low band never counts as swelling, so in a mix a present low band fails the onset; a
        // stem needs only `any`.
        all = all && onset.bandSwell[band] && band > 0;
    }
    return oneDrum ? any : any && all;
}

bool endsAShake (const std::vector<Onset>& onsets, size_t i, bool loopHoldsShaker, bool oneDrum) noexcept
{
    // The gap is to the previous onset: 1.00 s then 1.07 s gives 0.07 and qualifies, while 1.00
    // then 1.10 does not.
    return loopHoldsShaker && i > 0 && i < onsets.size() && isSwellOfOneSound (onsets[i], oneDrum)
           && onsets[i].time - onsets[i - 1].time <= maxShakeSec;
}

std::vector<bool> findSecondBursts (const std::vector<Onset>& onsets, const std::vector<int>& names)
{
    const size_t n = std::min (onsets.size(), names.size());
    std::vector<bool> second (onsets.size(), false);
    const auto shakeNamed = [&names] (size_t i) { return names[i] == Inst::Shaker || names[i] == Inst::Tamb; };
    std::vector<size_t> bursts;
    std::vector<double> delays;
    for (size_t i = 1; i < n; ++i)
    {
        const double delay = onsets[i].time - onsets[i - 1].time;
        if (! (delay >= minSecondBurstSec && delay <= maxSecondBurstSec) || ! shakeNamed (i)
            || names[i - 1] != Inst::Shaker || ! (onsets[i].strength < onsets[i - 1].strength))
            continue;
        const double next = onsets[i].time + delay;
        bool runOfStrokes = false;
        // An onset named shaker or tambourine one more delay later, within sameBurstDelaySec,
        // makes i part of a run; the scan assumes onsets in time order.
        for (size_t j = i + 1; j < n && onsets[j].time <= next + sameBurstDelaySec; ++j)
            runOfStrokes = runOfStrokes || (std::abs (onsets[j].time - next) <= sameBurstDelaySec && shakeNamed (j));
        if (runOfStrokes)
            continue;
        bursts.push_back (i);
        delays.push_back (delay);
    }
    if ((int) bursts.size() < minSecondBursts)
        return second;
    std::vector<double> sorted = delays;
    // This takes the upper median: delays 0.13, 0.14, 0.14, 0.15, 0.17 give 0.14, so four lie
    // within 0.01 and are marked, and 0.17 is not.
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) (sorted.size() / 2), sorted.end());
    const double typical = sorted[sorted.size() / 2];
    const auto equallyLate = [typical] (double d) { return std::abs (d - typical) <= sameBurstDelaySec; };
    if (std::count_if (delays.begin(), delays.end(), equallyLate) < minSecondBursts)
        return second;
    for (size_t b = 0; b < bursts.size(); ++b)
        if (equallyLate (delays[b]))
            second[bursts[b]] = true;
    return second;
}

void foldShakerGrains (OnsetAnalysis& onsets, std::vector<OnsetFeatures>& features)
{
    if (features.size() != onsets.onsets.size() || ! loopHoldsAShaker (features))
        return;
    // Keeps the onsets (and their features) not marked in `drop`.
    const auto keepUnmarked = [&onsets, &features] (const std::vector<bool>& drop) {
        std::vector<Onset> keptOnsets;
        std::vector<OnsetFeatures> keptFeatures;
        keptOnsets.reserve (onsets.onsets.size());
        keptFeatures.reserve (features.size());
        for (size_t i = 0; i < onsets.onsets.size(); ++i)
        {
            if (drop[i])
                continue;
            keptOnsets.push_back (onsets.onsets[i]);
            keptFeatures.push_back (std::move (features[i]));
        }
        onsets.onsets = std::move (keptOnsets);
        features = std::move (keptFeatures);
    };
    // Every mark is taken before any removal, so each gap is measured to the original previous
    // onset.
    std::vector<bool> lastGrain (onsets.onsets.size());
    for (size_t i = 0; i < onsets.onsets.size(); ++i)
        lastGrain[i] = endsAShake (onsets.onsets, i, true);
    keepUnmarked (lastGrain);
    // A second burst follows its shake, not the shake's last grain: found once those are gone.
    std::vector<int> names (features.size());
    for (size_t i = 0; i < features.size(); ++i)
        names[i] = features[i].knn.best;
    keepUnmarked (findSecondBursts (onsets.onsets, names));
}
