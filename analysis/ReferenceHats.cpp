/*
 * Collects the high-band strength and k-NN confidence of each onset the k-NN names a closed hat
 * with at least the reference confidence, and returns the 0.5 quantile of each list.
 */
#include "analysis/ReferenceHats.h"

#include "dsp/DspRoutines.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

HatReference findReferenceHats (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features)
{
    const size_t n = std::min (onsets.size(), features.size());
    std::vector<float> hatStrengths, hatConfidences;
    for (size_t i = 0; i < n; ++i)
    {
        const auto& knn = features[i].knn;
        // Non-finite values are left out so that they cannot shift the quantiles.
        if (knn.best == Inst::HatC && knn.confidence >= minReferenceHatConfidence && std::isfinite (onsets[i].bandStrength[2])
            && std::isfinite (knn.confidence))
        {
            hatStrengths.push_back (onsets[i].bandStrength[2]);
            hatConfidences.push_back (knn.confidence);
        }
    }
    if (hatStrengths.size() < 2)
        return {};
    HatReference r;
    r.strength = quantile (std::move (hatStrengths), 0.5f);
    r.confidence = quantile (std::move (hatConfidences), 0.5f);
    // A median strength of zero, below zero or NaN gives the same all-zero result as too few hats.
    if (! (r.strength > 0.0f))
        return {};
    return r;
}
