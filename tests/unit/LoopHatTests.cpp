#include "analysis/LoopHat.h"

#include "LoopOfVotes.h"

// Where the loop names its closed hat twice or more, a ride or a tambourine that has the closed
// hat as runner-up is a closed hat; a stroke without the hat next in its vote, and any stroke of
// a loop with a single closed hat, keep their names.
TEST (LoopHat, ARideOrTambourineNextToTheLoopsHatIsItsHat)
{
    // x closed hat, d ride, t tambourine, k kick, s snare; D and T with the closed hat as runner-up.
    const std::vector<LetterVote> votes = { { 'd', Inst::Ride }, { 'D', Inst::Ride, Inst::HatC },
                                            { 't', Inst::Tamb }, { 'T', Inst::Tamb, Inst::HatC },
                                            { 'k', Inst::Kick }, { 's', Inst::Snare, Inst::HatC } };
    struct Case
    {
        const char* loop;
        const char* renamed; // '1' under each onset that becomes a closed hat
    };
    const Case cases[] = {
        { "kxsDkxsTkxsx", "000100010000" },
        { "kdsdkTsxkxsx", "000001000000" }, // rides struck without the hat next keep their name
        { "kDsDkTsTkxsD", "000000000000" }, // one closed hat: the loop's hat is not sure
        { "kDsDkTsTkxsx", "010101010000" }, // ... two are
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loop);
        auto loop = loopOfVotes (c.loop, votes);
        nameTheLoopsHat (loop);
        expectRenamed (loopOfVotes (c.loop, votes), loop, c.renamed, Inst::HatC);
    }
}
