#include "analysis/LoopKick.h"

#include "LoopOfVotes.h"

#include <string>
#include <vector>

namespace
{
// One onset per letter: k kick, l Tom Low (a kick's share in its vote when upper case; the kick
// its runner-up as well with s), m Tom Mid (upper case as l), h Tom High, c a clap, x a closed hat.
const std::vector<LetterVote> votes = { { 'k', Inst::Kick },
                                        { 'l', Inst::TomL },
                                        { 'L', Inst::TomL, Inst::Other, 0.3f },
                                        { 's', Inst::TomL, Inst::Kick, 0.3f },
                                        { 'm', Inst::TomM },
                                        { 'M', Inst::TomM, Inst::Other, 0.3f },
                                        { 'h', Inst::TomH },
                                        { 'c', Inst::Clap } };

std::vector<OnsetFeatures> loopOf (const std::string& letters) { return loopOfVotes (letters, votes); }

std::string namesOf (const std::vector<OnsetFeatures>& loop)
{
    std::string s;
    for (const auto& f : loop)
        s += getInstInfo (f.knn.best).key + std::string (" ");
    return s;
}
} // namespace

// A kickless loop's lone tom, heard at four onsets or more with a kick among its neighbours, is
// its kick, and so are its low and mid toms where both are, at eight onsets together, in a loop
// that names its kick once at most; a loop with a kick, a tom part (a high tom, or a second tom
// never near a kick), fewer strokes or no kick's share in the votes keeps its names.
TEST (LoopKick, ALoneTomInALoopWithoutAKickIsItsKick)
{
    struct Case
    {
        const char* loop;
        bool renamed;
    };
    const Case cases[] = {
        { "LxcxlxcxLxcxlx", true },
        { "LxcxLxcxLx", false },         // three strokes: a fill's tom
        { "lxcxlxcxlxcxlx", false },     // no kick's share in any vote
        { "LxcxlxcxLxcxlxkx", false },   // the loop has its kick
        { "kLxMxcxLxMxcxLxMxcxLMk", false }, // twice
        { "LxcxlxcxLxcxlxmx", false },   // two toms, one never heard near a kick: a tom part
        { "LxMxcxLxMxcxLxMxcxLM", true }, // two toms, both now and then a kick: one kick struck apart
        { "LxMxcxLxMxcxLM", false },      // six strokes: a fill's two toms
        { "kLxMxcxLxMxcxLxMxcxLM", true }, // one kick: the loop is not sure of it
        { "LxMxcxLxMxcxLxMxcxLMh", false }, // a high tom too
        { "LxcxlxcxLxcxlxhx", false },   // a high tom too
        { "xcxcxc", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        auto loop = loopOf (c.loop);
        const auto before = namesOf (loop);
        nameTheLoopsKick (loop);
        if (! c.renamed)
        {
            EXPECT_EQ (namesOf (loop), before);
            continue;
        }
        for (size_t i = 0; i < loop.size(); ++i)
        {
            const bool wasTom = c.loop[i] == 'l' || c.loop[i] == 'L' || c.loop[i] == 'M';
            EXPECT_EQ (loop[i].knn.best, wasTom ? (int) Inst::Kick : loopOf (c.loop)[i].knn.best) << i;
            if (wasTom)
            {
                EXPECT_EQ (loop[i].knn.second, c.loop[i] == 'M' ? (int) Inst::TomM : (int) Inst::TomL);
                EXPECT_FLOAT_EQ (loop[i].knn.confidence, 0.5f);
            }
        }
    }

    // The same with Tom Mid as the lone tom.
    auto mid = loopOf ("LxcxLxcxLxcxLx");
    for (auto& f : mid)
        if (f.knn.best == Inst::TomL)
            f.knn.best = Inst::TomM;
    nameTheLoopsKick (mid);
    EXPECT_EQ (mid[0].knn.best, (int) Inst::Kick);
    EXPECT_EQ (mid[0].knn.second, (int) Inst::TomM);

    std::vector<OnsetFeatures> none;
    nameTheLoopsKick (none);
    EXPECT_TRUE (none.empty());
}

// Where the loop names its kick twice or more, the lone tom's strokes with the kick as runner-up
// are kicks struck softer or ringing under another drum; the tom's other strokes, a loop with a
// single kick and a tom part keep their names.
TEST (LoopKick, TheLoneTomsStrokesThatComeNextToTheLoopsKickAreKicks)
{
    struct Case
    {
        const char* loop;
        const char* renamed; // '1' under each onset that becomes a kick
    };
    const Case cases[] = {
        { "kxsxkxsxlx", "0010001000" },
        { "kxsxcxsxlx", "0000000000" }, // one kick: the loop's kick is not sure
        { "kxsxkxsxmx", "0000000000" }, // two toms: a tom part
        { "kxsxkxsxhx", "0000000000" }, // a high tom too
        { "kxkxlxLx", "00000000" },     // no tom with the kick as runner-up
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        auto loop = loopOf (c.loop);
        nameTheLoopsKick (loop);
        expectRenamed (loopOf (c.loop), loop, c.renamed, Inst::Kick);
    }
}
