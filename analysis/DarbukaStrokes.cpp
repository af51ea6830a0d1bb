/*
 * Removes tek and doum names from loops that do not hold a darbuka by their sure strokes. First,
 * where the loop has enough sure kicks, doums with the kick as runner-up are renamed. Then, for
 * each stroke in turn, the sure counts are checked. Every onset of a stroke the loop does not hold
 * is renamed, either by the vote's other instruments or by asking the classifier again among the
 * non-darbuka examples.
 */
#include "analysis/DarbukaStrokes.h"

#include "model/InstrumentTable.h"

#include <algorithm>

bool isDarbukaStroke (int inst) noexcept { return inst == Inst::Tek || inst == Inst::Doum; }

namespace
{
bool isNotDarbukaStroke (int inst) { return ! isDarbukaStroke (inst); }

// A doum the k-NN heard as a low or mid tom, the doum its runner-up.
bool isDoumReadAsATom (const KnnResult& knn) noexcept
{
    return (knn.best == Inst::TomL || knn.best == Inst::TomM) && knn.second == Inst::Doum;
}
} // namespace

void nameWithoutDarbuka (KnnResult& knn) noexcept { nameAmong (knn, isNotDarbukaStroke); }

void nameWithoutDarbuka (OnsetFeatures& onset, const KnnClassifier& classifier)
{
    auto& knn = onset.knn;
    const int stroke = knn.best;
    nameWithoutDarbuka (knn);
    // When the rename by the vote leaves the darbuka name in place, the classifier is asked again.
    if (knn.best != stroke)
        return;
    KnnResult other = classifier.classifyAmong (onset.features, isNotDarbukaStroke);
    if (! (other.bestScore > 0.0f))
        return; // no other example could vote: the name stays
    // The stroke becomes the runner-up, with the score it led with.
    other.second = stroke;
    other.secondScore = knn.bestScore;
    knn = other;
}

void nameDarbukaStrokesOnlyInNumbers (std::vector<OnsetFeatures>& onsets, const KnnClassifier& classifier)
{
    const auto sureOnsets = [&] (int stroke) {
        int sure = 0;
        for (const auto& onset : onsets)
            sure += onset.knn.best == stroke && onset.knn.confidence >= sureDarbukaConfidence;
        return sure;
    };
    const int sureKicks = sureOnsets (Inst::Kick);
    if (sureKicks >= minSureKicksBesideDoums)
        for (auto& onset : onsets)
            if (onset.knn.best == Inst::Doum && onset.knn.second == Inst::Kick)
                nameWithoutDarbuka (onset, classifier);
    // Counted before either stroke is renamed: the other stroke's count is the loop's as heard.
    const int sureTeks = sureOnsets (Inst::Tek), sureDoums = sureOnsets (Inst::Doum);
    const int doumsReadAsToms = (int) std::count_if (onsets.begin(), onsets.end(),
                                                     [] (const OnsetFeatures& onset) { return isDoumReadAsATom (onset.knn); });
    // Toms read as doums add at most one to the doum count. For example, 0 sure doums and 3 such
    // toms count as 1, which meets minOtherStrokeOnsets for the teks.
    const int doumsHeard = sureDoums + (doumsReadAsToms >= minDarbukaOnsets ? 1 : 0);
    for (const int stroke : { (int) Inst::Tek, (int) Inst::Doum })
    {
        const bool isTek = stroke == Inst::Tek;
        const int sure = isTek ? sureTeks : sureDoums;
        // A stroke is kept only with minDarbukaOnsets sure onsets and enough of the other stroke.
        // Teks count doumsHeard; doums count only sure teks.
        if (sure >= minDarbukaOnsets && (isTek ? doumsHeard : sureTeks) >= minOtherStrokeOnsets)
            continue;
        for (auto& onset : onsets)
            if (onset.knn.best == stroke)
            {
                // With too few sure onsets only the vote is reordered. Otherwise, when the partner
                // stroke is missing, the classifier may be asked again.
                if (sure < minDarbukaOnsets)
                    nameWithoutDarbuka (onset.knn);
                else
                    nameWithoutDarbuka (onset, classifier);
            }
    }
}
