#include "analysis/MetricalCues.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double twoPi = 6.283185307179586;
// A backbeat is a figure that repeats: two bars of it at least, so that the odd snare of a
// fill or a syncopated figure does not decide.
constexpr int minStrokes = 4;

// How loud a backbeat stroke's mid and high bands stand at least, against its low band. A kick
// struck with a hat often reaches 0.8-1.0 of its low band in the mid band and, counted as a
// stroke on the beat, hid the snares between the beats of a fast breakbeat read at half its
// tempo (a swung boom-bap groove at 160 read at 80); a snare's mid band stands well above its
// low band. Measured on the recorded kits no rule was tuned on: tempo Acc1 .829 -> .840 (nine
// loops right, none lost); tuning kits .804 -> .809, where 0.9 and 1.0 did best (0.75 .804, 1.1
// .807, 1.25 .802, 1.5 .796). The factory round trip does not change (.922).
constexpr double minBackbeatMidOverLow = 1.0;

// The onsets' weights summed as unit phasors of the cycle `cycle`: its length over the total
// weight says how tightly they keep to one phase of it, its angle which phase that is.
std::complex<double> phaseResultant (const std::vector<Onset>& onsets, const std::vector<double>& weights, double cycle)
{
    std::complex<double> sum;
    for (size_t i = 0; i < onsets.size(); ++i)
        if (weights[i] > 0.0)
            sum += std::polar (weights[i], twoPi * std::fmod (onsets[i].time / cycle, 1.0));
    return sum;
}

double totalOf (const std::vector<double>& weights)
{
    double total = 0.0;
    for (double w : weights)
        total += w;
    return total;
}

// A backbeat keeps time: the share of the gaps between its strokes that match their median gap
// (within a tenth). Strokes scattered over a loop (an experimental figure, percussion in
// free phrases) show no backbeat to place, wherever they fall.
double strokeRegularity (const std::vector<double>& times)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back (times[i] - times[i - 1]);
    if (gaps.empty())
        return 0.0;
    std::vector<double> sorted (gaps);
    std::sort (sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    int matching = 0;
    for (double g : gaps)
        matching += std::abs (g - median) <= 0.1 * median;
    return (double) matching / (double) gaps.size();
}

// A candidate period comes from an autocorrelation lag or the clip's length and may be off by a
// fraction of a percent, which over a long loop's sixty-odd sixteenths moves the grid by half a
// step. The step is taken where the onsets keep their phase best, within 2 % of the candidate's.
double settledStep (const std::vector<Onset>& onsets, const std::vector<double>& weights, double step)
{
    double best = step, bestLength = -1.0;
    for (int k = -20; k <= 20; ++k)
    {
        const double s = step * (1.0 + 0.001 * k);
        const double length = std::abs (phaseResultant (onsets, weights, s));
        if (length > bestLength + 1.0e-12)
        {
            bestLength = length;
            best = s;
        }
    }
    return best;
}
} // namespace

SixteenthGrid measureSixteenthGrid (const std::vector<Onset>& onsets, double period)
{
    SixteenthGrid grid;
    if (onsets.size() < 4 || ! (period > 0.0) || ! std::isfinite (period))
        return grid;
    // Soft strokes count nearly as much as loud ones: the running hats and shakers that fill
    // the sixteenths are the quiet part of a groove.
    std::vector<double> weights (onsets.size());
    for (size_t i = 0; i < onsets.size(); ++i)
        weights[i] = std::sqrt (std::max (0.0f, onsets[i].strength));
    const double total = totalOf (weights);
    if (! (total > 0.0))
        return grid;

    const double step = settledStep (onsets, weights, period / 4.0);
    const double phase = std::arg (phaseResultant (onsets, weights, step)) / twoPi;
    double on = 0.0, even = 0.0, odd = 0.0;
    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const double q = onsets[i].time / step - phase;
        const double k = std::round (q);
        // Full weight within a tenth of a step (timing and detection jitter), none from four
        // tenths on (a thirty-second's place lies half a step away); swing sits in between.
        const double near = std::clamp (1.0 - (std::abs (q - k) - 0.1) / 0.3, 0.0, 1.0);
        const double w = weights[i] * near;
        on += w;
        (std::fmod (std::abs (k), 2.0) < 0.5 ? even : odd) += w;
        ++grid.onsets;
    }
    grid.onGrid = std::clamp (on / total, 0.0, 1.0);
    grid.between = on > 0.0 ? std::min (even, odd) / on : 0.0;
    return grid;
}

double sixteenthGridFit (const std::vector<Onset>& onsets, double period)
{
    const auto grid = measureSixteenthGrid (onsets, period);
    if (grid.onsets < 8)
        return 1.0;
    // A few strokes between the eighths in a bar already show the sixteenth level in use.
    const double used = std::min (1.0, grid.between / 0.12);
    // The grid must hold the groove before its finest level says anything: at a tempo unrelated
    // to the groove the onsets scatter over the steps and half of them land between the eighths
    // by chance.
    const double held = grid.onGrid * grid.onGrid;
    return held * held * (0.35 + 0.65 * used);
}

double backbeatFit (const std::vector<Onset>& onsets, double period)
{
    if (onsets.size() < 4 || ! (period > 0.0) || ! std::isfinite (period))
        return 1.0;
    // Snares and claps sound in the mid and the high band together, at least as loud there as in
    // the low band (a kick, alone or with a cymbal over it, is no backbeat; a hat or a shaker
    // barely reaches the mid band). Only the loud ones count: the backbeat is the groove's
    // strongest stroke after the kick, and ghost notes sit anywhere.
    std::vector<double> snare (onsets.size());
    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const auto& b = onsets[i].bandStrength;
        const double both = std::max (0.0f, std::min (b[1], b[2]));
        snare[i] = both >= minBackbeatMidOverLow * b[0] ? both : 0.0;
    }
    const double loudest = *std::max_element (snare.begin(), snare.end());
    if (! (loudest > 0.0))
        return 1.0;

    // A loop is cut on its first beat: the beats are counted from its first onset.
    const double anchor = onsets.front().time;
    double onBeat = 0.0, offBeat = 0.0;
    std::vector<double> times;
    for (size_t i = 0; i < onsets.size(); ++i)
    {
        if (snare[i] < 0.5 * loudest)
            continue;
        const double beats = (onsets[i].time - anchor) / period;
        const double frac = beats - std::floor (beats);
        const double fromBeat = std::min (frac, 1.0 - frac);
        times.push_back (onsets[i].time);
        if (fromBeat < 0.15)
            onBeat += snare[i];
        else if (std::abs (frac - 0.5) < 0.15)
            offBeat += snare[i];
    }
    if ((int) times.size() < minStrokes || ! (onBeat + offBeat > 0.0))
        return 1.0;
    const double offness = std::max (0.0, (offBeat - onBeat) / (offBeat + onBeat));
    return 1.0 - 0.7 * offness * strokeRegularity (times);
}
