#include "analysis/DarbukaStrokes.h"

#include "model/InstrumentTable.h"

bool isDarbukaStroke (int inst) noexcept { return inst == Inst::Tek || inst == Inst::Doum; }

void nameWithoutDarbuka (KnnResult& knn) noexcept
{
    nameAmong (knn, [] (int inst) { return ! isDarbukaStroke (inst); });
}

namespace
{
template <typename Items, typename VoteOf>
void nameOnlyInNumbers (Items& items, VoteOf voteOf)
{
    const auto sureOnsets = [&] (int stroke) {
        int sure = 0;
        for (auto& item : items)
            sure += voteOf (item).best == stroke && voteOf (item).confidence >= sureDarbukaConfidence;
        return sure;
    };
    int sureKicks = 0;
    for (auto& item : items)
        sureKicks += voteOf (item).best == Inst::Kick && voteOf (item).confidence >= sureDarbukaConfidence;
    if (sureKicks >= minSureKicksBesideDoums)
        for (auto& item : items)
            if (voteOf (item).best == Inst::Doum && voteOf (item).second == Inst::Kick)
                nameWithoutDarbuka (voteOf (item));
    // Counted before either stroke is renamed: the other stroke's count is the loop's as heard.
    const int sureTeks = sureOnsets (Inst::Tek), sureDoums = sureOnsets (Inst::Doum);
    for (const int stroke : { (int) Inst::Tek, (int) Inst::Doum })
    {
        const bool isTek = stroke == Inst::Tek;
        if ((isTek ? sureTeks : sureDoums) >= minDarbukaOnsets && (isTek ? sureDoums : sureTeks) >= minOtherStrokeOnsets)
            continue;
        for (auto& item : items)
            if (voteOf (item).best == stroke)
                nameWithoutDarbuka (voteOf (item));
    }
}
} // namespace

void nameDarbukaStrokesOnlyInNumbers (std::vector<OnsetFeatures>& onsetFeatures)
{
    nameOnlyInNumbers (onsetFeatures, [] (OnsetFeatures& f) -> KnnResult& { return f.knn; });
}

void nameDarbukaStrokesOnlyInNumbers (std::vector<KnnResult>& votes)
{
    nameOnlyInNumbers (votes, [] (KnnResult& k) -> KnnResult& { return k; });
}
