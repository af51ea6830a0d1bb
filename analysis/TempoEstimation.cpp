#include "analysis/TempoEstimation.h"

#include "analysis/MetricalCues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double priorCentreBpm = 115.0;
constexpr double priorWidthOctaves = 0.55;
constexpr double finerPulsePenalty = 0.9;
constexpr double weakPeriodicity = 0.15; // the autocorrelation a candidate counts with at least
constexpr double ambiguityWeight = 0.6;  // the confidence lost when two metrical levels score alike

double tempoPrior (double bpm) noexcept
{
    const double octaves = std::log2 (bpm / priorCentreBpm) / priorWidthOctaves;
    return std::exp (-0.5 * octaves * octaves);
}

// A loop is cut on the beat: 1 when the clip holds a whole number of beats at the tempo,
// falling to 0 half a beat away from one.
double wholeBeatFit (double beats) noexcept
{
    if (! (beats >= 1.0))
        return 0.0;
    const double whole = std::round (beats);
    const double off = std::abs (beats - whole);
    const double near = std::max (0.0, 1.0 - 2.0 * off);
    // Loops run in bars: four beats or a multiple is likelier than two, two than one.
    const double metre = std::fmod (whole, 4.0) == 0.0 ? 1.0 : std::fmod (whole, 2.0) == 0.0 ? 0.7 : 0.4;
    return near * near * metre;
}

// The typical time between the loop's accents: the onsets whose low band is strong (kicks,
// toms, snare bodies; hats, shakers and the mid-band ring of cymbals do not count). 0 when
// too few.
double medianAccentGap (const std::vector<Onset>& onsets)
{
    float loudest = 0.0f;
    for (const auto& o : onsets)
        loudest = std::max (loudest, o.bandStrength[0]);
    if (! (loudest > 0.0f))
        return 0.0;
    std::vector<double> gaps;
    double last = -1.0;
    for (const auto& o : onsets)
        if (o.bandStrength[0] >= 0.4f * loudest)
        {
            if (last >= 0.0 && o.time - last > 0.05)
                gaps.push_back (o.time - last);
            last = o.time;
        }
    if (gaps.size() < 3)
        return 0.0;
    std::sort (gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

// Drummers accent the beat: kicks and snares lie about a beat apart. Between two metrical
// levels the one whose beat is nearer the typical accent spacing is favoured. Accents two
// beats apart are a common groove (a half-time kick and snare); accents half a beat apart
// all through a loop are not (kick and snare trading eighths is a fill, not a groove), so a
// beat that would make them so is judged more strictly.
double accentSpacingFit (double accentGap, double bpm) noexcept
{
    if (! (accentGap > 0.0) || ! (bpm > 0.0))
        return 1.0;
    const double beats = std::log2 (accentGap * bpm / 60.0);
    const double octaves = beats / (beats < 0.0 ? 0.6 : 1.2);
    return std::exp (-0.5 * octaves * octaves);
}

// Grooves rarely run a steady pulse finer than sixteenths: when most onsets of a loop
// follow one another faster than a sixteenth of a candidate beat, that beat is a slower
// relative of the real one (a 160 BPM loop of sixteenth hats read at 80 would be all
// thirty-seconds). A fill's short roll weighs little against the loop's running pulse.
double subdivisionFit (const std::vector<Onset>& onsets, double period) noexcept
{
    if (! (period > 0.0))
        return 1.0;
    int gaps = 0, finer = 0;
    for (size_t i = 1; i < onsets.size(); ++i)
    {
        const double gap = onsets[i].time - onsets[i - 1].time;
        if (! (gap > 0.03)) // flams and doubled detections say nothing about the pulse
            continue;
        ++gaps;
        if (gap < 0.75 * period / 4.0)
            ++finer;
    }
    if (gaps < 4)
        return 1.0;
    const double share = (double) finer / gaps;
    return std::max (0.0, 1.0 - finerPulsePenalty * share);
}

// A parabola through the autocorrelation around a peak lag, within half a lag.
double refineLag (const std::vector<double>& r, int lag, int minLag, int maxLag) noexcept
{
    if (lag <= minLag || lag >= maxLag || lag + 1 >= (int) r.size())
        return lag;
    const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
    const double den = a - 2.0 * b + c;
    if (std::abs (den) <= 1.0e-12)
        return lag;
    return lag + std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
}

double laggedProduct (const std::vector<float>& x, int lag) noexcept
{
    const int n = (int) x.size();
    double sum = 0.0;
    for (int j = 0; j + lag < n; ++j)
        sum += (double) x[(size_t) (j + lag)] * (double) x[(size_t) j];
    return sum;
}

bool isPositiveFinite (double v) noexcept
{
    return v > 0.0 && std::isfinite (v);
}

// The best score of a tempo at another metrical level than the chosen one (more than 4 %
// away), as a share of the chosen one's: 0 when none came near, 1 when one scored as well.
double rivalShare (const std::vector<std::pair<double, double>>& judged, double chosenBpm, double chosenScore) noexcept
{
    if (! (chosenScore > 0.0))
        return 0.0;
    double rival = 0.0;
    for (const auto& [bpm, score] : judged)
        if (std::abs (bpm / chosenBpm - 1.0) > 0.04)
            rival = std::max (rival, score);
    return std::clamp (rival / chosenScore, 0.0, 1.0);
}
} // namespace

double beatGridFit (const std::vector<Onset>& onsets, double period)
{
    if (onsets.size() < 2 || ! isPositiveFinite (period))
        return 0.0;
    double total = 0.0;
    for (const auto& o : onsets)
        total += std::max (0.0f, o.strength);
    if (! (total > 0.0))
        return 0.0;

    // The grid is anchored on one of the strongest onsets; the best anchor counts.
    std::vector<size_t> order (onsets.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return onsets[a].strength > onsets[b].strength; });
    const double tolerance = 0.08 * period;
    double best = 0.0;
    for (size_t k = 0; k < std::min<size_t> (6, order.size()); ++k)
    {
        const double anchor = onsets[order[k]].time;
        double on = 0.0;
        for (const auto& o : onsets)
        {
            const double phase = (o.time - anchor) / period;
            if (std::abs (phase - std::round (phase)) * period <= tolerance)
                on += std::max (0.0f, o.strength);
        }
        best = std::max (best, on / total);
    }
    return std::clamp (best, 0.0, 1.0);
}

