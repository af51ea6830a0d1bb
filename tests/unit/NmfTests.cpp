/*
 * Checks the spectral NMF helpers. NmfBandGrouping maps FFT bins onto bands that widen with
 * frequency. runNmf factors a frequency × time matrix V into a basis W (F × K, index f × K + k)
 * and activations H (K × T, index k × T + t). KnownMix builds V from two fixed unit-norm shapes
 * and seeded random activations, so the factorisation has a known answer; the tests start W at
 * those shapes plus a flat free column. nmfSoftMask and nmfNormaliseColumns are checked along the
 * way.
 */
#include "analysis/Nmf.h"

#include "dsp/XorshiftRng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Below bin 40 each bin is its own band. From there the bands grow: 4 bins each from 40 to 51,
// then 5, 6 and 7 (74..80), up to 74 bins in band 75 (820..893). The last band stops at the final
// bin, 1024, so it holds only 51 bins.
TEST (NmfBandGrouping, GroupsBinsIntoWideningBands)
{
    const NmfBandGrouping g (1025);
    ASSERT_EQ (g.numBands, 78);
    EXPECT_EQ (g.numBins, 1025);
    // clang-format off
    const int expected[][2] = { { 40, 43 }, { 44, 47 }, { 48, 51 }, { 52, 56 }, { 57, 61 }, { 62, 67 }, { 68, 73 }, { 74, 80 } };
    // clang-format on
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (g.bandFirstBin[(size_t) (40 + i)], expected[i][0]);
        EXPECT_EQ (g.bandLastBin[(size_t) (40 + i)], expected[i][1]);
    }
    EXPECT_EQ (g.bandFirstBin[75], 820);
    EXPECT_EQ (g.bandLastBin[75], 893);
    EXPECT_EQ (g.bandFirstBin[77], 974);
    EXPECT_EQ (g.bandLastBin[77], 1024);
    // Every bin's band must contain that bin, so the lookup and the band bounds agree for all 1025
    // bins.
    for (int b = 0; b < g.numBins; ++b)
    {
        const int band = g.binToBand[(size_t) b];
        ASSERT_TRUE (g.bandFirstBin[(size_t) band] <= b && b <= g.bandLastBin[(size_t) band]) << b;
    }

    // With 40 bins each bin stays a band of its own; with 42, the two bins past 40 form one final
    // band, 40..41, giving 41 bands.
    EXPECT_EQ (NmfBandGrouping (40).numBands, 40);
    const NmfBandGrouping small (42);
    EXPECT_EQ (small.numBands, 41);
    EXPECT_EQ (small.bandFirstBin.back(), 40);
    EXPECT_EQ (small.bandLastBin.back(), 41);
}

namespace
{
// A mix of two fixed spectral shapes with known activations, plus the zero frame 7.
struct KnownMix
{
    // F frequency rows, T frames and K components: the two templates plus one free column.
    static constexpr int F = 24, T = 120, K = 3;
    std::vector<float> templates; // F x 2, unit columns
    std::vector<float> activations; // 2 x T
    std::vector<float> V;

    KnownMix()
    {
        templates.assign ((size_t) F * 2, 0.0f);
        for (int f = 0; f < F; ++f)
        {
            // Gaussian bumps centred on rows 4 and 16, the second one wider.
            templates[(size_t) f * 2] = std::exp (-0.5f * (float) ((f - 4) * (f - 4)) / 4.0f);      // low shape
            templates[(size_t) f * 2 + 1] = std::exp (-0.5f * (float) ((f - 16) * (f - 16)) / 9.0f); // high shape
        }
        std::vector<float> w = templates;
        // The templates are normalised before V is built, so the columns startingBasis hands to
        // runNmf are exactly the shapes in the mix.
        nmfNormaliseColumns (w.data(), F, 2, nullptr, 0);
        templates = w;

        // A fixed seed makes the activations, and so V, the same on every run; the error bounds
        // below hold for this one draw.
        XorshiftRng rng { 777 };
        activations.assign ((size_t) 2 * T, 0.0f);
        // About 30% of the cells are active, with values from 0.5 to 4. Frame 7 is skipped in both
        // rows, so every bin of V is zero there.
        for (int k = 0; k < 2; ++k)
            for (int t = 0; t < T; ++t)
                if (t != 7 && rng.chance (0.3f))
                    activations[(size_t) (k * T + t)] = rng.uniform (0.5f, 4.0f);

        V.assign ((size_t) F * T, 0.0f);
        // V = templates × activations, stored row-major as F × T, with no noise added.
        for (int f = 0; f < F; ++f)
            for (int k = 0; k < 2; ++k)
                for (int t = 0; t < T; ++t)
                    V[(size_t) (f * T + t)] += templates[(size_t) (f * 2 + k)] * activations[(size_t) (k * T + t)];
    }

    // The two known templates and a flat free column.
    std::vector<float> startingBasis() const
    {
        // The ones left in column 2 make the free component flat before normalisation.
        std::vector<float> W ((size_t) F * K, 1.0f);
        for (int f = 0; f < F; ++f)
            for (int k = 0; k < 2; ++k)
                W[(size_t) (f * K + k)] = templates[(size_t) (f * 2 + k)];
        return W;
    }
};
} // namespace

