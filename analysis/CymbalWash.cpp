/*
 * Measures how far a cymbal's 2-5 kHz and 9-16 kHz levels fall from its stroke window to its wash
 * window. The two falls move open hats to rides and rides to closed hats. Each band is filtered
 * once by bandRmsAround over both windows. Only onsets named an open hat or ride, with room before
 * the next onset, are measured.
 */
#include "analysis/CymbalWash.h"

#include "analysis/BandFilter.h"
#include "analysis/LoopNames.h"
#include "analysis/RideUnderHat.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int filterMargin = 2048; // settles the filter at both ends

float fallDb (const std::vector<float>& mono, int startSample, double lowHz, double highHz)
{
    const auto rms = bandRmsAround (mono, startSample, sampleRate, lowHz, highHz,
                                    { { 0, strokeWindowSamples }, { washWindowStartSamples, washWindowEndSamples } }, filterMargin);
    constexpr float floor = 1.0e-7f;
    // rms[0] is the stroke's RMS and rms[1] the wash's; a wash at a tenth of the stroke gives -20
    // dB.
    return 20.0f * std::log10 ((rms[1] + floor) / (rms[0] + floor));
}
} // namespace

CymbalWash measureCymbalWash (const std::vector<float>& mono, int startSample)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The wash window must lie wholly inside the audio.
    if (startSample < 0 || startSample > (int) mono.size() - washWindowEndSamples)
        return { nan, nan };
    const float middle = fallDb (mono, startSample, 2000.0, 5000.0);
    const float top = fallDb (mono, startSample, 9000.0, 16000.0);
    if (! std::isfinite (middle) || ! std::isfinite (top))
        return { nan, nan };
    return { middle, top };
}

void nameCymbalsByTheirWash (const std::vector<float>& mono, const std::vector<Onset>& onsets,
                             std::vector<OnsetFeatures>& onsetFeatures)
{
    const size_t n = std::min (onsets.size(), onsetFeatures.size());
    for (size_t i = 0; i < n; ++i)
    {
        auto& of = onsetFeatures[i];
        if (of.knn.best != Inst::HatO && of.knn.best != Inst::Ride)
            continue;
        // The onsets come in time order; the next one's time bounds the room for the wash.
        const double next = i + 1 < onsets.size() ? onsets[i + 1].time : std::numeric_limits<double>::infinity();
        // The negated >= also skips the onset when the time difference is NaN.
        if (! (next - onsets[i].time >= minRideWashRoomSec))
            continue;
        const CymbalWash wash = measureCymbalWash (mono, of.startSample);
        // A NaN fall compares false against either limit, so a wash that cannot be measured leaves
        // the name unchanged.
        if (of.knn.best == Inst::HatO && wash.topDb < maxOpenHatTopFallDb)
            renameKeepingRunnerUp (of, Inst::Ride);
        else if (of.knn.best == Inst::Ride && wash.middleDb < maxRideMiddleFallDb)
            renameKeepingRunnerUp (of, Inst::HatC);
    }
}
