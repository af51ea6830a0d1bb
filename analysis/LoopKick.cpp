#include "analysis/LoopKick.h"

#include "analysis/LoopNames.h"

#include <cmath>

void nameTheLoopsKick (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    int count[numInstruments] = {};
    float kickShare[numInstruments] = {};
    for (const auto& of : onsetFeatures)
    {
        const int best = of.knn.best;
        if (best < 0 || best >= Inst::Other)
            continue;
        ++count[best];
        if (std::isfinite (of.knn.score[Inst::Kick]))
            kickShare[best] += of.knn.score[Inst::Kick];
    }
    // A tom part has a high tom, or two of the others. In a loop not sure of its kick, though, the
    // low and the mid tom both sharing their votes with a kick are one deep kick struck apart.
    if (count[Inst::TomH] > 0)
        return;
    if (count[Inst::Kick] < minNamedKickOnsets && count[Inst::TomL] > 0 && count[Inst::TomM] > 0)
    {
        if (count[Inst::TomL] + count[Inst::TomM] < minTwoTomLoopKickOnsets || ! (kickShare[Inst::TomL] > 0.0f)
            || ! (kickShare[Inst::TomM] > 0.0f))
            return;
        for (auto& of : onsetFeatures)
            if (of.knn.best == Inst::TomL || of.knn.best == Inst::TomM)
                renameKeepingRunnerUp (of, Inst::Kick);
        return;
    }
    if ((count[Inst::TomL] > 0) == (count[Inst::TomM] > 0))
        return;
    const int tom = count[Inst::TomL] > 0 ? (int) Inst::TomL : (int) Inst::TomM;
    const bool loopHasItsKick = count[Inst::Kick] >= minNamedKickOnsets;
    if (count[Inst::Kick] > 0 && ! loopHasItsKick)
        return;
    if (! loopHasItsKick && (count[tom] < minLoopKickOnsets || ! (kickShare[tom] > 0.0f)))
        return;
    for (auto& of : onsetFeatures)
        if (of.knn.best == tom && (! loopHasItsKick || of.knn.second == Inst::Kick))
            renameKeepingRunnerUp (of, Inst::Kick);
}
