/*
 * Builds, for each name the analysis gave a corrected sound, a copy of the finalised classifier
 * with the examples correcting that name added, then reclassifies every hit carrying that name
 * with both the plain classifier and its taught copy. Only the copies learn; the classifier passed
 * in is never changed, so hits under names no example corrects are untouched. A hit is renamed
 * only when the taught vote differs from the plain vote, from its current name and from Other, and
 * its old name then becomes the runner-up.
 */
#include "analysis/UserCorrections.h"

#include "analysis/HitClassification.h"

#include <map>

namespace
{
constexpr float userExampleWeight = 3.0f;
} // namespace

int correctedFromClass (const TrainingExample& example, const KnnClassifier& classifier)
{
    // The example's recorded class is used only when it is a real instrument other than Other; any
    // other value (such as -1) falls back to the classifier's own vote.
    if (example.from >= 0 && example.from < numInstruments && example.from != Inst::Other)
        return example.from;
    return classifier.classify (example.features).best;
}

void applyUserCorrections (std::vector<AnalysisHit>& hits, const KnnClassifier& classifier,
                           const std::vector<TrainingExample>& examples)
{
    if (examples.empty() || ! classifier.isFinalised())
        return;

    // One taught copy per corrected class: the statistics stay frozen, so the examples are
    // measured in the very space the classifier names hits in.
    std::map<int, KnnClassifier> taught;
    for (const auto& example : examples)
    {
        if (example.features.isZero())
            continue;
        const int from = correctedFromClass (example, classifier);
        if (from == example.label)
            continue; // a hit confirmed under its own name teaches nothing new
        auto it = taught.find (from);
        // The copy is made at the first example for a class, so every later example for that class
        // is added to the same copy.
        if (it == taught.end())
            it = taught.emplace (from, classifier).first;
        it->second.addExample (example.features, example.label, userExampleWeight);
    }

    for (auto& hit : hits)
    {
        const auto it = taught.find (hit.suggestion);
        if (it == taught.end() || hit.features.isZero())
            continue;
        const KnnResult before = classifier.classify (hit.features);
        const KnnResult after = it->second.classify (hit.features);
        if (after.best == before.best || after.best == hit.suggestion || after.best == Inst::Other)
            continue;
        // The runner-up score comes from the taught vote, so it is on the same scale as the new
        // confidence.
        hit.runnerUp = hit.suggestion;
        hit.runnerUpScore = after.score[hit.suggestion];
        hit.suggestion = after.best;
        hit.confidence = calibratedConfidence (after.confidence);
    }
}
