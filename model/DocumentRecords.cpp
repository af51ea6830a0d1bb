/*
 * Maps times in seconds onto a tempo grid for quantizing hits. A grid step is a 1/division note at
 * the given tempo. quantizeTime pulls a time toward one grid line by the strength and delays odd
 * lines by the swing. snapToGrid chooses that line, against the swung grid when swing is on.
 * Without a positive division and tempo, every function returns its input time, or index 0.
 */
#include "model/DocumentRecords.h"

#include <algorithm>
#include <cmath>

namespace
{
bool hasGrid (double bpm, const QuantizeSettings& q) noexcept
{
    return q.division > 0 && bpm > 0.0;
}

double gridSeconds (double bpm, const QuantizeSettings& q) noexcept
{
    // At 120 bpm with division 16, a step is (4/16) * 0.5 = 0.125 s.
    return (4.0 / q.division) * (60.0 / bpm);
}

double swingSteps (const QuantizeSettings& q) noexcept
{
    return q.swing ? (double) std::clamp (q.swingAmount, 0.0f, 0.5f) : 0.0;
}

bool isOdd (std::int64_t index) noexcept
{
    // In C++, -3 % 2 is -1, so negative indices fail this test.
    return index % 2 == 1; // a negative index never swings
}
} // namespace

std::int64_t getGridIndex (double t, double bpm, const QuantizeSettings& q) noexcept
{
    if (! hasGrid (bpm, q))
        return 0;
    return (std::int64_t) std::llround (t / gridSeconds (bpm, q));
}

double quantizeTime (double t, double bpm, const QuantizeSettings& q, std::int64_t gridIndex) noexcept
{
    if (! hasGrid (bpm, q))
        return t;

    const double grid = gridSeconds (bpm, q);
    const double target = (double) gridIndex * grid;
    const double strength = (double) std::clamp (q.strength, 0.0f, 1.0f);
    double out = t + (target - t) * strength;
    if (isOdd (gridIndex))
        out += swingSteps (q) * grid;
    return out;
}

double snapToGrid (double t, double bpm, const QuantizeSettings& q) noexcept
{
    if (! hasGrid (bpm, q))
        return t;

    const double swing = swingSteps (q);
    if (swing <= 0.0)
        return quantizeTime (t, bpm, q, getGridIndex (t, bpm, q));

    // Nearest line of the swung grid (odd lines sit `swing` steps late). Ties go to the later
    // line, as rounding halves away from zero does for positive times.
    const double grid = gridSeconds (bpm, q);
    const double x = t / grid;
    // Above about 1e15 steps, a double can no longer tell neighbouring lines apart and the integer
    // cast risks overflow, so such times pass through unsnapped.
    if (! std::isfinite (x) || std::abs (x) > 1.0e15)
        return t;
    const auto base = (std::int64_t) std::floor (x);
    std::int64_t best = base;
    double bestDistance = INFINITY;
    // Swing shifts an odd line by at most half a step, so the nearest swung line always lies
    // within base-1..base+2. The "<=" lets a later line win a tie.
    for (std::int64_t i = base - 1; i <= base + 2; ++i)
    {
        const double line = (double) i + (isOdd (i) ? swing : 0.0);
        const double distance = std::abs (x - line);
        if (distance <= bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    const double unswung = t - (isOdd (best) ? swing * grid : 0.0);
    return quantizeTime (unswung, bpm, q, best);
}
