#include "analysis/RoomReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST (RoomReverb, ImpulseResponseBeforeThePreDelayLeavesTheSignal)
{
    for (float decay : { 0.001f, 0.0f, -1.0f, std::nanf ("") })
    {
        SCOPED_TRACE (decay);
        std::vector<float> signal (500, 0.25f);
        XorshiftRng rng { 12345 }, reference { 12345 };
        applyRoomReverb (signal, decay, 0.0f, rng, 44100.0);
        for (float v : signal)
            ASSERT_EQ (v, 0.25f);
        reference.nextFloat();
        EXPECT_EQ (rng.state, reference.state); // the pre-delay draw only
    }
}

TEST (RoomReverb, AddsAUnitEnergyTailScaledByTheWetLevel)
{
    std::vector<float> signal (44100, 0.0f);
    signal[0] = 1.0f;
    XorshiftRng rng { 99 };
    applyRoomReverb (signal, 0.3f, -6.0f, rng, 44100.0);

    // The impulse's reply is the response itself: energy 1 at unit wet, here 10^(-6/10).
    double energy = 0.0;
    int firstNonZero = -1;
    for (size_t i = 1; i < signal.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (signal[i]));
        energy += (double) signal[i] * signal[i];
        if (firstNonZero < 0 && std::abs (signal[i]) > 1.0e-4f)
            firstNonZero = (int) i;
    }
    EXPECT_NEAR (energy, std::pow (10.0, -0.6), 1.0e-3);
    EXPECT_GE (firstNonZero, 176); // at least 4 ms of pre-delay
    EXPECT_LE (firstNonZero, 530);

    // One draw for the pre-delay and one per response sample after it, so a training set built
    // from one seed is the same every time.
    XorshiftRng counted { 99 };
    const int preDelay = (int) ((counted.nextFloat() * 0.007999999f + 0.004f) * 44100.0f);
    const int irLength = (int) (std::min (0.6, 1.1 * (double) 0.3f) * 44100.0);
    for (int i = preDelay; i < irLength; ++i)
        counted.nextFloat();
    EXPECT_EQ (rng.state, counted.state);

    std::vector<float> again (44100, 0.0f);
    again[0] = 1.0f;
    XorshiftRng rng2 { 99 };
    applyRoomReverb (again, 0.3f, -6.0f, rng2, 44100.0);
    EXPECT_EQ (again, signal);
    EXPECT_EQ (rng.state, rng2.state);
}

// The training draws every example's randomness before rendering: skipping a room must leave the
// generator where applying it does, for degenerate rooms and rates too.
TEST (RoomReverb, SkippingAdvancesTheGeneratorAsTheRoomDoes)
{
    for (double rate : { 44100.0, 48000.0, 0.0 })
        for (float decay : { 0.08f, 0.2f, 0.45f, 0.8f, 0.0f, std::nanf ("") })
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, " << decay << " s");
            std::vector<float> signal (37926, 0.1f), nothing;
            XorshiftRng skipped { 777 }, applied { 777 }, appliedToNothing { 777 };
            skipRoomReverb (skipped, decay, rate);
            applyRoomReverb (signal, decay, -10.0f, applied, rate);
            applyRoomReverb (nothing, decay, -10.0f, appliedToNothing, rate);
            EXPECT_EQ (skipped.state, applied.state);
            EXPECT_EQ (skipped.state, appliedToNothing.state);
        }
}
