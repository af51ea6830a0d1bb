/*
 * Pins the random generator and filter designs that the renders depend on. The tests check the
 * exact states and floats of XorshiftRng, the ranges of its int, float, Gaussian and chance draws,
 * the limits the biquad and state variable designs put on frequency and Q, their gain at DC and at
 * the centre frequency, and the conversion from dB to gain.
 */
#include "dsp/Biquad.h"
#include "dsp/Decibels.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/XorshiftRng.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (XorshiftRng, GoldenSequence)
{
    XorshiftRng rng;
    // Fixed values: any change to the shifts, multiplier or mapping changes every render.
    rng.state = 1;
    const std::uint64_t expectedStates[] = { 0x2000001ull, 0x4004000802801ull, 0xd004003202803ull };
    // Each expected float is an integer times one shared factor, and the values are compared
    // exactly. This fixes the mapping from state to float bit for bit, not just the state.
    const float expectedFloats[] = { 4711630 * 5.9604645e-8f, 11259814 * 5.9604645e-8f, 12177677 * 5.9604645e-8f };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rng.nextFloat(), expectedFloats[i]);
        EXPECT_EQ (rng.state, expectedStates[i]);
    }

    XorshiftRng a, b;
    // Two generators with the same seed must give the same 1000 draws, so the output depends on
    // the state alone.
    a.state = b.state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (a.nextFloat(), b.nextFloat());
}

TEST (XorshiftRng, RangesAndEdgeCases)
{
    XorshiftRng rng;
    rng.state = 12345;
    const auto before = rng.state;
    EXPECT_EQ (rng.nextInt (0), 0);
    EXPECT_EQ (rng.nextInt (1), 0);
    // nextInt of 0 or 1 returns 0 without advancing the state. nextInt(2) advances it by exactly
    // one step.
    EXPECT_EQ (rng.state, before);
    rng.nextInt (2);
    XorshiftRng once;
    once.state = before;
    once.step();
    EXPECT_EQ (rng.state, once.state);

    // A generator left at its default state yields 0.0 on every draw checked.
    XorshiftRng zero;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (zero.nextFloat(), 0.0f);

    rng.state = 777;
    for (int i = 0; i < 100000; ++i)
    {
        const float f = rng.nextFloat();
        ASSERT_GE (f, 0.0f);
        ASSERT_LT (f, 1.0f);
        const int n = rng.nextInt (7);
        ASSERT_GE (n, 0);
        ASSERT_LT (n, 7);
        const float g = rng.nextGaussian();
        ASSERT_TRUE (std::isfinite (g));
        ASSERT_LE (std::abs (g), 5.6776924f);
        // Over 100000 draws, chance(0) is never true and chance(1) is always true.
        ASSERT_FALSE (rng.chance (0.0f));
        ASSERT_TRUE (rng.chance (1.0f));
    }
}

TEST (Filters, BiquadDesigns)
{
    const Biquad capped = Biquad::makeLowPass (44100.0, 30000.0, 0.7071);
    const Biquad atLimit = Biquad::makeLowPass (44100.0, 0.49 * 44100.0, 0.7071);
    // A 30 kHz cutoff at 44.1 kHz gives the same coefficients as 0.49 of the rate, so the cutoff
    // is limited to that.
    EXPECT_EQ (capped.b0, atLimit.b0);
    EXPECT_EQ (capped.a1, atLimit.a1);

    const Biquad identity;
    EXPECT_EQ (identity.b0, 1.0f);

    // DC passes a low-pass at unity and is blocked by a high-pass.
    Biquad lp = Biquad::makeLowPass (48000.0, 1000.0, 0.7071);
    Biquad hp = Biquad::makeHighPass (48000.0, 1000.0, 0.7071);
    float l = 0, h = 0;
    // 20000 samples of constant input let both filters settle before their outputs are read.
    for (int i = 0; i < 20000; ++i)
    {
        l = lp.process (1.0f);
        h = hp.process (1.0f);
    }
    EXPECT_NEAR (l, 1.0f, 1e-4f);
    EXPECT_NEAR (h, 0.0f, 1e-4f);
}

TEST (Filters, StateVariableFilter)
{
    StateVariableFilter low, ten;
    low.design (44100.0, 3.0f, 0.7f);
    ten.design (44100.0, 10.0f, 0.7f);
    // Designs at 3 Hz and 10 Hz give equal coefficients, so frequencies this low are raised to the
    // design's minimum.
    EXPECT_EQ (low.a1, ten.a1);
    low.design (44100.0, 1000.0f, 0.01f);
    // A Q of 0.01 still yields k = 20, so very low Q values are limited.
    EXPECT_FLOAT_EQ (low.k, 20.0f);

    // A sine at the centre frequency comes out of the band-pass at its own amplitude.
    StateVariableFilter bp;
    bp.design (44100.0, 1000.0f, 2.0f);
    float peak = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        const float out = bp.process (0.5f * std::sin (2.0 * M_PI * 1000.0 * i / 44100.0)).band;
        // The peak is only read after sample 30000, once the start transient has died away.
        if (i > 30000)
            peak = std::max (peak, std::abs (out));
    }
    EXPECT_NEAR (peak, 0.5f, 0.005f);
}

TEST (Filters, DbToGain)
{
    EXPECT_FLOAT_EQ (dbToGain (0.0f), 1.0f);
    // The conversion is 20 dB per decade of amplitude: -6.02 dB gives 0.5 and 20 dB gives 10.
    EXPECT_NEAR (dbToGain (-6.0206f), 0.5f, 1e-5f);
    EXPECT_NEAR (dbToGain (20.0f), 10.0f, 1e-5f);
}
