#include "analysis/SharesInTheVote.h"

#include "LoopOfVotes.h"

// A ride with any share of a shaker in its vote is a closed hat, a rim click with any share of a
// snare a snare, a tambourine with a tek, a rim click or a closed hat a closed hat (before a ride),
// a tambourine with a ride a ride, a clap with a tek a rim click; without that share, or named
// otherwise with it, a stroke keeps its name.
TEST (SharesInTheVote, AStrokeIsTheDrumItsVotesCompanyNames)
{
    struct Case
    {
        const char* what;
        OnsetFeatures onset;
        int named;
    };
    const Case cases[] = {
        { "ride with a shaker", votedFor ({ { Inst::Ride, 0.6f }, { Inst::HatO, 0.3f }, { Inst::Shaker, 0.1f } }, 0.4f), Inst::HatC },
        { "ride without", votedFor ({ { Inst::Ride, 0.6f }, { Inst::HatO, 0.3f }, { Inst::HatC, 0.1f } }, 0.4f), Inst::Ride },
        { "rim click with a snare", votedFor ({ { Inst::Rim, 0.5f }, { Inst::Clap, 0.4f }, { Inst::Snare, 0.1f } }, 0.3f), Inst::Snare },
        { "rim click without", votedFor ({ { Inst::Rim, 0.5f }, { Inst::Tek, 0.5f } }, 0.3f), Inst::Rim },
        { "closed hat with a shaker", votedFor ({ { Inst::HatC, 0.6f }, { Inst::Shaker, 0.4f } }, 0.4f), Inst::HatC },
        { "snare with a rim click", votedFor ({ { Inst::Snare, 0.6f }, { Inst::Rim, 0.4f } }, 0.4f), Inst::Snare },
        { "tambourine with a tek", votedFor ({ { Inst::Tamb, 0.6f }, { Inst::Shaker, 0.3f }, { Inst::Tek, 0.1f } }, 0.4f), Inst::HatC },
        { "tambourine with a rim click", votedFor ({ { Inst::Tamb, 0.7f }, { Inst::Rim, 0.3f } }, 0.4f), Inst::HatC },
        { "tambourine with a closed hat", votedFor ({ { Inst::Tamb, 0.6f }, { Inst::HatC, 0.4f } }, 0.4f), Inst::HatC },
        { "tambourine with a shaker", votedFor ({ { Inst::Tamb, 0.6f }, { Inst::Shaker, 0.4f } }, 0.4f), Inst::Tamb },
        { "tambourine with a ride", votedFor ({ { Inst::Tamb, 0.6f }, { Inst::Shaker, 0.3f }, { Inst::Ride, 0.1f } }, 0.4f), Inst::Ride },
        { "tambourine with a ride and a closed hat", votedFor ({ { Inst::Tamb, 0.5f }, { Inst::Ride, 0.3f }, { Inst::HatC, 0.2f } }, 0.4f), Inst::HatC },
        { "clap with a tek", votedFor ({ { Inst::Clap, 0.5f }, { Inst::Snare, 0.3f }, { Inst::Tek, 0.2f } }, 0.3f), Inst::Rim },
        { "clap without", votedFor ({ { Inst::Clap, 0.5f }, { Inst::Rim, 0.5f } }, 0.3f), Inst::Clap },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<OnsetFeatures> loop { c.onset };
        nameDrumsByTheSharesInTheirVote (loop);
        EXPECT_EQ (loop[0].knn.best, c.named);
        EXPECT_EQ (loop[0].knn.second, c.named == c.onset.knn.best ? c.onset.knn.second : c.onset.knn.best);
        EXPECT_FLOAT_EQ (loop[0].knn.confidence, c.onset.knn.confidence);
    }
}
