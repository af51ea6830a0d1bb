/*
 * Tests the shared DSP helpers by their observable results: quantile and median selection, the
 * framing of the RMS envelope, mixing channels down to mono, and resampling. The resampler is
 * checked for its output lengths, for returning its input unchanged when the rates match or the
 * source rate is zero, for keeping an impulse in place, for keeping tones at the top of the band
 * while removing those that would alias, and for carrying a sine between rates with its frequency
 * and level intact, which a least-squares sine fit confirms.
 */
#include "dsp/DspRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (Quantile, SelectsByRoundedIndexAndClampsQ)
{
    // An empty input has nothing to select from and yields 0.
    EXPECT_EQ (quantile ({}, 0.5f), 0.0f);
    const std::vector<float> v { 4.0f, 1.0f, 3.0f, 2.0f };
    EXPECT_EQ (quantile (v, 0.5f), 3.0f); // lroundf (1.5) = 2
    // q is clamped to [0, 1], so -1 selects the smallest value (1) and 2 selects the largest (4).
    EXPECT_EQ (quantile (v, -1.0f), 1.0f);
    EXPECT_EQ (quantile (v, 2.0f), 4.0f);
    EXPECT_EQ (median ({ 5.0f, 1.0f, 9.0f }), 5.0f);
}

TEST (Quantile, IgnoresNaNValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaNs are dropped before selecting, which leaves {1, 2, 7}, whose middle value is 2.
    EXPECT_EQ (median ({ nan, 2.0f, nan, 7.0f, 1.0f }), 2.0f);
    // When every value is NaN the input counts as empty and yields 0.
    EXPECT_EQ (quantile ({ nan, nan }, 0.5f), 0.0f);
    // A NaN q selects the smallest value, just as q = 0 would.
    EXPECT_EQ (quantile ({ 1.0f, 2.0f }, nan), 1.0f);
}

TEST (RmsEnvelope, FrameCountAndClippedRanges)
{
    std::vector<float> x (100, 0.5f);
    x[0] = 2.0f;
    // 100 samples with hop 44 give three frames. Frames sit at multiples of the hop, and each
    // window is clipped to the signal, so frame 2 at sample 88 averages only halves.
    const auto env = computeRmsEnvelope (x.data(), 100, 64, 44);
    ASSERT_EQ (env.size(), 3u);
    // Frame 0 covers [0, 32): one 2 and 31 halves.
    EXPECT_NEAR (env[0], std::sqrt ((4.0 + 31 * 0.25) / 32.0), 1.0e-6);
    EXPECT_NEAR (env[2], 0.5f, 1.0e-6f);

    // A window larger than the signal averages the whole clipped range.
    const auto wide = computeRmsEnvelope (x.data(), 100, 1000, 44);
    // Frame 1 sits at sample 44 with a half-width of 500, so its window clips to the whole signal
    // [0, 100).
    EXPECT_NEAR (wide[1], std::sqrt ((4.0 + 99 * 0.25) / 100.0), 1.0e-6);
    // An empty signal still yields one frame.
    EXPECT_EQ (computeRmsEnvelope (x.data(), 0, 64, 16).size(), 1u);
}

TEST (MixToMono, AveragesChannelsAndSurvivesNoChannels)
{
    // Channel 0 holds ones and channel 1 holds 0..3, so mono[3] is (1 + 3) / 2 = 2.
    juce::AudioBuffer<float> stereo (2, 4);
    for (int i = 0; i < 4; ++i)
    {
        stereo.setSample (0, i, 1.0f);
        stereo.setSample (1, i, (float) i);
    }
    const auto mono = mixToMono (stereo);
    ASSERT_EQ (mono.size(), 4u);
    EXPECT_FLOAT_EQ (mono[3], 2.0f);

    // With no channels the result is silence that is still as long as the buffer.
    juce::AudioBuffer<float> none (0, 16);
    const auto silent = mixToMono (none);
    ASSERT_EQ (silent.size(), 16u);
    for (float v : silent)
        EXPECT_EQ (v, 0.0f);
}

TEST (Resample, LengthsAndPassThrough)
{
    std::vector<float> x (1000);
    for (int i = 0; i < 1000; ++i)
        x[(size_t) i] = (float) i;
    // Rates this close count as equal, and the input comes back unchanged.
    EXPECT_EQ (resample (x.data(), 1000, 44100.3, 44100.0), x);
    // 44100 / 48000 = 0.91875, so 1000 samples become floor(918.75) = 918.
    EXPECT_EQ (resample (x.data(), 1000, 48000.0, 44100.0).size(), (size_t) std::floor (1000 * 0.91875));
    // One sample still gives one output sample, although floor(0.91875) would give none.
    EXPECT_EQ (resample (x.data(), 1, 48000.0, 44100.0).size(), 1u);
    // 999 × 0.5 = 499.5 floors to 499.
    EXPECT_EQ (resample (x.data(), 999, 44100.0, 22050.0).size(), 499u);
    EXPECT_TRUE (resample (x.data(), 0, 48000.0, 44100.0).empty());
    // A source rate of zero passes the input through rather than dividing by it.
    EXPECT_EQ (resample (x.data(), 1000, 0.0, 44100.0), x);
}

