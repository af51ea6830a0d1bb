#pragma once

// What the rules that name a loop's drum from the whole loop share: how often the k-NN names
// each drum in the loop, and renaming one onset with its old name kept as the runner-up.

#include "analysis/AnalysisTypes.h"
#include "model/InstrumentTable.h"

#include <array>
#include <vector>

using LoopNameCounts = std::array<int, numInstruments>;

// Onsets the k-NN names each drum at (Other and unknown names are not counted).
inline LoopNameCounts countLoopNames (const std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    LoopNameCounts count {};
    for (const auto& of : onsetFeatures)
        if (of.knn.best >= 0 && of.knn.best < Inst::Other)
            ++count[(size_t) of.knn.best];
    return count;
}

// Names the onset inst; its old name becomes the runner-up, its confidence stays.
inline void renameKeepingRunnerUp (OnsetFeatures& onset, int inst) noexcept
{
    onset.knn.second = onset.knn.best;
    onset.knn.secondScore = onset.knn.bestScore;
    onset.knn.best = inst;
}
