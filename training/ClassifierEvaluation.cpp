/*
 * Builds a held-out set of synthesized drum hits and scores a classifier against it.
 * synthesizeHeldOutSet seeds one generator and makes examplesPerClass examples for each of the
 * first 19 labels, in label order. Each example is a randomised hit that may be joined by other
 * instruments, a room and a noise floor, and is then measured into features. scoreClassifier
 * classifies every example and fills a confusion matrix indexed by true label and then predicted
 * label; accuracy and classAccuracy are computed from those counts.
 */
#include "training/ClassifierEvaluation.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "analysis/RoomReverb.h"
#include "training/SyntheticTrainingSet.h"
#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numTrainedInstruments = 19;

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

TrainingExample synthesizeHeldOutExample (int label, XorshiftRng& rng)
{
    SyntheticExample e;
    e.samples.assign ((size_t) SyntheticExample::length, 0.0f);
    // The hit starts between 8820 and 9701 samples in: 0.2 s at 44100 Hz plus up to 20 ms of
    // jitter.
    e.hitStart = 8820 + rng.nextInt (882);
    e.label = label;

    const float level = rng.uniform (0.1f, 1.0f);
    auto main = renderRandomisedHit (label, rng, rng.uniform (0.3f, 1.0f), 24255);
    const float mainPeak = std::max (1.0e-4f, peakOf (main));
    e.mixIn (main, e.hitStart, level);

    const auto addOther = [&] (float minDb, float maxDb, int offset, int length) {
        const int other = rng.nextInt (numTrainedInstruments);
        const auto hit = renderRandomisedHit (other, rng, rng.uniform (0.4f, 1.0f), length);
        // The gain is relative to the main hit's peak after its level, so a draw of -12 dB puts
        // the other hit's peak at about 0.25 times the main one.
        const float gain = dbToGain (rng.uniform (minDb, maxDb)) * level * mainPeak / std::max (1.0e-4f, peakOf (hit));
        e.mixIn (hit, offset, gain);
    };
    if (rng.chance (0.5f))
        addOther (-24.0f, -6.0f, e.hitStart - (int) rng.uniform (882.0f, 8820.0f), 26460);
    if (rng.chance (0.25f))
        addOther (-24.0f, -12.0f, e.hitStart + rng.nextInt (441) - 220, 19845);

    if (rng.chance (0.6f))
    {
        const float decay = rng.uniform (0.2f, 0.9f);
        applyRoomReverb (e.samples, decay, rng.uniform (-20.0f, -8.0f), rng, 44100.0);
    }
    if (rng.chance (0.5f))
    {
        // The noise floor sits 40 to 60 dB below the main hit's scaled peak.
        const float g = dbToGain (rng.uniform (-60.0f, -40.0f)) * level * mainPeak;
        for (float& x : e.samples)
            x += g * (2.0f * rng.nextFloat() - 1.0f);
    }

    TrainingExample result;
    // The features are measured over e.windowLength, which this function never changes.
    result.features = computeHitFeatures (e.samples.data(), (int) e.samples.size(), e.hitStart, e.windowLength);
    result.label = label;
    return result;
}
} // namespace

std::vector<TrainingExample> synthesizeHeldOutSet (const HeldOutConfig& config)
{
    XorshiftRng rng = makeTrainingGenerator (config.seed);
    std::vector<TrainingExample> examples;
    for (int c = 0; c < numTrainedInstruments; ++c)
        for (int i = 0; i < std::max (0, config.examplesPerClass); ++i)
            examples.push_back (synthesizeHeldOutExample (c, rng));
    return examples;
}

float ClassifierScore::accuracy() const noexcept
{
    // An empty score reads 0 rather than dividing by zero.
    return total > 0 ? (float) correct / (float) total : 0.0f;
}

float ClassifierScore::classAccuracy (int label) const noexcept
{
    if (label < 0 || label >= numInstruments)
        return 0.0f;
    int count = 0;
    for (int j = 0; j < numInstruments; ++j)
        count += confusion[label][j];
    // The row sum is every example of this true label; the diagonal cell counts the ones
    // classified correctly.
    return count > 0 ? (float) confusion[label][label] / (float) count : 0.0f;
}

ClassifierScore scoreClassifier (const KnnClassifier& classifier, const std::vector<TrainingExample>& examples)
{
    ClassifierScore score;
    for (const auto& e : examples)
    {
        // Out-of-range labels are skipped entirely and do not add to total.
        if (e.label < 0 || e.label >= numInstruments)
            continue;
        // The clamp keeps the confusion index in range: an out-of-range prediction is counted
        // under the nearest edge label.
        const int best = std::clamp (classifier.classify (e.features).best, 0, numInstruments - 1);
        ++score.confusion[e.label][best];
        ++score.total;
        if (best == e.label)
            ++score.correct;
    }
    return score;
}
