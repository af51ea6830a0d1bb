#include "analysis/HighBandOnsets.h"

#include "analysis/KnnClassifier.h"
#include "model/InstrumentTable.h"

#include <algorithm>

bool risesOnlyInTheHighBand (const Onset& onset) noexcept
{
    return onset.bandStrength[0] <= 0.0f && onset.bandStrength[1] <= 0.0f && onset.bandStrength[2] > 0.0f;
}

bool soundsOnlyHigh (int inst) noexcept
{
    return inst == Inst::HatC || inst == Inst::HatO || inst == Inst::Ride || inst == Inst::Crash || inst == Inst::Shaker
           || inst == Inst::Tamb || inst == Inst::Tek;
}

void nameAsAHighDrum (KnnResult& knn) noexcept
{
    nameAmong (knn, [] (int inst) { return inst == Inst::HatC || inst == Inst::Shaker || inst == Inst::Tamb; });
}

void nameHighOnlyOnsetsAsHighDrums (const std::vector<Onset>& onsets, std::vector<OnsetFeatures>& onsetFeatures)
{
    const size_t n = std::min (onsets.size(), onsetFeatures.size());
    for (size_t i = 0; i < n; ++i)
        if (risesOnlyInTheHighBand (onsets[i]) && ! soundsOnlyHigh (onsetFeatures[i].knn.best))
            nameAsAHighDrum (onsetFeatures[i].knn);
}
