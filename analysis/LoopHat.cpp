/*
 * Counts the loop's names once, then renames each ride or tambourine onset whose runner-up is the
 * closed hat.
 */
#include "analysis/LoopHat.h"

#include "analysis/LoopNames.h"

void nameTheLoopsHat (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    if (countLoopNames (onsetFeatures)[Inst::HatC] < minNamedHatOnsets)
        return;
    for (auto& of : onsetFeatures)
    {
        const int best = of.knn.best;
        if ((best == Inst::Ride || best == Inst::Tamb) && of.knn.second == Inst::HatC)
            renameKeepingRunnerUp (of, Inst::HatC);
    }
}
