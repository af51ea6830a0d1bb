/*
 * Renames onsets to the snare from the whole loop: rims, and congas outside a conga part, with the
 * snare next in the vote; or the congas whose wires rattle, once enough of the loop's congas do.
 */
#include "analysis/LoopSnare.h"

#include "analysis/LoopNames.h"

void nameTheLoopsSnare (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    const LoopNameCounts count = countLoopNames (onsetFeatures);
    if (count[Inst::Snare] < minNamedSnareOnsets)
        return;
    // Any bongo marks a conga part, whose congas stay congas.
    const bool congaPart = count[Inst::Bongo] > 0;
    for (auto& of : onsetFeatures)
    {
        const int best = of.knn.best;
        const bool snareLike = best == Inst::Rim || (best == Inst::Conga && ! congaPart);
        if (snareLike && of.knn.second == Inst::Snare)
            renameKeepingRunnerUp (of, Inst::Snare);
    }
}

void nameWiredCongasTheSnare (const std::vector<float>& mono, std::vector<OnsetFeatures>& onsetFeatures)
{
    size_t congas = 0;
    std::vector<size_t> wired;
    for (size_t i = 0; i < onsetFeatures.size(); ++i)
    {
        if (onsetFeatures[i].knn.best != Inst::Conga)
            continue;
        ++congas;
        const SnareBody b = measureSnareBody (mono, onsetFeatures[i].startSample);
        if (b.wiresDb > minWiredCongaWiresDb && b.shareAboveDb >= minWiredCongaBodyShareDb
            && b.underDb <= maxWiredCongaUnderBodyDb)
            wired.push_back (i);
    }
    // The share counts every conga onset: with 4 congas, 3 wired pass (3 >= 0.75 x 4) and 2 do
    // not.
    if (wired.empty() || (float) wired.size() < minWiredCongaShare * (float) congas)
        return;
    for (size_t i : wired)
        renameKeepingRunnerUp (onsetFeatures[i], Inst::Snare);
}
