/*
 * Checks WaveformPeaks::range, which gives the lowest and highest sample over a span, against a
 * sample-by-sample scan. It runs fixed edge cases and 2000 random spans over noise containing
 * planted peaks, a NaN and an infinity. A second test shows that a later update with other audio
 * replaces what the first one built.
 */
#include "editor/WaveformPeaks.h"

#include "dsp/XorshiftRng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The reference starts both bounds at 0, so every span includes zero. It clips the span to the
// audio, and an empty or reversed span gives {0, 0}. std::min and std::max keep their first
// argument when compared with NaN, so a NaN sample is ignored, while an infinity raises the
// maximum.
std::pair<float, float> scanEverySample (const std::vector<float>& audio, std::int64_t s, std::int64_t e)
{
    float lo = 0.0f, hi = 0.0f;
    for (auto i = std::max<std::int64_t> (0, s); i < std::min<std::int64_t> (e, (std::int64_t) audio.size()); ++i)
    {
        lo = std::min (lo, audio[(size_t) i]);
        hi = std::max (hi, audio[(size_t) i]);
    }
    return { lo, hi };
}
} // namespace

TEST (WaveformPeaks, RangesEqualAScanOfEverySample)
{
    XorshiftRng rng { 77 };
    std::vector<float> audio (10000);
    for (auto& v : audio)
        v = (rng.nextFloat() * 2.0f - 1.0f) * 0.3f;
    // The NaN and the infinity sit on a multiple of 64 and three samples past another, so spans
    // that start, end or fall inside there are covered.
    audio[700] = 0.95f;
    audio[5001] = -0.99f;
    audio[64 * 10] = std::nanf ("");
    audio[64 * 20 + 3] = std::numeric_limits<float>::infinity();

    WaveformPeaks peaks;
    peaks.update (audio, 1);

    // The cases cover empty and single-sample spans, spans across a multiple of 64, spans past the
    // end, a negative start and a reversed span (50, 40).
    const std::pair<std::int64_t, std::int64_t> fixed[] = {
        { 0, 0 }, { 0, 1 }, { 0, 64 }, { 63, 65 }, { 64, 128 }, { 699, 701 }, { 5000, 5002 },
        { 9990, 10000 }, { 9990, 20000 }, { -5, 3 }, { 0, 10000 }, { 640, 641 }, { 1280, 1400 }, { 50, 40 },
    };
    for (const auto& [s, e] : fixed)
    {
        SCOPED_TRACE (testing::Message() << s << ".." << e);
        EXPECT_EQ (peaks.range (audio, s, e), scanEverySample (audio, s, e));
    }
    for (int k = 0; k < 2000; ++k)
    {
        // Starts go up to 10000 and lengths up to 3000, so many spans run past the end of the
        // audio.
        const auto s = (std::int64_t) (rng.nextFloat() * 10000.0f);
        const auto e = s + (std::int64_t) (rng.nextFloat() * 3000.0f);
        ASSERT_EQ (peaks.range (audio, s, e), scanEverySample (audio, s, e)) << s << ".." << e;
    }
}

TEST (WaveformPeaks, NewAudioRebuildsTheBlocks)
{
    std::vector<float> a (1000, 0.1f), b (1000, -0.5f);
    WaveformPeaks peaks;
    peaks.update (a, 1);
    EXPECT_FLOAT_EQ (peaks.range (a, 0, 1000).second, 0.1f);
    peaks.update (b, 2);
    EXPECT_FLOAT_EQ (peaks.range (b, 0, 1000).first, -0.5f);
    // All of b is -0.5, yet the maximum is 0 because every range includes zero. No trace of a's
    // 0.1 remains.
    EXPECT_FLOAT_EQ (peaks.range (b, 0, 1000).second, 0.0f);

    std::vector<float> empty;
    peaks.update (empty, 3);
    EXPECT_EQ (peaks.range (empty, 0, 10), std::make_pair (0.0f, 0.0f));
}
