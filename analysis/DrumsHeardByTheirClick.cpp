/*
 * For each onset, the first clicksHeardFirst entry whose heard and drum match the vote's best and
 * runner-up renames it to that drum.
 */
#include "analysis/DrumsHeardByTheirClick.h"

#include "analysis/LoopNames.h"

void nameDrumsHeardByTheirClick (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    for (auto& of : onsetFeatures)
        for (const auto& click : clicksHeardFirst)
            if (of.knn.best == click.heard && of.knn.second == click.drum)
            {
                renameKeepingRunnerUp (of, click.drum);
                break;
            }
}
