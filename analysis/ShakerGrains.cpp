#include "analysis/ShakerGrains.h"

#include "model/InstrumentTable.h"

#include <algorithm>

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
        if (! (onset.bandStrength[band] > 0.0f))
            continue;
        any = any || onset.bandSwell[band];
        all = all && onset.bandSwell[band] && band > 0;
    }
    return oneDrum ? any : any && all;
}

bool endsAShake (const std::vector<Onset>& onsets, size_t i, bool loopHoldsShaker, bool oneDrum) noexcept
{
    return loopHoldsShaker && i > 0 && i < onsets.size() && isSwellOfOneSound (onsets[i], oneDrum)
           && onsets[i].time - onsets[i - 1].time <= maxShakeSec;
}

void foldShakerGrains (OnsetAnalysis& onsets, std::vector<OnsetFeatures>& features)
{
    if (features.size() != onsets.onsets.size() || ! loopHoldsAShaker (features))
        return;
    std::vector<Onset> keptOnsets;
    std::vector<OnsetFeatures> keptFeatures;
    keptOnsets.reserve (onsets.onsets.size());
    keptFeatures.reserve (features.size());
    for (size_t i = 0; i < onsets.onsets.size(); ++i)
    {
        if (endsAShake (onsets.onsets, i, true))
            continue;
        keptOnsets.push_back (onsets.onsets[i]);
        keptFeatures.push_back (std::move (features[i]));
    }
    onsets.onsets = std::move (keptOnsets);
    features = std::move (keptFeatures);
}
