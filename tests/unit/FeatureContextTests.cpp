/*
 * Checks the spectrum, pitch and onset-level helpers of the analysis against signals whose answers
 * can be worked out by hand: a constant, sines started at a chosen onset, and a step from a quiet
 * floor to a loud alternating hit. The spectrum and pitch calls take the FeatureContext from
 * getFeatureContext and use its transforms. The thread test shows that each thread gets its own
 * context and that the results match exactly whichever context is used. Level results are in dB,
 * and -180 dB comes back where a range holds nothing to measure.
 */
#include "analysis/FeatureContext.h"
#include "analysis/HitPitch.h"
#include "analysis/OnsetLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
// The signal is zeros up to the onset, then a sine at 44.1 kHz that starts at phase 0. An hz of 0
// keeps the whole signal at zero.
std::vector<float> sine (int n, int onset, double hz, float amplitude)
{
    std::vector<float> x ((size_t) n, 0.0f);
    for (int i = onset; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * (i - onset) / 44100.0);
    return x;
}
} // namespace

TEST (PowerSpectrum, HannWindowedConstantHasTheKnownTwoBins)
{
    // The periodic Hann window of length N sums to N / 2, and its first harmonic is -N / 4.
    auto& context = getFeatureContext();
    const std::vector<float> ones (3000, 1.0f);
    std::vector<float> out;
    // The window starts at sample 100 and runs 1024 samples, all inside the 3000 ones, so the
    // transform sees a pure constant. Power is the squared magnitude, so the bins are 512² and
    // 256².
    powerSpectrum (context.fft1024, ones.data(), (int) ones.size(), 100, 1024, out, context);
    // A 1024-point transform gives 1024 / 2 + 1 = 513 bins, from DC to Nyquist.
    ASSERT_EQ (out.size(), 513u);
    EXPECT_NEAR (out[0], 512.0 * 512.0, 0.5);
    EXPECT_NEAR (out[1], 256.0 * 256.0, 0.5);
    for (int k = 2; k < 513; ++k)
        ASSERT_NEAR (out[(size_t) k], 0.0f, 1.0e-3f) << k;
}

TEST (PowerSpectrum, WindowIsCutToTheTransformAndReadsZerosOutsideTheSignal)
{
    auto& context = getFeatureContext();
    const auto x = sine (12000, 0, 440.0, 0.5f);
    std::vector<float> longer, exact;
    powerSpectrum (context.fft4096, x.data(), (int) x.size(), 300, 5000, longer, context);
    powerSpectrum (context.fft4096, x.data(), (int) x.size(), 300, 4096, exact, context);
    // Both windows start at 300. A 5000-sample window on the 4096-point transform gives exactly
    // the 4096-sample result, so the window is cut to the transform's size.
    EXPECT_EQ (longer, exact);

    std::vector<float> before;
    // A window starting at -5000 lies wholly before the signal. It reads only zeros, so every bin
    // is exactly 0.
    powerSpectrum (context.fft1024, x.data(), (int) x.size(), -5000, 1024, before, context);
    for (float p : before)
        ASSERT_EQ (p, 0.0f);
}

TEST (HitPitch, FindsTheFundamentalOfToneAndRejectsWhatHasNone)
{
    struct Case
    {
        const char* name;
        double hz;
        // An expectedHz of 0 means no fundamental should be found, and then the strength must be 0
        // as well.
        float expectedHz, tolerance;
    };
    // A bin is 10.77 Hz; a Hann peak interpolated on log powers lands within a fraction of it.
    const Case cases[] = { { "100 Hz", 100.0, 100.2f, 0.3f },
                           { "250 Hz", 250.0, 250.0f, 1.5f },
                           { "600 Hz", 600.0, 600.0f, 2.0f },
                           { "2 kHz, above the band", 2000.0, 0.0f, 0.0f },
                           { "silence", 0.0, 0.0f, 0.0f } };

    auto& context = getFeatureContext();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int onset = 4410;
        const auto x = sine (20000, onset, c.hz, 0.5f);
        // The outputs start at -1, so the checks also show that both are written when nothing is
        // found.
        float pitch = -1.0f, strength = -1.0f;
        // Analysis starts 44 samples after the tone begins, over 882 samples, which is 20 ms at
        // 44.1 kHz.
        estimateHitPitch (x.data(), (int) x.size(), onset + 44, 882, pitch, strength, context);
        EXPECT_NEAR (pitch, c.expectedHz, c.tolerance);
        if (c.expectedHz > 0.0f)
            EXPECT_GT (strength, 0.7f);
        else
            EXPECT_EQ (strength, 0.0f);
    }

    // At the very start the previous window reads only zeros: nothing is subtracted.
    const auto atStart = sine (20000, 0, 100.0, 0.5f);
    float pitch = 0.0f, strength = 0.0f;
    estimateHitPitch (atStart.data(), (int) atStart.size(), 44, 882, pitch, strength, context);
    EXPECT_NEAR (pitch, 100.2f, 0.3f);
    EXPECT_NEAR (strength, 0.8f, 0.05f);
}

