#include "analysis/LoopSnare.h"

#include "model/InstrumentTable.h"

void nameTheLoopsSnare (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    int count[numInstruments] = {};
    for (const auto& of : onsetFeatures)
        if (of.knn.best >= 0 && of.knn.best < Inst::Other)
            ++count[of.knn.best];
    if (count[Inst::Snare] < minNamedSnareOnsets)
        return;
    const bool congaPart = count[Inst::Bongo] > 0;
    for (auto& of : onsetFeatures)
    {
        const int best = of.knn.best;
        const bool snareLike = best == Inst::Rim || (best == Inst::Conga && ! congaPart);
        if (snareLike && of.knn.second == Inst::Snare)
        {
            of.knn.second = best;
            of.knn.secondScore = of.knn.bestScore;
            of.knn.best = Inst::Snare;
        }
    }
}
