#include "analysis/ShakerOverHandDrums.h"

#include "GrooveThroughKit.h"
#include "core/FactoryGrooves.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// The Afrobeat groove through the Boom Bap kit: a soft shaker on every sixteenth, and congas,
// bongos and a cowbell struck with many of them. Where the hand drum leads, the shaker under it
// was lost: 5 of the 36 found beside their drum (33 now) before its grains were heard above 6 kHz.
TEST (ShakerOverHandDrums, TheShakersStruckWithTheHandDrumsAreFound)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("Afrobeat Basic", "Boom Bap Dusty", beatSec, beats);
    ASSERT_EQ (beats, 16);
    const auto groove = findFactoryGroove ("Afrobeat Basic");
    ASSERT_TRUE (groove);
    const auto struckWith = [&] (double time, auto isInst) { return grooveStrikesAt (*groove, time, isInst); };
    int shakersWithHandDrums = 0, found = 0;
    for (const auto& s : groove->hits)
    {
        if (s.inst != Inst::Shaker || struckWith (s.time, [] (int i) { return i == Inst::Kick; })
            || ! struckWith (s.time, [] (int i) { return i == Inst::Conga || i == Inst::Bongo || i == Inst::Cowbell; }))
            continue;
        ++shakersWithHandDrums;
        found += namedNear (r, Inst::Shaker, s.time) ? 1 : 0;
    }
    ASSERT_GE (shakersWithHandDrums, 24);
    EXPECT_GE (found, shakersWithHandDrums * 2 / 3);
}

// Above 6 kHz a shaker's grains read as a shaker or a tambourine; the tambourine counts only where
// the loop names its onsets a shaker more often than a tambourine, and nothing else counts.
TEST (ShakerOverHandDrums, AShakerOverAHandDrumIsHeardAsAShakerOrATambourineAboveSixKilohertz)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int best;
        float confidence;
        bool shakesMoreThanItJingles;
        float expected;
    };
    const Case cases[] = {
        { Inst::Shaker, 0.6f, false, 0.6f },
        { Inst::Shaker, minShakerOverHandDrumConfidence, true, minShakerOverHandDrumConfidence },
        { Inst::Shaker, 0.1f, true, 0.0f },
        { Inst::Tamb, 0.5f, true, 0.5f },
        { Inst::Tamb, 0.5f, false, 0.0f },
        { Inst::Tamb, 0.1f, true, 0.0f },
        { Inst::Shaker, nan, true, 0.0f },
        { Inst::HatC, 0.9f, true, 0.0f },
        { Inst::Conga, 1.0f, true, 0.0f },
    };
    for (const auto& c : cases)
    {
        KnnResult vote;
        vote.best = c.best;
        vote.confidence = c.confidence;
        EXPECT_EQ (shakerOverHandDrumConfidence (vote, c.shakesMoreThanItJingles), c.expected)
            << getInstInfo (c.best).key << " " << c.confidence << (c.shakesMoreThanItJingles ? " in a loop of shakers" : "");
    }
}