TEST (HitPitch, EachThreadHasItsOwnContextAndAgreesWithTheOthers)
{
    const auto x = sine (20000, 2000, 180.0, 0.5f);
    float refPitch = 0.0f, refStrength = 0.0f;
    estimateHitPitch (x.data(), (int) x.size(), 2044, 882, refPitch, refStrength, getFeatureContext());

    std::vector<float> pitches (4), strengths (4);
    std::vector<const FeatureContext*> contexts (4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            auto& context = getFeatureContext();
            contexts[(size_t) t] = &context;
            for (int repeat = 0; repeat < 20; ++repeat)
                estimateHitPitch (x.data(), (int) x.size(), 2044, 882, pitches[(size_t) t], strengths[(size_t) t], context);
        });
    for (auto& t : threads)
        t.join();

    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ (pitches[(size_t) t], refPitch);
        EXPECT_EQ (strengths[(size_t) t], refStrength);
        // A thread's context is at a different address from the main thread's.
        EXPECT_NE (contexts[(size_t) t], &getFeatureContext());
    }
}

TEST (OnsetLevels, PeakRmsAndPreOnsetLevelsInDb)
{
    // 0.01 before the onset, 0.5 from it: -40 dB of noise floor under a -6.02 dB hit.
    std::vector<float> x (10000, 0.01f);
    for (size_t i = 5000; i < x.size(); ++i)
        x[i] = i % 2 == 0 ? 0.5f : -0.5f;
    x[5020] = -0.9f;

    // The arguments are the signal, its length and the onset at sample 5000.
    const auto levels = measureOnsetLevels (x.data(), (int) x.size(), 5000);
    EXPECT_NEAR (levels.peakDb, 20.0 * std::log10 (0.9), 1.0e-4);
    // The rms range is the 1323 samples from the onset, which is 30 ms. 1322 of them have power
    // 0.25 and the -0.9 spike has 0.81.
    const double rms = std::sqrt ((1322.0 * 0.25 + 0.81) / 1323.0);
    EXPECT_NEAR (levels.rmsDb, 20.0 * std::log10 (rms), 1.0e-4);
    EXPECT_NEAR (levels.preRmsDb, -40.0f, 1.0e-4);

    // The peak range reaches 1 ms back, and not further.
    x[5000 - 44] = 0.95f;
    x[5000 - 45] = 0.99f;
    // Sample onset - 44 falls inside the peak range and onset - 45 does not, so 0.95 wins over the
    // larger 0.99.
    EXPECT_NEAR (measureOnsetLevels (x.data(), (int) x.size(), 5000).peakDb, 20.0 * std::log10 (0.95), 1.0e-4);
}

TEST (OnsetLevels, RangesAtTheSignalEdges)
{
    const std::vector<float> x (2000, 0.1f);

    const auto early = measureOnsetLevels (x.data(), (int) x.size(), 10);
    EXPECT_NEAR (early.peakDb, -20.0f, 1.0e-4);
    // Only 10 samples at 0.1 lie before onset 10, yet the pre-onset level comes back as the -180
    // floor rather than -20 dB.
    EXPECT_EQ (early.preRmsDb, -180.0f);

    // The rms range is cut to the last 10 samples. Their rms is still 0.1, which is -20 dB.
    const auto late = measureOnsetLevels (x.data(), (int) x.size(), 1990); // 10 samples left
    EXPECT_NEAR (late.rmsDb, -20.0f, 1.0e-4);

    // An onset past the end leaves nothing to measure, so peak and rms both fall to the floor.
    const auto past = measureOnsetLevels (x.data(), (int) x.size(), 5000);
    EXPECT_EQ (past.peakDb, -180.0f);
    EXPECT_EQ (past.rmsDb, -180.0f);

    // An empty range and a range wholly before the signal both give 0. A range of -300 .. 3000 is
    // clamped to the signal and reads its steady 0.1.
    EXPECT_EQ (rangeRms (x.data(), (int) x.size(), 50, 50), 0.0f);
    EXPECT_EQ (rangeRms (x.data(), (int) x.size(), -300, -1), 0.0f);
    EXPECT_NEAR (rangeRms (x.data(), (int) x.size(), -300, 3000), 0.1f, 1.0e-6f);
}
