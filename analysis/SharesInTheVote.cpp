/*
 * Renames onsets by the table's rows, and the first matching row wins: a tambourine with tek and
 * ride votes becomes a closed hat.
 */
#include "analysis/SharesInTheVote.h"

#include "analysis/LoopNames.h"

void nameDrumsByTheSharesInTheirVote (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    for (auto& of : onsetFeatures)
        for (const auto& share : sharesThatName)
            if (of.knn.best == share.heard && of.knn.score[share.alsoHeard] > 0.0f)
            {
                renameKeepingRunnerUp (of, share.drum);
                break;
            }
}
