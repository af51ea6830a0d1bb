#include "analysis/HitFeatures.h"

#include "analysis/BandFilter.h"
#include "dsp/XorshiftRng.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr int onset = 4410;
constexpr double rate = 44100.0;
constexpr double frameSeconds = 44.0 / rate;

// A sine starting at the onset (phase 0) whose amplitude falls by e every tau seconds; tau 0
// keeps it steady.
std::vector<float> tone (double hz, double tau, int n = 44100)
{
    std::vector<float> x ((size_t) n, 0.0f);
    for (int i = onset; i < n; ++i)
    {
        const double t = (i - onset) / rate;
        const double envelope = tau > 0.0 ? std::exp (-t / tau) : 1.0;
        x[(size_t) i] = (float) (0.5 * envelope * std::sin (2.0 * M_PI * hz * t));
    }
    return x;
}

std::vector<float> noiseBurst (int n = 44100)
{
    std::vector<float> x ((size_t) n, 0.0f);
    XorshiftRng rng { 0x5EED };
    for (int i = onset; i < n; ++i)
        x[(size_t) i] = 0.5f * (2.0f * rng.nextFloat() - 1.0f);
    return x;
}

FeatureVector features (const std::vector<float>& x, int window = 11025)
{
    return computeHitFeatures (x.data(), (int) x.size(), onset, window);
}
} // namespace

TEST (HitFeatures, ThreeBandSplitHoldsEachBandFilteredOnItsOwn)
{
    const auto x = noiseBurst (5000);
    const ThreeBandSplit split (x.data(), (int) x.size());
    const juce::ScopedNoDenormals noDenormals; // as the split runs
    const double edges[3][2] = { { 30.0, 300.0 }, { 300.0, 3000.0 }, { 3000.0, 16000.0 } };
    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE (b);
        EXPECT_EQ (split.band[b], zeroPhaseBandFilter (x, 44100.0, edges[b][0], edges[b][1]));
    }
}

TEST (HitFeatures, DecayingToneMatchesItsEnvelopeAndPitch)
{
    // A mid-band tone of exactly five half periods per 176-sample RMS window (no envelope
    // ripple), falling 8.686 dB every tau = 40 ms: 0.2166 dB per 44-sample frame.
    const double hz = rate * 5.0 / 352.0;
    const double tau = 0.04;
    const auto f = features (tone (hz, tau));
    const double dbPerFrame = 20.0 * std::log10 (std::exp (1.0)) * frameSeconds / tau;

    using namespace FeatureSlot;
    EXPECT_NEAR (f[dominantBand], 0.5f, 0.1f); // the mid band, with some spread into the others
    EXPECT_NEAR (f[pitch], std::log2 (hz), 0.01);
    EXPECT_GT (f[tonality], 0.7f);
    EXPECT_NEAR (f[pitchGlide], 0.0f, 0.01);

    EXPECT_NEAR (f[decay], std::log10 (std::ceil (20.0 / dbPerFrame) + 1.0), 0.03);
    EXPECT_NEAR (f[level30], -30.0 * dbPerFrame / 60.0, 0.01);
    EXPECT_NEAR (f[level80], -80.0 * dbPerFrame / 60.0, 0.01);
    EXPECT_EQ (f[reattacks], 1.0f);

    // Over the first 50 ms: the first crest 0.5 e^(-T/4 / tau), mean power 0.25 (tau / 2T) (1 - e^(-2T / tau)) / 2.
    const double meanPower = 0.25 * (tau / 0.1) * (1.0 - std::exp (-2.5)) / 2.0;
    const double crestDb = 20.0 * std::log10 (0.5 * std::exp (-0.25 / hz / tau) / std::sqrt (meanPower));
    EXPECT_NEAR (f[crest], crestDb / 10.0, 0.03);
    EXPECT_NEAR (f[zeroCrossingRate], 2.0 * hz / rate, 0.001); // two crossings per period
}

