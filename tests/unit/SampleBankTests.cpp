/*
 * Tests SampleBank, which drops velocity layers without samples, sorts the rest by lower bound,
 * finds the layer for a velocity, and takes samples from a layer in turn through round-robin
 * counters the caller owns.
 */
#include "engine/SampleBank.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
std::shared_ptr<const SampleData> sampleNamed (const char* name)
{
    // One channel of four silent frames: these tests look only at sample names and counts, never
    // at the audio.
    auto s = std::make_shared<SampleData>();
    s->buffer.setSize (1, 4);
    s->buffer.clear();
    s->name = name;
    return s;
}

// Passing zero for samples builds an empty layer, the kind the bank drops.
VelocityLayer layer (float lo, float hi, int samples = 1)
{
    VelocityLayer l;
    l.lo = lo;
    l.hi = hi;
    for (int i = 0; i < samples; ++i)
        l.samples.push_back (sampleNamed ("s"));
    return l;
}

TEST (SampleBank, DropsEmptyLayersAndSortsTheRest)
{
    const SampleBank bank ({ layer (0.5f, 1.0f), layer (0.2f, 0.3f, 0), layer (0.0f, 0.5f) });
    ASSERT_EQ (bank.layers.size(), 2u);
    EXPECT_EQ (bank.layers[0].lo, 0.0f);
    EXPECT_EQ (bank.layers[1].lo, 0.5f);
}

TEST (SampleBank, FindsTheHoldingOrElseTheNearestLayer)
{
    struct Case
    {
        std::vector<VelocityLayer> layers;
        float velocity;
        int expected;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Velocity 0.3 is 0.05 from the first layer and 0.45 from the second, so 0; 0.7 mirrors it to
    // 1; with no layers the result is -1, and a NaN velocity, inside no range, still gives the
    // first layer.
    const Case cases[] = {
        { {}, 0.5f, -1 },
        { { layer (0.0f, 0.25f), layer (0.75f, 1.0f) }, 0.5f, 0 }, // both 0.25 away: the first wins
        { { layer (0.0f, 0.25f), layer (0.75f, 1.0f) }, 0.3f, 0 },
        { { layer (0.0f, 0.25f), layer (0.75f, 1.0f) }, 0.7f, 1 },
        { { layer (0.2f, 0.4f), layer (0.6f, 0.8f) }, 0.1f, 0 },
        { { layer (0.2f, 0.4f), layer (0.6f, 0.8f) }, 0.9f, 1 },
        { { layer (0.0f, 0.5f), layer (0.5f, 1.0f) }, 0.5f, 0 }, // a shared bound: the first
        { { layer (0.0f, 0.5f), layer (0.5f, 1.0f) }, nan, 0 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        const SampleBank bank (cases[i].layers);
        EXPECT_EQ (bank.findLayer (cases[i].velocity), cases[i].expected);
    }
}

TEST (SampleBank, PicksRoundRobinWhereCountersReach)
{
    VelocityLayer three;
    three.lo = 0.5f;
    for (const char* n : { "a", "b", "c" })
        three.samples.push_back (sampleNamed (n));
    const SampleBank bank ({ three, layer (0.0f, 0.0f) });
    // Sorted by lo: the single-sample layer comes first.
    ASSERT_EQ (bank.layers[1].samples.size(), 3u);

    // With sixteen counters, seven picks from the three-sample layer cycle a, b, c and start over.
    RoundRobinCounters counters (16);
    juce::String order;
    for (int hit = 0; hit < 7; ++hit)
        order << bank.pickSample (1, counters)->name;
    EXPECT_EQ (order, "abcabca");

    RoundRobinCounters none;
    EXPECT_EQ (bank.pickSample (1, none)->name, "a"); // counters not sized yet: always the first
    EXPECT_EQ (bank.pickSample (1, none)->name, "a");

    counters[1].store (0xFFFFFFFFu); // wraps: 2^32 - 1 mod 3 = 0, then 0
    EXPECT_EQ (bank.pickSample (1, counters)->name, "a");
    EXPECT_EQ (bank.pickSample (1, counters)->name, "a");

    // A negative or too large layer index gives nullptr rather than a sample.
    EXPECT_EQ (bank.pickSample (-1, counters), nullptr);
    EXPECT_EQ (bank.pickSample (2, counters), nullptr);
}
} // namespace
