#include "analysis/HighBandOnsets.h"

#include "analysis/KnnClassifier.h"
#include "LoopOfVotes.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
Onset risingIn (float low, float mid, float high)
{
    Onset o;
    o.bandStrength[0] = low;
    o.bandStrength[1] = mid;
    o.bandStrength[2] = high;
    return o;
}
} // namespace

// A tom heard at an onset that rises only in the high band is the shaker struck over the kick
// still ringing: the best of closed hat, shaker and tambourine takes the name, as sure as its
// lead over the next of them, and the tom becomes the runner-up. A low or mid rise, a name that
// sounds only high, a vote with no share for the three, or a band strength that is not a number
// leave the onset as it was.
TEST (HighBandOnsets, AnOnsetRisingOnlyInTheHighBandIsNamedAsAHighDrum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Onset onset;
        OnsetFeatures vote;
        int named;
    };
    const auto shakerOverKick = votedFor ({ { Inst::TomL, 0.5f }, { Inst::Shaker, 0.3f }, { Inst::HatC, 0.2f } }, 0.4f);
    const Case cases[] = {
        { "a tom over the kick's tail", risingIn (0.0f, 0.0f, 0.8f), shakerOverKick, Inst::Shaker },
        { "a rim click that brings no mid",
          risingIn (0.0f, 0.0f, 0.5f),
          votedFor ({ { Inst::Rim, 0.6f }, { Inst::Tamb, 0.1f }, { Inst::HatC, 0.3f } }, 0.5f),
          Inst::HatC },
        { "with a low rise", risingIn (0.4f, 0.0f, 0.8f), shakerOverKick, Inst::TomL },
        { "with a mid rise", risingIn (0.0f, 0.2f, 0.8f), shakerOverKick, Inst::TomL },
        { "no rise at all", risingIn (0.0f, 0.0f, 0.0f), shakerOverKick, Inst::TomL },
        { "a ride stays a ride",
          risingIn (0.0f, 0.0f, 0.8f),
          votedFor ({ { Inst::Ride, 0.6f }, { Inst::HatC, 0.4f } }, 0.5f),
          Inst::Ride },
        { "no share for a high drum",
          risingIn (0.0f, 0.0f, 0.8f),
          votedFor ({ { Inst::Kick, 0.7f }, { Inst::TomL, 0.3f } }, 0.6f),
          Inst::Kick },
        { "a band strength that is no number", risingIn (nan, 0.0f, 0.8f), shakerOverKick, Inst::TomL },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::vector<Onset> onsets { c.onset };
        std::vector<OnsetFeatures> features { c.vote };
        nameHighOnlyOnsetsAsHighDrums (onsets, features);
        EXPECT_EQ (features[0].knn.best, c.named);
        if (c.named != c.vote.knn.best)
        {
            EXPECT_EQ (features[0].knn.second, c.vote.knn.best);
            EXPECT_FLOAT_EQ (features[0].knn.secondScore, c.vote.knn.bestScore);
            EXPECT_FLOAT_EQ (features[0].knn.bestScore, c.vote.knn.score[c.named]);
        }
    }

    // The confidence is the shaker's lead over the hat, not the tom's over the shaker.
    std::vector<OnsetFeatures> features { shakerOverKick };
    nameHighOnlyOnsetsAsHighDrums ({ risingIn (0.0f, 0.0f, 0.8f) }, features);
    EXPECT_FLOAT_EQ (features[0].knn.confidence, knnConfidence (0.3f, 0.2f, 0.2f));
}
