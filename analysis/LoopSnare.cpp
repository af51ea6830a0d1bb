#include "analysis/LoopSnare.h"

#include "analysis/LoopNames.h"

void nameTheLoopsSnare (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    const LoopNameCounts count = countLoopNames (onsetFeatures);
    if (count[Inst::Snare] < minNamedSnareOnsets)
        return;
    const bool congaPart = count[Inst::Bongo] > 0;
    for (auto& of : onsetFeatures)
    {
        const int best = of.knn.best;
        const bool snareLike = best == Inst::Rim || (best == Inst::Conga && ! congaPart);
        if (snareLike && of.knn.second == Inst::Snare)
            renameKeepingRunnerUp (of, Inst::Snare);
    }
}
