/*
 * Cuts a stretch of the mix around an onset, high-passes that stretch on its own with a zero-phase
 * filter, and lets the k-NN vote again on it, with sureConfidence turning a vote into a confidence
 * or 0. findDrumsOverKicks votes twice at each kick onset, at the clap and hat cut-offs, and reads
 * hat, tambourine and shaker from the one 6 kHz vote. A hat is then dropped unless its sizzle
 * holds against the click. Each parallel task writes only its own onset's slot.
 */
#include "analysis/DrumsOverKick.h"

#include "analysis/BandFilter.h"
#include "analysis/HitFeatures.h"
#include "analysis/LoopNames.h"
#include "analysis/ParallelWork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace
{
// Samples filtered on either side of the window the features read (which starts 1112 samples
// before the onset): the filters settle there, and no onset's cost grows with the loop.
constexpr int filterMargin = 4096;

// The stretch of the mix an onset's features read, with filterMargin samples on either side.
struct OnsetStretch
{
    std::vector<float> samples;
    int onset = 0; // the onset's sample within it
};

std::optional<OnsetStretch> stretchAround (const std::vector<float>& mono, const OnsetFeatures& of)
{
    const int n = (int) mono.size();
    // A negative length counts as 0, and to is kept at or above from. Example: onset 1000, length
    // 3000 in a 100000-sample mix gives from 0, to 8096, and the onset at 1000 within the stretch.
    const int from = std::clamp (of.startSample - filterMargin, 0, n);
    const int to = std::clamp (of.startSample + std::max (0, of.length) + filterMargin, from, n);
    // An onset this far outside the mix gets no stretch, and its callers return the default
    // KnnResult.
    if (to - from < 2)
        return std::nullopt;
    return OnsetStretch { std::vector<float> (mono.begin() + from, mono.begin() + to), of.startSample - from };
}

// The k-NN's vote on the stretch high-passed at cutOffHz.
KnnResult classifyAbove (const OnsetStretch& stretch, int length, double cutOffHz, const KnnClassifier& classifier)
{
    // The filter is run at 44100 Hz, with the band's top at 20 kHz.
    const auto above = zeroPhaseBandFilter (stretch.samples, 44100.0, cutOffHz, 20000.0);
    const auto split = std::make_unique<ThreeBandSplit> (above.data(), (int) above.size());
    return classifier.classify (extractFeatures (*split, stretch.onset, length));
}
} // namespace

float sureConfidence (const KnnResult& r, int inst, float minConfidence) noexcept
{
    // A NaN or infinite confidence yields 0, like a vote for another drum or one below
    // minConfidence.
    return r.best == inst && std::isfinite (r.confidence) && r.confidence >= minConfidence ? r.confidence : 0.0f;
}

KnnResult classifyOnsetAbove (const std::vector<float>& mono, const OnsetFeatures& onset, double cutOffHz,
                              const KnnClassifier& classifier)
{
    const auto stretch = stretchAround (mono, onset);
    return stretch ? classifyAbove (*stretch, onset.length, cutOffHz, classifier) : KnnResult {};
}

std::vector<KnnResult> classifyOnsetsAbove (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                            bool (*leads) (int inst), double cutOffHz, const KnnClassifier& classifier,
                                            int numThreads)
{
    std::vector<KnnResult> votes (features.size());
    // The accepted indices are gathered first, so parallelFor splits only the onsets that get a
    // vote; every other slot keeps its default vote.
    std::vector<size_t> led;
    for (size_t i = 0; i < features.size(); ++i)
        if (leads (features[i].knn.best))
            led.push_back (i);
    parallelFor ((int) led.size(), numThreads, [&] (int k) {
        const size_t i = led[(size_t) k];
        votes[i] = classifyOnsetAbove (mono, features[i], cutOffHz, classifier);
    });
    return votes;
}

float measureHatSustainDb (const std::vector<float>& mono, int onsetSample)
{
    constexpr int clickSamples = 441;       // 10 ms
    constexpr int sizzleFromSamples = 661;  // 15 ms
    constexpr int sizzleToSamples = 1984;   // 45 ms
    constexpr int sustainFilterMargin = 2048;
    const int n = (int) mono.size();
    // Both windows must fit after the onset (onset + 1984 within the mix), else NaN.
    if (onsetSample < 0 || onsetSample > n - sizzleToSamples)
        return std::numeric_limits<float>::quiet_NaN();
    const auto rms = bandRmsAround (mono, onsetSample, 44100.0, 6000.0, 16000.0,
                                    { { 0, clickSamples }, { sizzleFromSamples, sizzleToSamples } }, sustainFilterMargin);
    // The floor keeps the ratio finite when a band is silent: two silent windows give 0 dB.
    // Example: click RMS 0.1 and sizzle 0.02 give 20 log10 0.2, about -14 dB.
    constexpr float floor = 1.0e-7f;
    const float click = rms[0] + floor, sizzle = rms[1] + floor;
    const float db = 20.0f * std::log10 (sizzle / click);
    return std::isfinite (db) ? db : std::numeric_limits<float>::quiet_NaN();
}

float hatOverKickConfidence (const KnnResult& aboveSixKHz, bool loopHoldsShaker) noexcept
{
    const float hat = sureConfidence (aboveSixKHz, Inst::HatC, minHatOverKickConfidence);
    // With a shaker in the loop, a tambourine vote does not count as a hat.
    return loopHoldsShaker ? hat : std::max (hat, sureConfidence (aboveSixKHz, Inst::Tamb, minTambOverKickConfidence));
}

DrumsOverKick findDrumsOverKicks (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                  const KnnClassifier& classifier, int numThreads)
{
    // One slot per onset, so only kick onsets can become non-zero.
    DrumsOverKick found { std::vector<float> (features.size(), 0.0f), std::vector<float> (features.size(), 0.0f),
                          std::vector<float> (features.size(), 0.0f) };
    std::vector<size_t> kicks;
    for (size_t i = 0; i < features.size(); ++i)
        if (features[i].knn.best == Inst::Kick)
            kicks.push_back (i);
    // Read once over all onsets before the parallel work, so every kick is judged by the same
    // rule.
    const bool loopHoldsShaker = countLoopNames (features)[Inst::Shaker] > 0;

    parallelFor ((int) kicks.size(), numThreads, [&] (int k) {
        const size_t i = kicks[(size_t) k];
        const auto& of = features[i];
        const auto stretch = stretchAround (mono, of);
        if (! stretch)
            return;
        found.clap[i] = sureConfidence (classifyAbove (*stretch, of.length, clapOverKickHighPassHz, classifier),
                                        Inst::Clap, minClapOverKickConfidence);
        // This one 6 kHz vote serves both the hat and the shaker, so the stretch is filtered
        // twice, not three times.
        const KnnResult aboveSix = classifyAbove (*stretch, of.length, hatOverKickHighPassHz, classifier);
        found.hat[i] = hatOverKickConfidence (aboveSix, loopHoldsShaker);
        if (loopHoldsShaker)
            found.shaker[i] = sureConfidence (aboveSix, Inst::Shaker, minShakerOverKickConfidence);
        // The negated comparison also drops the hat where the sustain is NaN. It is measured on
        // the stretch itself, which holds at least 4096 samples past the onset unless the mix ends
        // sooner.
        if (found.hat[i] > 0.0f && ! (measureHatSustainDb (stretch->samples, stretch->onset) >= minHatOverKickSustainDb))
            found.hat[i] = 0.0f;
    });
    return found;
}
