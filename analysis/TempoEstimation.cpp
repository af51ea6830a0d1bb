#include "analysis/TempoEstimation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double priorCentreBpm = 115.0;
constexpr double priorWidthOctaves = 0.55;

// clang-format off
constexpr double candidateBeats[] = { 2, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
// clang-format on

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
} // namespace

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
            double bestScore = -1.0;
            int bestLag = minLag;
            for (int lag = minLag; lag <= maxLag; ++lag)
            {
                const double r = normalisedAutocorrelation (x, energy, lag);
                const double octaves = std::log2 ((framesPerMinute / lag) / priorCentreBpm) / priorWidthOctaves;
                const double score = r * std::exp (-0.5 * octaves * octaves);
                if (score > bestScore)
                {
                    bestScore = score;
                    bestLag = lag;
                }
            }
            f = std::clamp (2.0 * bestScore, 0.0, 1.0);

            double lag = bestLag;
            if (minLag < bestLag && bestLag < maxLag)
            {
                const double a = normalisedAutocorrelation (x, energy, bestLag - 1);
                const double b = normalisedAutocorrelation (x, energy, bestLag);
                const double c = normalisedAutocorrelation (x, energy, bestLag + 1);
                const double den = a - 2.0 * b + c;
                if (std::abs (den) > 1.0e-12)
                    lag += std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
            }
            tempo = framesPerMinute / lag;
        }
    }

    const double period = tempo > 1.0 ? 60.0 / tempo : 0.5;
    const auto& onsets = analysis.onsets;
    const double span = onsets.size() >= 2 ? onsets.back().time - onsets.front().time : 0.0;
    const double beatsExact = tempo * durationSec / 60.0;

    if (tempo >= 55.0 && tempo <= 210.0)
    {
        for (double h : candidateBeats)
        {
            if (span <= h * period * 1.04)
            {
                est.bpm = tempo;
                est.beats = std::max (beatsExact, h);
                const double fit = span > 0.0 ? std::clamp (span / (h * period), 0.0, 1.0) : 0.5;
                est.confidence = std::clamp ((fit * 0.6 + 0.4) * f, 0.0, 1.0);
                return est;
            }
        }
    }

    est.bpm = tempo;
    est.beats = std::max (1.0, std::round (beatsExact * 4.0) * 0.25);
    est.confidence = std::clamp (f * 0.5, 0.0, 1.0);
    return est;
}
