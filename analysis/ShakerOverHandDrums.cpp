/*
 * Gives each hand-drum onset of a loop that holds a shaker a confidence that a shaker sounds with
 * it, from a k-NN vote on the mix high-passed at hatOverKickHighPassHz.
 */
#include "analysis/ShakerOverHandDrums.h"

#include "analysis/DrumsOverKick.h"
#include "analysis/LoopNames.h"
#include "model/InstrumentTable.h"

#include <cmath>

namespace
{
bool isHandDrum (int inst) noexcept
{
    return inst == Inst::Conga || inst == Inst::Bongo || inst == Inst::Cowbell;
}
} // namespace

float shakerOverHandDrumConfidence (const KnnResult& aboveSixKHz, bool loopShakesMoreThanItJingles) noexcept
{
    const float shaker = sureConfidence (aboveSixKHz, Inst::Shaker, minShakerOverHandDrumConfidence);
    // A tambourine vote counts only where the loop's shaker names outnumber its tambourine names;
    // the higher of the two confidences wins.
    return loopShakesMoreThanItJingles
               ? std::max (shaker, sureConfidence (aboveSixKHz, Inst::Tamb, minShakerOverHandDrumConfidence))
               : shaker;
}

std::vector<float> findShakersOverHandDrums (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                             const KnnClassifier& classifier, int numThreads)
{
    std::vector<float> shaker (features.size(), 0.0f);
    const auto names = countLoopNames (features);
    if (names[Inst::Shaker] == 0)
        return shaker;
    // The comparison is strict: with six of each, only the shaker's vote counts.
    const bool shakesMoreThanItJingles = names[Inst::Shaker] > names[Inst::Tamb];

    const auto aboveSixKHz = classifyOnsetsAbove (mono, features, isHandDrum, hatOverKickHighPassHz, classifier, numThreads);
    for (size_t i = 0; i < features.size(); ++i)
        shaker[i] = shakerOverHandDrumConfidence (aboveSixKHz[i], shakesMoreThanItJingles);
    return shaker;
}
