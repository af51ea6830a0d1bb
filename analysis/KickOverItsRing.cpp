#include "analysis/KickOverItsRing.h"

#include "analysis/HighBandOnsets.h"
#include "analysis/LoopNames.h"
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
                             std::vector<OnsetFeatures>& onsetFeatures, const KnnClassifier& classifier)
{
    if (! classifier.isFinalised())
        return;
    const size_t n = std::min (onsets.size(), onsetFeatures.size());
    const auto isSureKick = [&] (size_t i) {
        return onsets[i].bandStrength[0] > 0.0f && onsetFeatures[i].knn.score[Inst::Kick] >= minSureKickShare;
    };
    std::vector<FeatureArray> sureKicks;
    for (size_t i = 0; i < n; ++i)
        if (isSureKick (i))
            sureKicks.push_back (classifier.standardise (featuresAboveLowTail (mono, onsetFeatures[i].startSample, onsetFeatures[i].length)));
    if (sureKicks.empty())
        return;

    const float maxDistance = maxKickOverRingDistance * classifier.getDistanceScale();
    for (size_t i = 0; i < n; ++i)
    {
        auto& of = onsetFeatures[i];
        if (! readsAsTomOrDoum (of.knn.best) || isSureKick (i)) // a sure kick's vote stands
            continue;
        const auto above = classifier.standardise (featuresAboveLowTail (mono, of.startSample, of.length));
        float nearest = std::numeric_limits<float>::infinity();
        for (const auto& kick : sureKicks)
            nearest = std::min (nearest, featureDistance (above, kick));
        if (nearest <= maxDistance) // never for a distance that is not a number
            renameKeepingRunnerUp (of, Inst::Kick);
    }
}
