#include "analysis/LoopSnare.h"

#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One onset per letter: s snare, r rim click, g conga, b bongo, k kick, x closed hat; upper case
// R and G with the snare as runner-up.
std::vector<OnsetFeatures> loopOf (const std::string& letters)
{
    std::vector<OnsetFeatures> loop;
    for (char c : letters)
    {
        OnsetFeatures f;
        switch (c)
        {
            case 's': f.knn.best = Inst::Snare; break;
            case 'r': case 'R': f.knn.best = Inst::Rim; break;
            case 'g': case 'G': f.knn.best = Inst::Conga; break;
            case 'b': f.knn.best = Inst::Bongo; break;
            case 'k': f.knn.best = Inst::Kick; break;
            default: f.knn.best = Inst::HatC; break;
        }
        f.knn.bestScore = 0.6f;
        f.knn.second = c == 'R' || c == 'G' ? (int) Inst::Snare : (int) Inst::Other;
        f.knn.confidence = 0.5f;
        loop.push_back (f);
    }
    return loop;
}
} // namespace

// Where the loop names its snare twice or more, a rim click or a conga (with no bongo: no conga
// part) that has the snare as runner-up is a snare; a stroke without the snare next in its vote,
// a loop with a single snare and a conga part keep their names.
TEST (LoopSnare, ARimOrCongaNextToTheLoopsSnareIsItsSnare)
{
    struct Case
    {
        const char* loop;
        const char* renamed; // '1' under each onset that becomes a snare
    };
    const Case cases[] = {
        { "kxsxkxRxkxsxkxGx", "0000001000000010" },
        { "kxsxkxrxkxsxkxgx", "0000000000000000" }, // the snare is not their runner-up
        { "kxsxkxRxkxGxkxxx", "0000000000000000" }, // one snare: the loop's snare is not sure
        { "kxsxkxGxkxsxkxbx", "0000000000000000" }, // a conga part
        { "kxsxkxRxkxsxkxbx", "0000001000000000" }, // ... whose rim clicks still may be snares
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        auto loop = loopOf (c.loop);
        nameTheLoopsSnare (loop);
        for (size_t i = 0; i < loop.size(); ++i)
        {
            const bool renamed = c.renamed[i] == '1';
            const auto before = loopOf (c.loop)[i];
            EXPECT_EQ (loop[i].knn.best, renamed ? (int) Inst::Snare : before.knn.best) << i;
            if (renamed)
            {
                EXPECT_EQ (loop[i].knn.second, before.knn.best) << i;
                EXPECT_FLOAT_EQ (loop[i].knn.confidence, 0.5f) << i;
            }
        }
    }
}