// A click stays where it was: the converter adds no delay, whichever way it converts.
TEST (Resample, AnImpulseKeepsItsTime)
{
    for (double src : { 22050.0, 48000.0, 88200.0, 96000.0 })
    {
        SCOPED_TRACE (src);
        // A tenth of a second at each rate. The impulse sits 7 samples past the middle, so at 48
        // kHz 2407 maps to about 2211.4, a fractional target within one sample.
        const int n = (int) src / 10;
        std::vector<float> x ((size_t) n, 0.0f);
        const int at = n / 2 + 7;
        x[(size_t) at] = 1.0f;
        const auto y = resample (x.data(), n, src, 44100.0);
        // The peak is located by magnitude because the filter's ringing can swing negative.
        const auto peak = std::max_element (y.begin(), y.end(), [] (float p, float q) { return std::abs (p) < std::abs (q); });
        EXPECT_NEAR ((double) (peak - y.begin()), at * 44100.0 / src, 1.0);
    }
}

// What the analysis measures reaches 16 kHz: a tone there keeps its level through a conversion
// to 44.1 kHz, and one above the new Nyquist frequency is removed rather than folded down.
TEST (Resample, KeepsTheTopOfTheBandAndRemovesWhatWouldAlias)
{
    struct Case { double src, freq, gain; };
    // clang-format off
    const Case cases[] = { { 48000, 16000, 1.0 }, { 96000, 16000, 1.0 }, { 22050, 9000, 1.0 }, { 88200, 17000, 1.0 },
                           { 48000, 23500, 0.0 }, { 96000, 30000, 0.0 }, { 96000, 40000, 0.0 }, { 88200, 25000, 0.0 } };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.src << " Hz, tone " << c.freq);
        // Half a second of a pure tone at the source rate.
        const int n = (int) c.src / 2;
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) std::sin (2.0 * M_PI * c.freq * i / c.src);
        const auto y = resample (x.data(), n, c.src, 44100.0);
        double sum = 0.0;
        // Only the middle half is measured, which keeps the filter's start and end transients out
        // of the level.
        const size_t a = y.size() / 4, b = 3 * y.size() / 4;
        for (size_t j = a; j < b; ++j)
            sum += (double) y[j] * y[j];
        // A sine of amplitude A has a mean square of A²/2, so sqrt(2 × mean square) recovers A.
        const double amplitude = std::sqrt (2.0 * sum / (double) (b - a));
        if (c.gain > 0.0)
            EXPECT_NEAR (amplitude, c.gain, 0.02);
        else
            EXPECT_LT (amplitude, 0.001); // 60 dB down
    }
}

// A sine keeps its frequency and level through every conversion between the analysis rates.
TEST (Resample, SineSurvivesConversionBetweenRates)
{
    struct Case { double src, dst; };
    // clang-format off
    const Case cases[] = { { 44100, 48000 }, { 48000, 44100 }, { 44100, 22050 },
                           { 22050, 44100 }, { 48000, 22050 }, { 22050, 48000 } };
    // clang-format on
    const double freq = 1000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.src << " -> " << c.dst);
        // Source rates between 22.05 and 48 kHz all sit well above the 1 kHz tone, so every case
        // keeps it inside the passband.
        const int n = (int) c.src; // one second
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) std::sin (2.0 * M_PI * freq * i / c.src);
        const auto y = resample (x.data(), n, c.src, c.dst);
        ASSERT_EQ (y.size(), (size_t) std::floor (n * c.dst / c.src));

        // Least-squares fit of a sine at the expected output frequency over the settled middle.
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        const int a = (int) y.size() / 4, b = 3 * (int) y.size() / 4;
        for (int j = a; j < b; ++j)
        {
            // The basis is a sine and a cosine at 1 kHz on the output rate's sample grid, so any
            // phase shift splits between p and q.
            const double s = std::sin (2.0 * M_PI * freq * j / c.dst), co = std::cos (2.0 * M_PI * freq * j / c.dst);
            ss += s * s; sc += s * co; cc += co * co; ys += y[(size_t) j] * s; yc += y[(size_t) j] * co;
        }
        // These are the 2×2 normal equations solved by Cramer's rule. A near-zero det would mean
        // the basis had collapsed, which does not happen over thousands of samples.
        const double det = ss * cc - sc * sc;
        const double p = (ys * cc - yc * sc) / det, q = (yc * ss - ys * sc) / det;
        // hypot(p, q) is the fitted amplitude whatever the phase, and it must stay within 1% of
        // the input's 1.0.
        EXPECT_NEAR (std::hypot (p, q), 1.0, 0.01);
        double residual = 0;
        for (int j = a; j < b; ++j)
        {
            const double fit = p * std::sin (2.0 * M_PI * freq * j / c.dst) + q * std::cos (2.0 * M_PI * freq * j / c.dst);
            residual += (y[(size_t) j] - fit) * (y[(size_t) j] - fit);
        }
        // A residual RMS under 0.005 leaves little room for distortion, aliases or drift in
        // frequency.
        EXPECT_LT (std::sqrt (residual / (b - a)), 0.005);
    }
}
