#include "analysis/HighBandOnsets.h"

#include "analysis/BandFilter.h"
#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>

bool risesOnlyInTheHighBand (const Onset& onset) noexcept
{
    return onset.bandStrength[0] <= 0.0f && onset.bandStrength[1] <= 0.0f && onset.bandStrength[2] > 0.0f;
}

bool soundsOnlyHigh (int inst) noexcept
{
    return inst == Inst::HatC || inst == Inst::HatO || inst == Inst::Ride || inst == Inst::Crash || inst == Inst::Shaker
           || inst == Inst::Tamb;
}

void nameAsAHighDrum (KnnResult& knn) noexcept
{
    nameAmong (knn, [] (int inst) { return inst == Inst::HatC || inst == Inst::Shaker || inst == Inst::Tamb; });
}

void nameHighOnlyOnsetsAsHighDrums (const std::vector<Onset>& onsets, std::vector<OnsetFeatures>& onsetFeatures)
{
    const size_t n = std::min (onsets.size(), onsetFeatures.size());
    for (size_t i = 0; i < n; ++i)
        if (risesOnlyInTheHighBand (onsets[i]) && ! soundsOnlyHigh (onsetFeatures[i].knn.best))
            nameAsAHighDrum (onsetFeatures[i].knn);
}

std::optional<FeatureVector> featuresAboveALouderLowTail (const std::vector<float>& mono, int onsetSample, int windowSamples)
{
    // The stretch the features read, with room before and after for the filter to settle.
    constexpr int margin = 4096, longestWindow = 11025;
    const int size = (int) mono.size();
    if (onsetSample < 0 || onsetSample >= size || windowSamples <= 0)
        return std::nullopt;
    const int from = std::max (0, onsetSample - margin);
    const int to = std::min (size, onsetSample + std::max (windowSamples, longestWindow) + margin);
    std::vector<float> above (mono.begin() + from, mono.begin() + to);
    const auto low = zeroPhaseBandFilter (above, 44100.0, 0.0, lowTailHz);

    double lowEnergy = 0.0, aboveEnergy = 0.0;
    const int windowEnd = std::min (size, onsetSample + windowSamples);
    for (int k = 0; k < to - from; ++k)
    {
        above[(size_t) k] -= low[(size_t) k];
        if (from + k >= onsetSample && from + k < windowEnd)
        {
            lowEnergy += (double) low[(size_t) k] * (double) low[(size_t) k];
            aboveEnergy += (double) above[(size_t) k] * (double) above[(size_t) k];
        }
    }
    if (! (lowEnergy > aboveEnergy))
        return std::nullopt;
    return computeHitFeatures (above.data(), (int) above.size(), onsetSample - from, windowSamples);
}
