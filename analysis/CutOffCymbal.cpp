/*
 * Measures how a cymbal's 5-16 kHz band grows after an onset near the end of the audio, and flags
 * a build-up of 1.5 dB or more. Only the stretch from filterMargin before the onset to the end is
 * filtered. The mean square of the first 40 ms is compared with the mean square of the rest, up to
 * 100 ms, in dB.
 */
#include "analysis/CutOffCymbal.h"

#include "analysis/BandFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double highLowHz = 5000.0;
constexpr double highHighHz = 16000.0;

constexpr int headSamples = 1764;       // 40 ms
constexpr int bodyEndSamples = 4410;    // 100 ms
constexpr int minLeftSamples = 2205;    // 50 ms: less leaves too little after the head
constexpr int maxLeftSamples = 11025;   // 250 ms: more leaves room for the decay
constexpr int filterMargin = 2048;      // settles the filter before the head

constexpr float minBuildUpDb = 1.5f;
} // namespace

float measureCutOffBuildUpDb (const std::vector<float>& mono, int startSample)
{
    const int n = (int) mono.size();
    const int left = n - startSample;
    // With at least 2205 samples left, the 1764-sample head always fits inside the audio; only the
    // body needs clipping to n.
    if (startSample < 0 || left < minLeftSamples || left > maxLeftSamples)
        return std::numeric_limits<float>::quiet_NaN();

    const int w0 = std::max (0, startSample - filterMargin);
    const auto high = zeroPhaseBandFilter (std::vector<float> (mono.begin() + w0, mono.end()), sampleRate, highLowHz,
                                           highHighHz);
    // Indices are absolute sample numbers, shifted by w0 into the filtered copy.
    const auto meanSquare = [&] (int from, int to) {
        double e = 0.0;
        for (int k = from; k < to; ++k)
        {
            const double x = (double) high[(size_t) (k - w0)];
            e += x * x;
        }
        return e / std::max (1, to - from);
    };
    // The floor keeps silence from taking the log of zero: with both means at zero the ratio is 1,
    // so the build-up is 0 dB.
    constexpr double floor = 1.0e-14;
    const double head = meanSquare (startSample, startSample + headSamples);
    const double body = meanSquare (startSample + headSamples, std::min (n, startSample + bodyEndSamples));
    // A body mean square twice the head's gives about +3 dB, which counts as a cut-off cymbal.
    const float db = (float) (10.0 * std::log10 ((body + floor) / (head + floor)));
    return std::isfinite (db) ? db : std::numeric_limits<float>::quiet_NaN();
}

bool isCutOffCymbal (float buildUpDb) noexcept
{
    return buildUpDb >= minBuildUpDb;
}
