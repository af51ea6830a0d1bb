/*
 * Renames each onset voted rim click first and cowbell second to a cowbell, keeping the runner-up.
 */
#include "analysis/CowbellHeardAsRim.h"

#include "analysis/LoopNames.h"

void nameCowbellsHeardAsRimClicks (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    for (auto& of : onsetFeatures)
        if (of.knn.best == Inst::Rim && of.knn.second == Inst::Cowbell)
            renameKeepingRunnerUp (of, Inst::Cowbell);
}
