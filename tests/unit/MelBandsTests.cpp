/*
 * Tests the mel filterbank and DCT: at 44.1 kHz over 30 Hz to 16 kHz it builds 26 bands of rising
 * bins up to 512 with weights in (0, 1].
 */
#include "analysis/MelBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (MelBands, FilterbankHasTwentySixNonEmptyBandsWithinTheSpectrum)
{
    const MelFilterbank fb (44100.0, 30.0, 16000.0);
    EXPECT_EQ (fb.numBands, 26);
    ASSERT_EQ (fb.bands.size(), 26u);
    for (int b = 0; b < 26; ++b)
    {
        SCOPED_TRACE (b);
        ASSERT_FALSE (fb.bands[(size_t) b].empty());
        int previous = -1;
        for (const auto& e : fb.bands[(size_t) b])
        {
            EXPECT_GT (e.bin, previous);
            EXPECT_LE (e.bin, 512);
            EXPECT_GT (e.weight, 0.0f);
            EXPECT_LE (e.weight, 1.0f);
            previous = e.bin;
        }
    }
    EXPECT_NEAR (melToHz (hzToMel (1234.5)), 1234.5, 1.0e-9);
    // 700 Hz maps to 2595 · log10 2.
    EXPECT_NEAR (hzToMel (700.0), 2595.0 * std::log10 (2.0), 1.0e-9);
}

TEST (MelBands, EnergiesWeighSquaredMagnitudes)
{
    const MelFilterbank fb (44100.0, 30.0, 16000.0);
    std::vector<float> mags (513, 0.0f);
    const auto& e = fb.bands[10][0];
    // Only band 10's first bin carries magnitude 3, so that band's energy is 3² times the bin's
    // weight and band 0 gets nothing.
    mags[(size_t) e.bin] = 3.0f;
    float out[26];
    fb.bandEnergies (mags.data(), out);
    EXPECT_FLOAT_EQ (out[10], 9.0f * e.weight);
    EXPECT_EQ (out[0], 0.0f);
}

TEST (MelBands, DctOfEqualValuesIsTheirSumInCoefficientZero)
{
    float in[26], out[7];
    std::fill (std::begin (in), std::end (in), 0.5f);
    computeMfccDct (in, out);
    // Twenty-six inputs of 0.5 sum to 13; for equal inputs the higher coefficients' cosine terms
    // cancel to 0.
    EXPECT_NEAR (out[0], 13.0f, 1.0e-5f);
    for (int i = 1; i < 7; ++i)
        EXPECT_NEAR (out[i], 0.0f, 1.0e-5f) << i;
}
