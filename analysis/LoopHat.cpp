#include "analysis/LoopHat.h"

#include "model/InstrumentTable.h"

void nameTheLoopsHat (std::vector<OnsetFeatures>& onsetFeatures) noexcept
{
    int namedHat = 0;
    for (const auto& of : onsetFeatures)
        namedHat += of.knn.best == Inst::HatC ? 1 : 0;
    if (namedHat < minNamedHatOnsets)
        return;
    for (auto& of : onsetFeatures)
    {
        const int best = of.knn.best;
        if ((best == Inst::Ride || best == Inst::Tamb) && of.knn.second == Inst::HatC)
        {
            of.knn.second = best;
            of.knn.secondScore = of.knn.bestScore;
            of.knn.best = Inst::HatC;
        }
    }
}