TEST (HitFeatures, SteadyToneHasItsFrequencyAsCentroidAndASinesCrest)
{
    // A tone under the whole signal: the pre-onset whitening keeps the spectrum's shape, and
    // the band filters see no start transient.
    const double hz = 2500.0;
    std::vector<float> x (44100);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.5 * std::sin (2.0 * M_PI * hz * (double) i / rate));
    const auto f = features (x);

    using namespace FeatureSlot;
    EXPECT_NEAR (f[dominantBand], 0.5f, 0.1f);
    EXPECT_NEAR (f[centroid], std::log2 (hz), 0.02);
    EXPECT_NEAR (f[crest], 20.0 * std::log10 (std::sqrt (2.0)) / 10.0, 0.01);
    EXPECT_NEAR (f[zeroCrossingRate], 2.0 * hz / rate, 0.002);
    EXPECT_NEAR (f[decay], std::log10 (1001.0), 1.0e-4); // never falls: the longest decay
    EXPECT_NEAR (f[level80], 0.0f, 0.01);
    EXPECT_EQ (f[pitch], 0.0f); // above the pitch band

    // Bin 58 with its two Hann neighbours at half its amplitude: the bin holds 1 / (1 + 2 / 4)
    // of the power of the 325-bin range.
    EXPECT_NEAR (f[peakiness], std::log10 (325.0 / 1.5), 0.01);
}

TEST (HitFeatures, WhiteNoiseBurstSpreadsEvenlyOverTheBins)
{
    const auto f = features (noiseBurst());
    using namespace FeatureSlot;
    EXPECT_GT (f[dominantBand], 0.7f); // 13 kHz of bandwidth against 2.7 kHz and 270 Hz

    // A flat spectrum gives each band its share of the 463 bins.
    const int binsPerBand[7] = { 1, 4, 12, 28, 70, 116, 232 };
    for (int b = 3; b < 7; ++b)
    {
        SCOPED_TRACE (b);
        EXPECT_NEAR (f[bandShare0 + b], std::log10 (binsPerBand[b] / 463.0 + 0.002), 0.08);
    }

    // Rice's formula for noise flat from 3 to 16 kHz: 2 sqrt ((f2^3 - f1^3) / (3 (f2 - f1))) crossings a second.
    const double crossings = 2.0 * std::sqrt ((std::pow (16000.0, 3) - std::pow (3000.0, 3)) / (3.0 * 13000.0));
    EXPECT_NEAR (f[zeroCrossingRate], crossings / rate, 0.03);

    EXPECT_NEAR (f[decay], std::log10 (1001.0), 1.0e-4);
    EXPECT_NEAR (f[centroid], std::log2 (11025.0), 0.1); // the middle of 0 .. 22050 Hz
    EXPECT_LT (f[peakiness], 1.5f);
    EXPECT_LT (f[flatness], 0.0f);
    EXPECT_GT (f[flatness], -0.3f);
}

TEST (HitFeatures, CountsReattacksSeparatedByADip)
{
    // Bursts of a 5 kHz tone 15 ms apart, each falling 20 dB within 7 ms.
    for (int bursts = 1; bursts <= 3; ++bursts)
    {
        SCOPED_TRACE (bursts);
        std::vector<float> x (44100, 0.0f);
        for (int b = 0; b < bursts; ++b)
            for (int i = 0; i < 2000; ++i)
            {
                const double t = i / rate;
                x[(size_t) (onset + b * 661 + i)] += (float) (0.5 * std::exp (-t / 0.003) * std::sin (2.0 * M_PI * 5000.0 * t));
            }
        const auto f = features (x);
        EXPECT_GT (f[FeatureSlot::dominantBand], 0.9f);
        EXPECT_EQ (f[FeatureSlot::reattacks], (float) bursts);
    }
}