TEST (Nmf, RecoversKnownActivationsFromAMixOfFixedTemplates)
{
    const KnownMix mix;
    std::vector<float> W = mix.startingBasis(), H;
    // runNmf sizes H to K × T itself.
    runNmf (mix.V.data(), mix.F, mix.T, W, mix.K, H, NmfParams {});
    ASSERT_EQ (H.size(), (size_t) mix.K * mix.T);

    double errorEnergy = 0.0, energy = 0.0;
    for (int k = 0; k < 2; ++k)
        for (int t = 0; t < mix.T; ++t)
        {
            const double truth = mix.activations[(size_t) (k * mix.T + t)];
            const double got = H[(size_t) (k * mix.T + t)];
            ASSERT_TRUE (std::isfinite (got));
            errorEnergy += (got - truth) * (got - truth);
            energy += truth * truth;
        }
    // The relative RMS error of the two template activations over all frames must stay under 5%.
    EXPECT_LT (std::sqrt (errorEnergy / energy), 0.05);


    // The free component explains little of a mix that the templates cover.
    double freeSum = 0.0, total = 0.0;
    for (int t = 0; t < mix.T; ++t)
    {
        freeSum += H[(size_t) (2 * mix.T + t)];
        total += H[(size_t) t] + H[(size_t) (mix.T + t)];
    }
    // Free activations summing to under 5% of the template ones show that the flat column absorbed
    // little of V.
    EXPECT_LT (freeSum, 0.05 * total);

    // Masks share out every cell that holds energy; the silent frame gets nothing.
    std::vector<float> m0, m1, m2;
    nmfSoftMask (W.data(), H.data(), mix.F, mix.T, mix.K, 0, m0);
    nmfSoftMask (W.data(), H.data(), mix.F, mix.T, mix.K, 1, m1);
    nmfSoftMask (W.data(), H.data(), mix.F, mix.T, mix.K, 2, m2);
    for (int f = 0; f < mix.F; ++f)
    {
        const size_t i = (size_t) (f * mix.T + 7);
        // At the silent frame 7 every mask and every activation is exactly zero, so no 0/0 turns
        // into NaN or into an even share.
        EXPECT_EQ (m0[i] + m1[i] + m2[i], 0.0f);
        for (int k = 0; k < mix.K; ++k)
            EXPECT_EQ (H[(size_t) (k * mix.T + 7)], 0.0f);
        const size_t j = (size_t) (f * mix.T + 3);
        // Only cells with energy above 1e-3 must sum to 1; cells near zero may fall short.
        if (mix.V[j] > 1.0e-3f)
        {
            EXPECT_NEAR (m0[j] + m1[j] + m2[j], 1.0f, 1.0e-4f);
        }
    }
}

TEST (Nmf, BasisStaysAtTheTemplatesUntilItsUpdatesStart)
{
    const KnownMix mix;
    std::vector<float> normalised = mix.startingBasis();
    // The starting basis, normalised once here, is the exact W expected whenever runNmf leaves the
    // basis alone.
    nmfNormaliseColumns (normalised.data(), mix.F, mix.K, nullptr, 0);

    // No iterations: the normalised templates and the initial activations (the free one damped).
    std::vector<float> W = mix.startingBasis(), H;
    // With zero iterations W comes back only normalised, and the free activation equals its
    // projection on V, floored at 1e-4 and times 0.3; this is checked every 17th frame.
    runNmf (mix.V.data(), mix.F, mix.T, W, mix.K, H, NmfParams { 0, 0.7f, 15, 0.02f });
    EXPECT_EQ (W, normalised);
    for (int t = 0; t < mix.T; t += 17)
    {
        float projection = 0.0f;
        for (int f = 0; f < mix.F; ++f)
            projection += normalised[(size_t) (f * mix.K + 2)] * mix.V[(size_t) (f * mix.T + t)];
        EXPECT_FLOAT_EQ (H[(size_t) (2 * mix.T + t)], std::max (1.0e-4f, projection) * 0.3f);
    }

    W = mix.startingBasis();
    // 20 iterations with 20 as the third parameter: W still equals the normalised templates
    // exactly.
    runNmf (mix.V.data(), mix.F, mix.T, W, mix.K, H, NmfParams { 20, 0.7f, 20, 0.02f });
    EXPECT_EQ (W, normalised);

    // With a full blend the templates come back after every update (up to renormalisation).
    W = mix.startingBasis();
    // Blend 1.0 with 5 as the third parameter: the template columns end within 1e-6 of the
    // normalised ones; the free column is not checked.
    runNmf (mix.V.data(), mix.F, mix.T, W, mix.K, H, NmfParams { 30, 1.0f, 5, 0.02f });
    for (int f = 0; f < mix.F; ++f)
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR (W[(size_t) (f * mix.K + k)], normalised[(size_t) (f * mix.K + k)], 1.0e-6f);
}

TEST (Nmf, EmptyTemplateAndSingleFreeComponentStayDefined)
{
    const KnownMix mix;
    std::vector<float> W = mix.startingBasis(), H;
    for (int f = 0; f < mix.F; ++f)
        W[(size_t) (f * mix.K + 1)] = 0.0f;
    runNmf (mix.V.data(), mix.F, mix.T, W, mix.K, H, NmfParams {});
    // The empty column stays all zero, its activations stay zero, and every value in H stays
    // finite.
    for (int f = 0; f < mix.F; ++f)
        EXPECT_EQ (W[(size_t) (f * mix.K + 1)], 0.0f);
    for (int t = 0; t < mix.T; ++t)
        EXPECT_EQ (H[(size_t) (mix.T + t)], 0.0f);
    for (float v : H)
        ASSERT_TRUE (std::isfinite (v));

    // K = 1: the free column alone, learnt and never blended.
    std::vector<float> single ((size_t) mix.F, 1.0f), h1;
    runNmf (mix.V.data(), mix.F, mix.T, single, 1, h1, NmfParams {});
    ASSERT_EQ (h1.size(), (size_t) mix.T);
    double norm = 0.0;
    for (float w : single)
        norm += (double) w * w;
    EXPECT_NEAR (norm, 1.0, 1.0e-5);
    for (float v : h1)
        ASSERT_TRUE (std::isfinite (v));
}
