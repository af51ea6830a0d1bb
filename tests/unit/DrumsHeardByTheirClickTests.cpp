#include "analysis/DrumsHeardByTheirClick.h"

#include "LoopOfVotes.h"

// A rim click with the cowbell next in its vote is the cowbell, a clave with the bongo next the
// bongo, wherever they sound in the loop and whatever else it holds; a rim click or clave with
// another drum next, and a cowbell or bongo with the click's name next, keep their names.
TEST (DrumsHeardByTheirClick, AClickWithTheDrumNextInItsVoteIsThatDrum)
{
    // r rim click, R with the cowbell as runner-up, B with the bongo, S with the snare; b cowbell
    // with the rim click next; v clave, V with the bongo next, W with the cowbell next; g bongo
    // with the clave next; k kick.
    const std::vector<LetterVote> votes = { { 'r', Inst::Rim },
                                            { 'R', Inst::Rim, Inst::Cowbell },
                                            { 'B', Inst::Rim, Inst::Bongo },
                                            { 'S', Inst::Rim, Inst::Snare },
                                            { 'b', Inst::Cowbell, Inst::Rim },
                                            { 'v', Inst::Clave },
                                            { 'V', Inst::Clave, Inst::Bongo },
                                            { 'W', Inst::Clave, Inst::Cowbell },
                                            { 'g', Inst::Bongo, Inst::Clave },
                                            { 'k', Inst::Kick, Inst::Cowbell } };
    struct Case
    {
        const char* loop;
        const char* renamed; // under each onset: c becomes a cowbell, g a bongo, . keeps its name
    };
    const Case cases[] = {
        { "kRxRkRxR", ".c.c.c.c" },
        { "R", "c" },                // a lone stroke: the vote alone decides
        { "krxrkbxb", "........" },  // rim clicks and cowbells heard as themselves
        { "kBxSkRxr", ".....c.." },  // another drum next: still a rim click
        { "vVgVvWRk", ".g.g..c." },  // claves with the bongo next, beside a rim click with the cowbell
        { "RVR", "cgc" },            // one after the other, each from its own vote
        { "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        const auto before = loopOfVotes (c.loop, votes);
        auto loop = before;
        nameDrumsHeardByTheirClick (loop);
        for (size_t i = 0; i < loop.size(); ++i)
        {
            const char r = c.renamed[i];
            const auto& was = before[i].knn;
            const auto& now = loop[i].knn;
            EXPECT_EQ (now.best, r == 'c' ? Inst::Cowbell : r == 'g' ? Inst::Bongo : was.best) << i;
            EXPECT_EQ (now.second, r == '.' ? was.second : was.best) << i;
            EXPECT_FLOAT_EQ (now.confidence, was.confidence) << i;
        }
    }
}