TEST (HitFeatures, SilenceGivesTheFloorValues)
{
    const std::vector<float> silence (30000, 0.0f);
    const auto f = features (silence);

    using namespace FeatureSlot;
    // clang-format off
    const struct { int slot; float value; } expected[] = {
        { centroid,   std::log2 (30.0f) },          { spread,     std::log2 (30.0f) },
        { rolloff85,  std::log2 (43.06640625f) },   { rolloff15,  std::log2 (43.06640625f) },
        { flatness,   0.0f },                       { zeroCrossingRate, 0.0f },
        { bandShare0, std::log10 (0.002f) },        { bandShare6, std::log10 (0.002f) },
        { attack,     0.0f },                       { decay,      std::log10 (1001.0f) },
        { level30,    0.0f },                       { level80,    0.0f },
        { crest,      0.0f },                       { pitch,      0.0f },
        { tonality,   0.0f },                       { reattacks,  0.0f },
        { lowDecay,   0.0f },                       { highDecay,  0.0f },
        { pitchGlide, 0.0f },                       { peakiness,  0.0f },
        { dominantBand, 0.0f },
    };
    // clang-format on
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.slot);
        EXPECT_NEAR (f[e.slot], e.value, 1.0e-6f);
    }

    // An onset far past a signal's end sees only zeros; one far before its start reads the
    // crest and crossings from sample 0 on, and nothing overflows either way.
    const auto x = noiseBurst (20000);
    for (int far : { 100000, std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (far);
        const auto outside = computeHitFeatures (x.data(), (int) x.size(), far, 11025);
        for (int i = 0; i < FeatureVector::size; ++i)
            ASSERT_EQ (outside[i], f[i]) << i;
    }
    const auto before = computeHitFeatures (x.data(), (int) x.size(), std::numeric_limits<int>::min(), 11025);
    for (int i = 0; i < FeatureVector::size; ++i)
        ASSERT_TRUE (std::isfinite (before[i])) << i;
}

TEST (HitFeatures, WindowIsClampedAndShortWindowsSkipTheLatePitch)
{
    const auto x = tone (150.0, 0.08);
    const auto tooShort = features (x, 500), shortest = features (x, 882);
    const auto tooLong = features (x, 20000), longest = features (x, 11025);
    for (int i = 0; i < FeatureVector::size; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (tooShort[i], shortest[i]);
        EXPECT_EQ (tooLong[i], longest[i]);
    }
    const auto shortWindow = features (x, 2000);
    EXPECT_EQ (shortWindow[FeatureSlot::pitchGlide], 0.0f);
    EXPECT_NEAR (shortWindow[FeatureSlot::pitch], std::log2 (150.0), 0.02); // from the early estimate
}

TEST (HitFeatures, SeveralThreadsGetTheOneThreadValues)
{
    const std::vector<std::vector<float>> signals { tone (600.0, 0.04), tone (1000.0, 0.0), noiseBurst() };
    std::vector<FeatureVector> reference;
    for (const auto& s : signals)
        reference.push_back (features (s));

    std::vector<std::vector<FeatureVector>> results (4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            for (int repeat = 0; repeat < 2; ++repeat)
                for (size_t s = 0; s < signals.size(); ++s)
                    results[(size_t) t].push_back (features (signals[(s + (size_t) t) % signals.size()]));
        });
    for (auto& t : threads)
        t.join();

    for (int t = 0; t < 4; ++t)
        for (size_t k = 0; k < results[(size_t) t].size(); ++k)
        {
            const auto& expected = reference[(k + (size_t) t) % signals.size()];
            for (int i = 0; i < FeatureVector::size; ++i)
                ASSERT_EQ (results[(size_t) t][k][i], expected[i]) << "thread " << t << " slot " << i;
        }
}

// A low tone under a louder high noise burst, the tone's level stepped through the range where
// band features used to switch: the low band's decay and the band balance move in small
// steps, never jumping by more than a fraction of their range between neighbouring levels.
TEST (HitFeatures, BandFeaturesChangeSmoothlyWithTheBandBalance)
{
    const auto noise = noiseBurst();
    std::vector<float> previous;
    for (float lowDb = -40.0f; lowDb <= 6.0f; lowDb += 1.0f)
    {
        SCOPED_TRACE (lowDb);
        auto x = tone (80.0, 0.15);
        const float g = std::pow (10.0f, lowDb / 20.0f);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = ((int) i - onset) / rate;
            x[i] = g * x[i] + (t >= 0.0 ? (float) std::exp (-t / 0.05) : 0.0f) * noise[i];
        }
        const auto f = computeHitFeatures (x.data(), (int) x.size(), onset, 11025);
        const std::vector<float> now { f[FeatureSlot::lowDecay], f[FeatureSlot::dominantBand] };
        EXPECT_GE (now[1], 0.0f);
        EXPECT_LE (now[1], 1.0f);
        if (! previous.empty())
        {
            EXPECT_LT (std::abs (now[0] - previous[0]), 0.5f);   // of about 3
            EXPECT_LT (std::abs (now[1] - previous[1]), 0.15f);  // of 1
        }
        previous = now;
    }
}
