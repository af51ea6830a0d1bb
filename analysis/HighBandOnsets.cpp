/*
 * Renames onsets that rise only in the top detection band, and measures such strokes without the
 * sound below lowTailHz. risesOnlyInTheHighBand and soundsOnlyHigh pick the onsets whose k-NN name
 * is redone; nameAsAHighDrum then narrows the vote with nameAmong. Both feature functions build on
 * splitAtLowTail, which cuts a padded stretch around the stroke and divides it into a zero-phase
 * low-pass and the remainder. featuresAboveALouderLowTail returns features only when the low part
 * carries more energy over the stroke's window.
 */
#include "analysis/HighBandOnsets.h"

#include "analysis/BandFilter.h"
#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>

bool risesOnlyInTheHighBand (const Onset& onset) noexcept
{
    // A strength of zero or below counts as no rise. Bands 0 and 1 must both show none, and band 2
    // must show some.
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
    // A shorter vector bounds the loop, so entries past its end on the longer one stay untouched.
    const size_t n = std::min (onsets.size(), onsetFeatures.size());
    for (size_t i = 0; i < n; ++i)
        if (risesOnlyInTheHighBand (onsets[i]) && ! soundsOnlyHigh (onsetFeatures[i].knn.best))
            nameAsAHighDrum (onsetFeatures[i].knn);
}

namespace
{
// The stretch around a stroke that its features read, with room on either side for the filter to
// settle, split at lowTailHz: the part below (a zero-phase low-pass) and the rest.
struct StretchAboveLowTail
{
    std::vector<float> above, low;
    int onset = 0;  // the stroke's sample in both
    int window = 0; // samples of the stroke's window that lie within the stretch
};

StretchAboveLowTail splitAtLowTail (const std::vector<float>& mono, int onsetSample, int windowSamples)
{
    constexpr int margin = 4096, shortestWindow = 882, longestWindow = 11025; // the windows features read
    const int size = (int) mono.size();
    const int from = std::max (0, onsetSample - margin);
    // Example: onset 1000, window 500, long mix: the window is clamped up to 882, so from = 0 and
    // to = 1000 + 882 + 4096 = 5978.
    const int to = std::min (size, onsetSample + std::clamp (windowSamples, shortestWindow, longestWindow) + margin);
    StretchAboveLowTail s;
    s.above.assign (mono.begin() + from, mono.begin() + to);
    s.low = zeroPhaseBandFilter (s.above, 44100.0, 0.0, lowTailHz);
    for (size_t k = 0; k < s.above.size(); ++k)
        s.above[k] -= s.low[k];
    s.onset = onsetSample - from;
    // Near the mix's end the window is cut to the samples left, which keeps the energy loop inside
    // both vectors.
    s.window = std::min (windowSamples, to - onsetSample);
    return s;
}

bool isValidStroke (const std::vector<float>& mono, int onsetSample, int windowSamples) noexcept
{
    return onsetSample >= 0 && onsetSample < (int) mono.size() && windowSamples > 0;
}
} // namespace

std::optional<FeatureVector> featuresAboveALouderLowTail (const std::vector<float>& mono, int onsetSample, int windowSamples)
{
    if (! isValidStroke (mono, onsetSample, windowSamples))
        return std::nullopt;
    const auto s = splitAtLowTail (mono, onsetSample, windowSamples);
    double lowEnergy = 0.0, aboveEnergy = 0.0;
    for (int k = s.onset; k < s.onset + s.window; ++k)
    {
        lowEnergy += (double) s.low[(size_t) k] * (double) s.low[(size_t) k];
        aboveEnergy += (double) s.above[(size_t) k] * (double) s.above[(size_t) k];
    }
    // Written as a negation so that equal energies, or a NaN sum, yield nothing.
    if (! (lowEnergy > aboveEnergy))
        return std::nullopt;
    return computeHitFeatures (s.above.data(), (int) s.above.size(), s.onset, windowSamples);
}

FeaturesAroundLowTail featuresAroundLowTail (const std::vector<float>& mono, int onsetSample, int windowSamples)
{
    if (! isValidStroke (mono, onsetSample, windowSamples))
        return {};
    const auto s = splitAtLowTail (mono, onsetSample, windowSamples);
    return { computeHitFeatures (s.above.data(), (int) s.above.size(), s.onset, windowSamples),
             computeHitFeatures (s.low.data(), (int) s.low.size(), s.onset, windowSamples) };
}