double envelopeEnergy (const std::vector<float>& values)
{
    double sum = 0.0;
    for (float v : values)
        sum += (double) v * (double) v;
    return sum;
}

double normalisedAutocorrelation (const std::vector<float>& x, double energy, int lag)
{
    const int n = (int) x.size();
    if (lag < 0 || lag >= n)
        return 0.0;
    return laggedProduct (x, lag) / (std::max (energy, 1.0) * (double) (n - lag) / (double) n);
}

TempoEstimate estimateTempo (const OnsetAnalysis& analysis, double durationSec, double manualBpm, double fixedBeats)
{
    TempoEstimate est;
    if (! isPositiveFinite (durationSec))
        return est;

    if (isPositiveFinite (fixedBeats))
    {
        est.beats = fixedBeats;
        est.confidence = 1.0;
        est.bpm = isPositiveFinite (manualBpm) ? manualBpm : fixedBeats * 60.0 / durationSec;
        return est;
    }
    if (isPositiveFinite (manualBpm))
    {
        est.bpm = manualBpm;
        est.confidence = 1.0;
        est.beats = std::max (1.0, std::round (manualBpm * durationSec / 60.0 * 4.0) * 0.25);
        return est;
    }

    double tempo = 120.0;
    double f = 0.0;
    double ambiguity = 0.0; // how close the best other metrical level came, 0..1
    const std::vector<float>& env = analysis.envelope;
    const int n = (int) env.size();
    if (n > 64 && isPositiveFinite (analysis.frameRate))
    {
        double total = 0.0;
        for (float v : env)
            total += v;
        const float mean = (float) (total / n);
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = env[(size_t) i] - mean;
        const double energy = envelopeEnergy (x);
        const double framesPerMinute = analysis.frameRate * 60.0;
        const int minLag = std::max (1, (int) std::min (framesPerMinute / 200.0, 1.0e9));
        const int maxLag = std::min ((int) std::min (framesPerMinute / 55.0, 1.0e9), n / 2);

        // A clip too short for the slowest lag leaves the range empty: it keeps the fallback
        // tempo with no confidence, as the shortest clips do, instead of reporting the
        // fastest lag as if it had won.
        if (minLag <= maxLag)
        {
            std::vector<double> r ((size_t) (maxLag + 2), 0.0);
            for (int lag = minLag; lag <= std::min (maxLag + 1, n - 1); ++lag)
                r[(size_t) lag] = normalisedAutocorrelation (x, energy, lag);

            double bestScore = 0.0;
            int bestLag = -1;
            for (int lag = minLag; lag <= maxLag; ++lag)
            {
                const double score = r[(size_t) lag] * tempoPrior (framesPerMinute / lag);
                if (score > bestScore)
                {
                    bestScore = score;
                    bestLag = lag;
                }
            }

            // Nothing repeats (silence, DC, a single hit): no lag scores above 0, so the clip
            // keeps the fallback tempo with no confidence rather than the fastest lag.
            if (bestLag > 0)
            {
                f = std::clamp (2.0 * bestScore, 0.0, 1.0);

                // The autocorrelation cannot tell a pulse from its metrical relatives: a loop
                // at 170 BPM repeats every 1.5 beats as well. Each relative of the winning lag
                // is moved to its own nearby peak and judged by how well the onsets sit on its
                // beat grid, still weighted by the prior.
                // The clip's own length proposes the tempi at which it holds a whole number
                // of bars or half bars.
                std::vector<std::pair<double, double>> candidates; // lag, how far its peak may lie
                for (double ratio : { 1.0, 0.5, 2.0, 2.0 / 3.0, 1.5 })
                    candidates.push_back ({ bestLag * ratio, 0.03 });
                for (int beats = 2; beats <= 64; beats += 2)
                {
                    const double bpm = beats * 60.0 / durationSec;
                    if (bpm >= 55.0 && bpm <= 210.0)
                        candidates.push_back ({ framesPerMinute / bpm, 0.01 });
                }

                const double accentGap = medianAccentGap (analysis.onsets);
                double bestJudged = -1.0;
                double chosenLag = bestLag;
                std::vector<std::pair<double, double>> judgedTempi; // bpm, score
                for (const auto& [candidate, spread] : candidates)
                {
                    const int centre = (int) std::lround (candidate);
                    if (centre < minLag || centre > maxLag)
                        continue;
                    const int reach = std::max (1, (int) std::lround (centre * spread));
                    int peak = centre;
                    for (int lag = std::max (minLag, centre - reach); lag <= std::min (maxLag, centre + reach); ++lag)
                        if (r[(size_t) lag] > r[(size_t) peak])
                            peak = lag;
                    // A sparse groove that repeats by the bar (a half-time kick and snare
                    // with a few hats between) may have nothing lined up one beat apart: its
                    // beat lag shows no periodicity at all, though the clip's length, the
                    // onsets' grid and the accents all name it. Such a tempo is not ruled out
                    // but weighed as weakly periodic, at its own lag (there is no peak to move
                    // to).
                    const bool periodic = r[(size_t) peak] > weakPeriodicity;
                    const double periodicity = periodic ? r[(size_t) peak] : weakPeriodicity;
                    const double refined = periodic ? refineLag (r, peak, minLag, maxLag) : candidate;
                    const double bpm = framesPerMinute / refined;
                    const double judged = periodicity * tempoPrior (bpm)
                                          * (0.25 + beatGridFit (analysis.onsets, 60.0 / bpm))
                                          * (0.25 + wholeBeatFit (bpm * durationSec / 60.0))
                                          * accentSpacingFit (accentGap, bpm)
                                          * subdivisionFit (analysis.onsets, 60.0 / bpm)
                                          * sixteenthGridFit (analysis.onsets, 60.0 / bpm)
                                          * backbeatFit (analysis.onsets, 60.0 / bpm);
                    judgedTempi.push_back ({ bpm, judged });
                    if (judged > bestJudged)
                    {
                        bestJudged = judged;
                        chosenLag = refined;
                    }
                }
                tempo = framesPerMinute / chosenLag;
                ambiguity = rivalShare (judgedTempi, tempo, bestJudged);
            }
        }
    }

    const double period = tempo > 1.0 ? 60.0 / tempo : 0.5;
    const auto& onsets = analysis.onsets;
    const double span = onsets.size() >= 2 ? onsets.back().time - onsets.front().time : 0.0;

    // A loop holds a whole number of beats. When the estimate lies within 2 % of a whole
    // number, the clip is taken as cut on the beat and the tempo follows its length exactly;
    // otherwise the beats are the whole beats the audio holds.
    double beatsExact = tempo * durationSec / 60.0;
    double wholeBeats = std::max (1.0, std::round (beatsExact));
    if (f > 0.0 && std::abs (wholeBeats - beatsExact) <= 0.02 * beatsExact && wholeBeats >= 2.0)
    {
        tempo = wholeBeats * 60.0 / durationSec;
        beatsExact = wholeBeats;
    }
    else if (wholeBeats > beatsExact && wholeBeats > 1.0)
        wholeBeats -= 1.0;

    est.bpm = tempo;
    est.beats = wholeBeats;
    const double fit = span > 0.0 ? std::clamp (span / (std::max (1.0, wholeBeats) * period), 0.0, 1.0) : 0.5;
    est.confidence = tempo >= 55.0 && tempo <= 210.0 ? std::clamp ((fit * 0.6 + 0.4) * f, 0.0, 1.0)
                                                     : std::clamp (f * 0.5, 0.0, 1.0);
    // A repeating loop is periodic at its half and double tempo too: how strongly it repeats
    // says little about which level is the beat. When another level scored nearly as well,
    // the estimate is a guess between the two and says so.
    est.confidence *= 1.0 - ambiguityWeight * ambiguity * ambiguity;
    return est;
}
