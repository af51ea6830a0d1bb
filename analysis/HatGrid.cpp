/*
 * Reads an eighth-note grid from the times of the onsets the k-NN names a high timekeeper, and
 * flags each onset that lies off it. The grid counts only when every gap between neighbouring
 * sorted high strokes is close to a whole number of eighths. Each onset is then measured against
 * its nearest high stroke.
 */
#include "analysis/HatGrid.h"

#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far a time span lies from a whole number of eighths, as a share of an eighth: 0..0.5.
double offTheEighths (double span, double eighth) noexcept
{
    const double eighths = span / eighth;
    // Example: a 0.375 s gap with 0.25 s eighths is 1.5 eighths and lies 0.5 off.
    return std::abs (eighths - std::round (eighths));
}

bool isHighTimekeeper (int inst) noexcept
{
    return inst == Inst::HatC || inst == Inst::Ride || inst == Inst::Tamb || inst == Inst::Shaker;
}
} // namespace

std::vector<bool> findOnsetsOffTheHatGrid (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                           double beatSec)
{
    const size_t n = std::min (onsets.size(), features.size());
    // Sized to all onsets, so onsets without features stay false.
    std::vector<bool> off (onsets.size(), false);
    if (! (beatSec > 0.0 && std::isfinite (beatSec)))
        return off;
    const double eighth = beatSec / 2.0;

    std::vector<double> highStrokes;
    for (size_t i = 0; i < n; ++i)
        if (isHighTimekeeper (features[i].knn.best) && std::isfinite (onsets[i].time))
            highStrokes.push_back (onsets[i].time);
    if ((int) highStrokes.size() < minStrokesForTheHatGrid)
        return off;
    std::sort (highStrokes.begin(), highStrokes.end());
    for (size_t k = 1; k < highStrokes.size(); ++k)
        if (offTheEighths (highStrokes[k] - highStrokes[k - 1], eighth) > hatGridTolerance)
            return off;

    for (size_t i = 0; i < n; ++i)
    {
        const double t = onsets[i].time;
        if (! std::isfinite (t))
            continue;
        const auto after = std::lower_bound (highStrokes.begin(), highStrokes.end(), t);
        double nearest = after != highStrokes.end() ? *after : highStrokes.back();
        // A tie goes to the later stroke. Example: with strokes at 1.0 and 1.5 and t = 1.2, 0.2 <
        // 0.3 picks 1.0.
        if (after != highStrokes.begin() && (after == highStrokes.end() || t - *std::prev (after) < *after - t))
            nearest = *std::prev (after);
        off[i] = offTheEighths (t - nearest, eighth) > hatGridTolerance;
    }
    return off;
}
