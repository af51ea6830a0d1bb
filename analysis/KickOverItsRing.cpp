/*
 * Renames onsets the k-NN hears as a tom or doum to the kick when they lie close to one of the
 * loop's sure kicks. First it picks the sure kicks and the candidates, which never overlap. It
 * then measures each of them above and below the low tail, in parallel, as standardised arrays.
 * Each candidate takes its nearest distance to any sure kick on both sides. If neither distance is
 * within reach, it is compared again with longer sure kicks cut to its own window. The decisions
 * go into a per-candidate flag and are applied one by one afterwards, so the names never depend on
 * the thread count.
 */
#include "analysis/KickOverItsRing.h"

#include "analysis/HighBandOnsets.h"
#include "analysis/LoopNames.h"
#include "analysis/ParallelWork.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <limits>

namespace
{
bool readsAsTomOrDoum (int inst) noexcept
{
    return inst == Inst::TomL || inst == Inst::TomM || inst == Inst::TomH || inst == Inst::Doum;
}
} // namespace

void nameKicksOverTheirRing (const std::vector<float>& mono, const std::vector<Onset>& onsets,
                             std::vector<OnsetFeatures>& onsetFeatures, const KnnClassifier& classifier, int numThreads)
{
    if (! classifier.isFinalised())
        return;
    const size_t n = std::min (onsets.size(), onsetFeatures.size());
    const auto isSureKick = [&] (size_t i) {
        return onsets[i].bandStrength[0] > 0.0f && onsetFeatures[i].knn.score[Inst::Kick] >= minSureKickShare;
    };
    const auto isCandidate = [&] (size_t i) { return readsAsTomOrDoum (onsetFeatures[i].knn.best) && ! isSureKick (i); };

    // Every sure kick and every candidate measured above the ring, side by side; nothing to
    // measure without both.
    std::vector<size_t> measured, sure; // onsets measured; the sure kicks' places among them
    bool anyCandidate = false;
    for (size_t i = 0; i < n; ++i)
    {
        const bool sureKick = isSureKick (i), candidate = isCandidate (i);
        if (! sureKick && ! candidate)
            continue;
        if (sureKick)
            sure.push_back (measured.size());
        anyCandidate = anyCandidate || candidate;
        measured.push_back (i);
    }
    // Without a sure kick to compare with, or without a candidate to rename, nothing is measured.
    if (sure.empty() || ! anyCandidate)
        return;

    std::vector<FeatureArray> above (measured.size()), below (measured.size());
    parallelFor ((int) measured.size(), numThreads, [&] (int k) {
        const auto& of = onsetFeatures[measured[(size_t) k]];
        const auto split = featuresAroundLowTail (mono, of.startSample, of.length);
        above[(size_t) k] = classifier.standardise (split.above);
        below[(size_t) k] = classifier.standardise (split.below);
    });

    // Both thresholds are in units of the classifier's median nearest-example distance.
    const float maxAbove = maxKickOverRingDistance * classifier.getDistanceScale();
    const float maxBelow = maxKickUnderAnotherDrumDistance * classifier.getDistanceScale();
    std::vector<size_t> candidates; // places among the measured onsets
    for (size_t k = 0; k < measured.size(); ++k)
        if (isCandidate (measured[k])) // a sure kick's vote stands
            candidates.push_back (k);
    // Uses char rather than bool: vector<bool> packs bits, so threads writing neighbouring flags
    // would race.
    std::vector<char> isKick (candidates.size(), 0);
    parallelFor ((int) candidates.size(), numThreads, [&] (int c) {
        const size_t k = candidates[(size_t) c];
        // Never within reach for a distance that is not a number.
        const auto within = [&] (float above, float below) { return above <= maxAbove || below <= maxBelow; };
        // Starts at infinity. std::min keeps the first argument when the second is NaN, so a NaN
        // distance never lowers the nearest.
        float nearestAbove = std::numeric_limits<float>::infinity(), nearestBelow = nearestAbove;
        for (size_t s : sure)
        {
            nearestAbove = std::min (nearestAbove, featureDistance (above[k], above[s]));
            nearestBelow = std::min (nearestBelow, featureDistance (below[k], below[s]));
        }
        if (within (nearestAbove, nearestBelow))
        {
            isKick[(size_t) c] = 1;
            return;
        }
        // A stroke cut short by the next one is compared with the sure kicks cut as short.
        const auto& stroke = onsetFeatures[measured[k]];
        int remeasured = 0;
        for (size_t s : sure)
        {
            const auto& kick = onsetFeatures[measured[s]];
            // Only kicks longer than 1.1 times the stroke are cut again. For example, with a
            // stroke of 2000 samples, a 2200-sample kick is skipped and a 2201-sample kick is cut.
            if ((double) kick.length <= minWindowRatioToMeasureAgain * stroke.length)
                continue;
            // The post-increment lets exactly maxSureKicksMeasuredAgain kicks through, then stops
            // at the next one that qualifies.
            if (remeasured++ == maxSureKicksMeasuredAgain)
                break;
            const auto cut = featuresAroundLowTail (mono, kick.startSample, stroke.length);
            nearestAbove = std::min (nearestAbove, featureDistance (above[k], classifier.standardise (cut.above)));
            nearestBelow = std::min (nearestBelow, featureDistance (below[k], classifier.standardise (cut.below)));
        }
        isKick[(size_t) c] = within (nearestAbove, nearestBelow) ? 1 : 0;
    });
    // Renaming happens here, on one thread, after all reads of onsetFeatures by the parallel pass.
    for (size_t c = 0; c < candidates.size(); ++c)
        if (isKick[c] != 0)
            renameKeepingRunnerUp (onsetFeatures[measured[candidates[c]]], Inst::Kick);
}
