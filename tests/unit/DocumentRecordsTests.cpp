/*
 * Checks the defaults of AnalysisResult, QuantizeSettings and Hit, and the grid functions
 * getGridIndex, quantizeTime and snapToGrid. sixteenths builds the settings most cases use. The
 * tests check snapping at 120 BPM, that both ways of snapping agree, that snapping twice changes
 * nothing, and that a partial strength converges on the swung line.
 */
#include "model/DocumentRecords.h"

#include <gtest/gtest.h>

namespace
{
// Division 16 is a 0.125 s step at 120 BPM; the other fields are passed through as given.
QuantizeSettings sixteenths (float strength = 1.0f, bool swing = false, float swingAmount = 0.15f)
{
    QuantizeSettings q;
    q.division = 16;
    q.strength = strength;
    q.swing = swing;
    q.swingAmount = swingAmount;
    return q;
}
} // namespace

TEST (DocumentRecords, Defaults)
{
    const AnalysisResult r;
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_EQ (r.loopBeats, 4.0);
    EXPECT_TRUE (r.hits.empty());

    const QuantizeSettings q;
    EXPECT_EQ (q.division, 0);
    EXPECT_EQ (q.ticksPerQuarter, 960);
    EXPECT_EQ (q.noteHigh, 127);
    EXPECT_FLOAT_EQ (q.swingAmount, 0.15f);

    // An inst of Other defers to the suggestion; any other inst wins over it.
    Hit h;
    h.inst = Inst::Other;
    h.suggestion = Inst::Snare;
    EXPECT_EQ (h.effectiveInst(), Inst::Snare);
    h.inst = Inst::Kick;
    EXPECT_EQ (h.effectiveInst(), Inst::Kick);
}

TEST (DocumentRecords, GridSnapAtOneHundredTwentyBpm)
{
    const struct
    {
        double t;
        QuantizeSettings q;
        double expected;
    } cases[] = {
        { 0.30, sixteenths(), 0.25 },
        { 0.40, sixteenths(), 0.375 },
        { 0.40, sixteenths (1.0f, true), 0.39375 },
        { 0.30, sixteenths (0.5f), 0.275 },
        { 0.40, sixteenths (1.0f, true, 0.8f), 0.375 + 0.0625 }, // swing acts as 0.5
        { 0.30, sixteenths (1.5f), 0.25 },                        // strength acts as 1
        { 0.30, QuantizeSettings(), 0.30 },                       // no grid
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.t);
        EXPECT_NEAR (quantizeTime (c.t, 120.0, c.q, getGridIndex (c.t, 120.0, c.q)), c.expected, 1e-8);
        EXPECT_NEAR (snapToGrid (c.t, 120.0, c.q), c.expected, 1e-8);
    }
    EXPECT_EQ (getGridIndex (0.30, 120.0, sixteenths()), 2);
    // A tempo of 0 gives index 0 and leaves the time where it was.
    EXPECT_EQ (getGridIndex (0.30, 0.0, sixteenths()), 0);
    EXPECT_EQ (quantizeTime (0.30, 0.0, sixteenths(), 2), 0.30);
}

TEST (DocumentRecords, SnappingTwiceChangesNothing)
{
    for (float swing : { 0.0f, 0.15f, 0.33f, 0.5f })
        for (float strength : { 1.0f, 0.0f })
            for (double bpm : { 90.0, 120.0, 174.0 })
            {
                SCOPED_TRACE (testing::Message() << "swing " << swing << " strength " << strength << " bpm " << bpm);
                const QuantizeSettings q = sixteenths (strength, swing > 0.0f, swing);
                for (int i = 0; i < 64; ++i)
                {
                    const double t = i * 0.0371;
                    const double once = snapToGrid (t, bpm, q);
                    EXPECT_NEAR (snapToGrid (once, bpm, q), once, 1e-12) << "t " << t;
                }
            }
}

TEST (DocumentRecords, PartialStrengthApproachesTheSwungLine)
{
    const QuantizeSettings q = sixteenths (0.5f, true, 0.5f);
    double t = 0.40; // nearest swung line: index 3 at 0.375 + 0.0625
    // At strength 0.5 each pass halves the 0.0375 s gap to 0.4375, so forty passes leave it far
    // under 1e-9.
    for (int pass = 0; pass < 40; ++pass)
        t = snapToGrid (t, 120.0, q);
    EXPECT_NEAR (t, 0.4375, 1e-9);
}
