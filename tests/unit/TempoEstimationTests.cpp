#include "analysis/TempoEstimation.h"

#include "tests/unit/SyntheticDrums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace synthetic_drums;

namespace
{
// Kick on odd beats, snare on even ones, and with offBeatHats a hat between every two
// beats; the clip is exactly `beats` long.
std::vector<float> renderLoop (double bpm, int beats, bool offBeatHats)
{
    const double beat = 60.0 / bpm;
    std::vector<Event> events;
    for (int b = 0; b < beats; ++b)
    {
        events.push_back ({ b * beat, b % 2 == 0 ? Drum::Kick : Drum::Snare });
        if (offBeatHats)
            events.push_back ({ (b + 0.5) * beat, Drum::Hat });
    }
    return render (events, beats * beat);
}

OnsetAnalysis flatEnvelope (int frames)
{
    OnsetAnalysis a;
    a.envelope.assign ((size_t) frames, 0.0f);
    a.frameRate = 172.265625;
    return a;
}
} // namespace

// The prior centred on 115 BPM settles the metrical level: a loop at 174 whose pulse repeats
// every beat reads as half time (87 BPM, half the beats), the same loop described one level up.
TEST (TempoEstimation, FindsTheTempoAndLengthOfSyntheticLoops)
{
    struct Case
    {
        double bpm;
        int beats;
        bool offBeatHats;
        double expectedBpm, expectedBeats;
    };
    // clang-format off
    const Case cases[] = {
        {  70.0,  8, false,  70.0,  8.0 },
        {  90.0,  8, true,   90.0,  8.0 },
        { 120.0, 16, true,  120.0, 16.0 },
        { 140.0,  8, true,  140.0,  8.0 },
        { 174.0, 16, true,   87.0,  8.0 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, " << c.beats << " beats");
        const auto x = renderLoop (c.bpm, c.beats, c.offBeatHats);
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        const auto t = estimateTempo (a, (double) x.size() / 44100.0, 0.0, 0.0);
        EXPECT_NEAR (t.bpm, c.expectedBpm, c.expectedBpm * 0.01);
        EXPECT_NEAR (t.beats, c.expectedBeats, c.expectedBeats * 0.01);
        EXPECT_GT (t.confidence, 0.5);
    }
}

TEST (TempoEstimation, ManualTempoAndFixedBeatsOverrideTheEstimate)
{
    const auto a = flatEnvelope (1000);
    const auto fixed = estimateTempo (a, 4.0, 0.0, 8.0);
    EXPECT_DOUBLE_EQ (fixed.bpm, 120.0);
    EXPECT_DOUBLE_EQ (fixed.beats, 8.0);
    EXPECT_DOUBLE_EQ (fixed.confidence, 1.0);

    const auto manual = estimateTempo (a, 4.8, 100.0, 0.0);
    EXPECT_DOUBLE_EQ (manual.bpm, 100.0);
    EXPECT_DOUBLE_EQ (manual.beats, 8.0);
    EXPECT_DOUBLE_EQ (manual.confidence, 1.0);

    const auto none = estimateTempo (a, 0.0, 100.0, 8.0);
    EXPECT_DOUBLE_EQ (none.bpm, 120.0);
    EXPECT_DOUBLE_EQ (none.beats, 4.0);
    EXPECT_DOUBLE_EQ (none.confidence, 0.0);
}

// Clips too short for any lag (64 frames or fewer) and clips whose lag range is empty (up to
// about 0.59 s) both fall back to 120 BPM with no confidence; the span-free candidate rule
// gives at least 2 beats.
TEST (TempoEstimation, ShortClipsFallBackTo120)
{
    for (int frames : { 10, 64, 65, 80, 101 })
    {
        SCOPED_TRACE (frames);
        const double duration = frames * 256 / 44100.0;
        const auto t = estimateTempo (flatEnvelope (frames), duration, 0.0, 0.0);
        EXPECT_DOUBLE_EQ (t.bpm, 120.0);
        EXPECT_DOUBLE_EQ (t.confidence, 0.0);
        EXPECT_DOUBLE_EQ (t.beats, std::max (2.0, 2.0 * duration));
    }

    // From 102 frames on the lags exist: a flat envelope scores 0 everywhere and the first
    // (fastest) lag is kept, still with no confidence.
    const auto flat = estimateTempo (flatEnvelope (102), 102 * 256 / 44100.0, 0.0, 0.0);
    EXPECT_NEAR (flat.bpm, 172.265625 * 60.0 / 51.0, 1.0e-9);
    EXPECT_DOUBLE_EQ (flat.confidence, 0.0);
}
