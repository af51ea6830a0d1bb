/*
 * Marks closed-hat onsets whose 4-12 kHz wash still rings 80-130 ms after the stroke.
 * measureHatWash compares that wash with the stroke and with the 30 ms before it, isRideWash
 * applies the dB limits, and findRidesUnderHats keeps the marks only when enough onsets show them.
 */
#include "analysis/RideUnderHat.h"

#include "analysis/BandFilter.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double washLowHz = 4000.0;
constexpr double washHighHz = 12000.0;

constexpr int beforeSamples = 1323; // 30 ms
constexpr int filterMargin = 2048;  // settles the filter at both ends
} // namespace

HatWash measureHatWash (const std::vector<float>& mono, int startSample)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const int n = (int) mono.size();
    // The before window needs 1323 samples ahead of the stroke, and the wash window ends 5733
    // samples after it; both must lie inside the signal.
    if (startSample < beforeSamples || startSample > n - washWindowEndSamples)
        return { nan, nan };

    const auto rms = bandRmsAround (mono, startSample, sampleRate, washLowHz, washHighHz,
                                    { { 0, strokeWindowSamples }, { -beforeSamples, 0 }, { washWindowStartSamples, washWindowEndSamples } },
                                    filterMargin);
    // The floor keeps the logarithms finite on silence. A stroke RMS of 0.1 and a wash of 0.02
    // give leftDb of about -14, short of the -13 dB a ride needs.
    constexpr float floor = 1.0e-7f;
    const float stroke = rms[0] + floor, before = rms[1] + floor, wash = rms[2] + floor;
    const float leftDb = 20.0f * std::log10 (wash / stroke);
    const float newDb = 20.0f * std::log10 (wash / before);
    if (! std::isfinite (leftDb) || ! std::isfinite (newDb))
        return { nan, nan };
    return { leftDb, newDb };
}

bool isRideWash (const HatWash& wash) noexcept
{
    return wash.leftDb >= minRideWashLeftDb && wash.newDb >= minRideWashNewDb;
}

std::vector<float> findRidesUnderHats (const std::vector<float>& mono, const std::vector<Onset>& onsets,
                                       const std::vector<OnsetFeatures>& features)
{
    const size_t n = std::min (onsets.size(), features.size());
    // The result is sized by features, so entries past the onset count stay 0.
    std::vector<float> ride (features.size(), 0.0f);
    int found = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (features[i].knn.best != Inst::HatC)
            continue;
        // The onsets come in time order; the next one's time bounds the room for the wash.
        const double next = i + 1 < onsets.size() ? onsets[i + 1].time : std::numeric_limits<double>::infinity();
        if (! (next - onsets[i].time >= minRideWashRoomSec))
            continue;
        if (isRideWash (measureHatWash (mono, features[i].startSample)))
        {
            ride[i] = rideUnderHatConfidence;
            ++found;
        }
    }
    if (found < minRideUnderHatOnsets)
        std::fill (ride.begin(), ride.end(), 0.0f);
    return ride;
}
