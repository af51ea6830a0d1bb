#include "analysis/HatGrid.h"

#include "analysis/ReferenceHats.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far a time span lies from a whole number of eighths, as a share of an eighth: 0..0.5.
double offTheEighths (double span, double eighth) noexcept
{
    const double eighths = span / eighth;
    return std::abs (eighths - std::round (eighths));
}
} // namespace

std::vector<bool> findOnsetsOffTheHatGrid (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                           double beatSec)
{
    const size_t n = std::min (onsets.size(), features.size());
    std::vector<bool> off (onsets.size(), false);
    if (! (beatSec > 0.0 && std::isfinite (beatSec)))
        return off;
    const double eighth = beatSec / 2.0;

    std::vector<double> sureHats;
    for (size_t i = 0; i < n; ++i)
    {
        const auto& knn = features[i].knn;
        if (knn.best == Inst::HatC && knn.confidence >= minReferenceHatConfidence && std::isfinite (onsets[i].time))
            sureHats.push_back (onsets[i].time);
    }
    if ((int) sureHats.size() < minSureHatsForTheGrid)
        return off;
    std::sort (sureHats.begin(), sureHats.end());
    for (size_t k = 1; k < sureHats.size(); ++k)
        if (offTheEighths (sureHats[k] - sureHats[k - 1], eighth) > hatGridTolerance)
            return off;

    for (size_t i = 0; i < n; ++i)
    {
        const double t = onsets[i].time;
        if (! std::isfinite (t))
            continue;
        const auto after = std::lower_bound (sureHats.begin(), sureHats.end(), t);
        double nearest = after != sureHats.end() ? *after : sureHats.back();
        if (after != sureHats.begin() && (after == sureHats.end() || t - *std::prev (after) < *after - t))
            nearest = *std::prev (after);
        off[i] = offTheEighths (t - nearest, eighth) > hatGridTolerance;
    }
    return off;
}
