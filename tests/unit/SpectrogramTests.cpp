#include "analysis/Spectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (HannWindow, IsPeriodic)
{
    const auto w = makeHannWindow (8);
    ASSERT_EQ (w.size(), 8u);
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_NEAR (w[4], 1.0f, 1.0e-7f);
    EXPECT_NEAR (w[7], w[1], 1.0e-6f);
    EXPECT_GT (w[7], 0.0f);
    EXPECT_TRUE (makeHannWindow (0).empty());
}

TEST (Stft, SignalShorterThanHopGivesOneCentredFrame)
{
    std::vector<float> x (100, 1.0f);
    Spectrogram s;
    computeStft (x.data(), (int) x.size(), 1024, 256, s);
    EXPECT_EQ (s.numFrames, 1);
    EXPECT_EQ (s.numBins, 513);
    ASSERT_EQ (s.magnitude.size(), 513u);

    // Centred on sample 0, the frame holds the window's second half times 100 ones: the DC bin
    // is their sum.
    const auto w = makeHannWindow (1024);
    float dc = 0.0f;
    for (int k = 512; k < 612; ++k)
        dc += w[(size_t) k];
    EXPECT_NEAR (s.real[0], dc, 1.0e-3f);
    EXPECT_NEAR (s.magnitudeRow (0)[0], dc, 1.0e-3f);
}

TEST (Stft, InverseReconstructsTheInput)
{
    const int n = 44100;
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.6f * std::sin (0.05f * (float) i) + 0.3f * std::sin (0.71f * (float) i) * std::exp (-(float) (i % 5000) / 900.0f);

    Spectrogram s;
    computeStft (x.data(), n, 2048, 512, s);
    EXPECT_EQ (s.numFrames, n / 512 + 1);

    std::vector<float> y;
    s.inverseStft (n, y);
    ASSERT_EQ (y.size(), (size_t) n);
    // At this overlap every sample's window sum exceeds 1e-6, so all of them come back.
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (y[(size_t) i], x[(size_t) i], 1.0e-4f) << "sample " << i;
}
