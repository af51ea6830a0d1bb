#include "analysis/CowbellHeardAsRim.h"

#include "LoopOfVotes.h"

// A rim click with the cowbell next in its vote is a cowbell, wherever it sounds in the loop and
// whatever else the loop holds; a rim click with another drum next, and a cowbell with the rim
// click next, keep their names.
TEST (CowbellHeardAsRim, ARimClickWithTheCowbellNextIsTheCowbell)
{
    // r rim click, R with the cowbell as runner-up, B with the bongo, S with the snare; b cowbell
    // with the rim click next; k kick.
    const std::vector<LetterVote> votes = { { 'r', Inst::Rim },
                                            { 'R', Inst::Rim, Inst::Cowbell },
                                            { 'B', Inst::Rim, Inst::Bongo },
                                            { 'S', Inst::Rim, Inst::Snare },
                                            { 'b', Inst::Cowbell, Inst::Rim },
                                            { 'k', Inst::Kick, Inst::Cowbell } };
    struct Case
    {
        const char* loop;
        const char* renamed; // '1' under each onset that becomes a cowbell
    };
    const Case cases[] = {
        { "kRxRkRxR", "01010101" },
        { "R", "1" },                // a lone stroke: the vote alone decides
        { "krxrkbxb", "00000000" },  // rim clicks and cowbells heard as themselves
        { "kBxSkRxr", "00000100" },  // another drum next: still a rim click
        { "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        auto loop = loopOfVotes (c.loop, votes);
        nameCowbellsHeardAsRimClicks (loop);
        expectRenamed (loopOfVotes (c.loop, votes), loop, c.renamed, Inst::Cowbell);
    }
}
