#include "analysis/LoopSnare.h"

#include "LoopOfVotes.h"

// Where the loop names its snare twice or more, a rim click or a conga (with no bongo: no conga
// part) that has the snare as runner-up is a snare; a stroke without the snare next in its vote,
// a loop with a single snare and a conga part keep their names.
TEST (LoopSnare, ARimOrCongaNextToTheLoopsSnareIsItsSnare)
{
    // s snare, r rim click, g conga, b bongo, k kick, x closed hat; R and G with the snare as
    // runner-up.
    const std::vector<LetterVote> votes = { { 's', Inst::Snare }, { 'r', Inst::Rim }, { 'R', Inst::Rim, Inst::Snare },
                                            { 'g', Inst::Conga }, { 'G', Inst::Conga, Inst::Snare },
                                            { 'b', Inst::Bongo }, { 'k', Inst::Kick } };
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
        auto loop = loopOfVotes (c.loop, votes);
        nameTheLoopsSnare (loop);
        expectRenamed (loopOfVotes (c.loop, votes), loop, c.renamed, Inst::Snare);
    }
}
