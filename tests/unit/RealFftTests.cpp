/*
 * Tests `RealFft`: a forward and inverse round trip across sizes, its scaling rule, and agreement
 * between threads. A real frame of n samples maps to n/2+1 complex bins, from DC to Nyquist. The
 * forward pass is unscaled, and the inverse applies `getScale()`, which is 1/n, so
 * `inverse(forward(x))` returns x.
 */
#include "dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

TEST (RealFft, RoundTripReturnsTheFrameForEveryOrder)
{
    for (int order = 8; order <= 12; ++order)
    {
        SCOPED_TRACE (order);
        RealFft fft (order);
        const int n = 1 << order;
        ASSERT_EQ (fft.size, n);

        std::vector<float> x ((size_t) n), re ((size_t) (n / 2 + 1)), im ((size_t) (n / 2 + 1)), y ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = std::sin (0.37f * (float) i) + 0.25f * std::cos (1.9f * (float) i * (float) i / (float) n);

        fft.forward (x.data(), re.data(), im.data());
        fft.inverse (re.data(), im.data(), y.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (y[(size_t) i], x[(size_t) i], 2.0e-5f) << "sample " << i;
    }
}

TEST (RealFft, ForwardIsUnnormalisedAndInverseIsCalibrated)
{
    RealFft fft (10);
    const int n = 1024;
    std::vector<float> x ((size_t) n), re (513), im (513), y ((size_t) n);

    // A cosine on bin 8 of amplitude 1 gives n / 2 at that bin and nothing elsewhere.
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = std::cos (2.0f * 3.14159265f * 8.0f * (float) i / (float) n);
    fft.forward (x.data(), re.data(), im.data());
    // A unit cosine splits its energy between bin 8 and its mirror n-8. The half kept here is
    // therefore 1024/2 = 512, with a zero imaginary part.
    EXPECT_NEAR (re[8], n / 2.0f, 1.0e-2f);
    EXPECT_NEAR (im[8], 0.0f, 1.0e-2f);
    EXPECT_NEAR (std::hypot (re[7], im[7]), 0.0f, 1.0e-2f);
    // The scale is 1/1024, which is what lets the inverse undo the unscaled forward pass.
    EXPECT_NEAR (fft.getScale(), 1.0f / (float) n, 1.0e-9f);

    // A flat spectrum is an impulse: the inverse lands exactly on sample 0.
    std::fill (re.begin(), re.end(), 1.0f);
    std::fill (im.begin(), im.end(), 0.0f);
    fft.inverse (re.data(), im.data(), y.data());
    // All 513 bins at 1 stand for a full symmetric spectrum of 1024 ones. Scaled by 1/1024, they
    // sum to 1 at sample 0 and cancel everywhere else.
    EXPECT_NEAR (y[0], 1.0f, 1.0e-6f);
    EXPECT_NEAR (y[1], 0.0f, 1.0e-6f);
}

TEST (RealFft, InstancesOnManyThreadsAgreeWithOneThread)
{
    const int order = 11, n = 1 << order;
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = std::sin (0.01f * (float) i * (float) (i % 7));

    std::vector<float> refRe ((size_t) (n / 2 + 1)), refIm ((size_t) (n / 2 + 1));
    // The reference is computed once on this thread before any worker starts.
    RealFft (order).forward (x.data(), refRe.data(), refIm.data());

    // Fresh sizes on every thread also exercise the guarded plan cache.
    std::vector<int> mismatches (8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&, t] {
            // This extra instance takes a size of 2^13 to 2^15 that no other code here uses, so
            // threads build new plans while others run.
            RealFft other (13 + t % 3);
            RealFft fft (order);
            std::vector<float> re ((size_t) (n / 2 + 1)), im ((size_t) (n / 2 + 1));
            for (int rep = 0; rep < 20; ++rep)
            {
                fft.forward (x.data(), re.data(), im.data());
                // Comparison is exact, not within a tolerance: the same order must give
                // bit-identical bins on any thread. Each thread writes only its own slot of
                // `mismatches`.
                mismatches[(size_t) t] += (re != refRe || im != refIm) ? 1 : 0;
            }
        });
    for (auto& th : threads)
        th.join();
    for (int m : mismatches)
        EXPECT_EQ (m, 0);
}
