#include "analysis/TempoEstimation.h"

#include "analysis/MetricalCues.h"

#include "tests/unit/SyntheticDrums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace synthetic_drums;

namespace
{
// Kick on odd beats, snare on even ones, and with offBeatHats a hat between every two
// beats (a click: like a real hat, it barely reaches the mid band, where a burst of white noise
// would stand as loud as a snare); the clip is exactly `beats` long.
std::vector<float> renderLoop (double bpm, int beats, bool offBeatHats)
{
    const double beat = 60.0 / bpm;
    std::vector<Event> events;
    for (int b = 0; b < beats; ++b)
    {
        events.push_back ({ b * beat, b % 2 == 0 ? Drum::Kick : Drum::Snare });
        if (offBeatHats)
            events.push_back ({ (b + 0.5) * beat, Drum::Click });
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

// A kick or snare on every beat settles the metrical level even far from the prior's centre:
// a loop at 174 with its hats between the beats reads 174, not half time.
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
        { 174.0, 16, true,  174.0, 16.0 },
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

// Clips too short for any lag (64 frames or fewer), clips whose lag range is empty (up to
// about 0.59 s) and clips where nothing repeats all keep 120 BPM with no confidence; the loop
// length is the whole beats the clip holds, at least one.
TEST (TempoEstimation, ClipsWithoutPeriodicityKeep120WithNoConfidence)
{
    for (int frames : { 10, 64, 65, 80, 101, 102, 1000 })
    {
        SCOPED_TRACE (frames);
        const double duration = frames * 256 / 44100.0;
        const auto t = estimateTempo (flatEnvelope (frames), duration, 0.0, 0.0);
        EXPECT_DOUBLE_EQ (t.bpm, 120.0);
        EXPECT_DOUBLE_EQ (t.confidence, 0.0);
        EXPECT_DOUBLE_EQ (t.beats, std::max (1.0, std::floor (2.0 * duration)));
    }

    // Silence, DC and a lone hit through the detector: nothing repeats.
    struct Case
    {
        const char* name;
        std::vector<float> signal;
    };
    std::vector<Case> cases { { "silence", std::vector<float> (44100 * 4, 0.0f) },
                              { "dc", std::vector<float> (44100 * 4, 0.5f) },
                              { "one kick", render ({ { 0.5, Drum::Kick } }, 4.0) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto a = detectOnsets (c.signal.data(), (int) c.signal.size(), {});
        const auto t = estimateTempo (a, 4.0, 0.0, 0.0);
        EXPECT_DOUBLE_EQ (t.bpm, 120.0);
        EXPECT_DOUBLE_EQ (t.confidence, 0.0);
        EXPECT_DOUBLE_EQ (t.beats, 8.0);
    }
}

// Fast loops whose kick pattern repeats every beat and a half (3 + 3 + 2 sixteenths) used to
// read two thirds of their tempo; clips with a little audio past the last beat, or a little
// short of it, still give whole beats whose length never exceeds the audio.
TEST (TempoEstimation, LoopLengthIsWholeBeatsWithinTheAudio)
{
    struct Case
    {
        double bpm;
        int beats;
        double extraBeats; // audio beyond (or short of) the whole beats
    };
    // clang-format off
    const Case cases[] = {
        { 170.0, 16,  0.0 },
        { 176.0, 16,  0.0 },
        { 160.0, 16,  0.0 },
        { 100.0,  8,  0.3 },
        { 100.0,  8, -0.2 },
        { 128.0, 16,  0.3 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, " << c.beats << " + " << c.extraBeats << " beats");
        const double beat = 60.0 / c.bpm;
        std::vector<Event> events;
        for (int bar = 0; bar < c.beats / 4; ++bar)
        {
            const double t0 = bar * 4 * beat;
            for (double step : { 0.0, 6.0, 12.0 }) // tresillo kick
                events.push_back ({ t0 + step * 0.25 * beat, Drum::Kick });
            for (double b : { 1.0, 3.0 })
                events.push_back ({ t0 + b * beat, Drum::Snare });
            for (int e = 0; e < 8; ++e)
                events.push_back ({ t0 + e * 0.5 * beat, Drum::Hat });
        }
        const double duration = (c.beats + c.extraBeats) * beat;
        const auto x = render (events, duration);
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        const auto t = estimateTempo (a, duration, 0.0, 0.0);
        EXPECT_NEAR (t.bpm, c.bpm, c.bpm * 0.04);
        EXPECT_EQ (t.beats, std::round (t.beats));
        EXPECT_LE (t.beats * 60.0 / t.bpm, duration * 1.0001);
        EXPECT_GT (t.confidence, 0.3);
    }
}

// A half-time groove (kick on the first beat of a bar, snare on the third) fits a beat of
// twice its length as well as its own; its running hats decide. Sixteenth hats at 150–176
// would be thirty-seconds at half the tempo, so those loops read fast; the same hats at 80
// are sixteenths of a slow loop, which must not be pushed to double time.
TEST (TempoEstimation, RunningHatsSettleTheMetricalLevelOfHalfTimeGrooves)
{
    struct Case
    {
        double bpm;
        int hatsPerBeat;
    };
    const Case cases[] = { { 150.0, 4 }, { 160.0, 4 }, { 176.0, 4 }, { 80.0, 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, " << c.hatsPerBeat << " hats a beat");
        const double beat = 60.0 / c.bpm;
        const int beats = 16;
        std::vector<Event> events;
        for (int bar = 0; bar < beats / 4; ++bar)
        {
            const double t0 = bar * 4 * beat;
            events.push_back ({ t0, Drum::Kick });
            events.push_back ({ t0 + 2.0 * beat, Drum::Snare });
            for (int h = 0; h < 4 * c.hatsPerBeat; ++h)
                if (h % (2 * c.hatsPerBeat) != 0)
                    events.push_back ({ t0 + h * beat / c.hatsPerBeat, Drum::Hat });
        }
        const double duration = beats * beat;
        const auto x = render (events, duration);
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        const auto t = estimateTempo (a, duration, 0.0, 0.0);
        EXPECT_NEAR (t.bpm, c.bpm, c.bpm * 0.04);
    }
}

// A sparse half-time groove (kick on the first beat, snare on the third, hats and rims on the
// dotted eighths between) repeats by the bar, not by the beat: nothing in it lines up one beat
// apart, so its beat lag has no positive autocorrelation. The clip's length, the onsets' grid
// and the accents still name its tempo.
TEST (TempoEstimation, SparseHalfTimeGroovesKeepTheirBeat)
{
    for (double bpm : { 84.0, 108.0 })
    {
        SCOPED_TRACE (bpm);
        const double beat = 60.0 / bpm;
        std::vector<Event> events;
        for (int half = 0; half < 2; ++half)
        {
            const double t0 = half * 4 * beat;
            events.push_back ({ t0, Drum::Kick });
            events.push_back ({ t0 + 2.0 * beat, Drum::Snare });
            for (double b : { 0.75, 2.75 })
                events.push_back ({ t0 + b * beat, Drum::Hat });
            for (double b : { 1.5, 3.5 })
                events.push_back ({ t0 + b * beat, Drum::Click });
        }
        const double duration = 8 * beat;
        const auto x = render (events, duration);
        const auto a = detectOnsets (x.data(), (int) x.size(), {});
        const auto t = estimateTempo (a, duration, 0.0, 0.0);
        EXPECT_NEAR (t.bpm, bpm, bpm * 0.04);
        EXPECT_EQ (t.beats, 8.0);
    }
}

namespace
{
// One bar of sixteen steps per drum, repeated for `bars` bars at bpm; the clip is exactly the
// bars long.
struct Pattern
{
    std::vector<double> kick, snare, hat;
};

std::vector<float> renderBars (const Pattern& p, double bpm, int bars)
{
    const double step = 60.0 / bpm / 4.0;
    std::vector<Event> events;
    for (int bar = 0; bar < bars; ++bar)
    {
        const double t0 = bar * 16 * step;
        for (double s : p.kick)
            events.push_back ({ t0 + s * step, Drum::Kick });
        for (double s : p.snare)
            events.push_back ({ t0 + s * step, Drum::Snare });
        for (double s : p.hat) // a click: like a real hat, it barely reaches the mid band
            events.push_back ({ t0 + s * step, Drum::Click });
    }
    return render (events, bars * 16 * step);
}

TempoEstimate estimate (const std::vector<float>& x)
{
    const auto a = detectOnsets (x.data(), (int) x.size(), {});
    return estimateTempo (a, (double) x.size() / 44100.0, 0.0, 0.0);
}

const std::vector<double> eighths { 0, 2, 4, 6, 8, 10, 12, 14 };
const std::vector<double> sixteenths { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
const std::vector<double> offBeats { 2, 6, 10, 14 };
} // namespace

// The octave traps: a fast breakbeat fits a beat twice as long nearly as well (its snares on 2
// and 4 become off-beats, its eighths sixteenths), and a slow groove with running sixteenths
// fits a beat half as long (its sixteenths become eighths, its backbeat a half-time snare).
// Where the snares fall, how the kicks and snares are spaced and whether the sixteenths
// between the eighths are in use tell the two apart. Measured on the recorded-drum set
// (bench/recorded_drum_eval --tempo-only): held-out tempo Acc1 0.791 -> 0.829, loops at 70 BPM
// read right 9 -> 33 of 71; the factory round trip 0.879 -> 0.922.
TEST (TempoEstimation, TellsFastBreakbeatsAndSlowGroovesFromTheirOctaves)
{
    struct Case
    {
        const char* name;
        Pattern pattern;
        double bpm;
        int bars;
    };
    // clang-format off
    const Case cases[] = {
        { "breakbeat, snares on 2 and 4, eighth hats",  { { 0, 10 },       { 4, 12 },    eighths },     172.0, 4 },
        { "breakbeat with a ghost snare",               { { 0, 10 },       { 4, 7, 12 }, eighths },     165.0, 4 },
        { "breakbeat, sixteenth hats",                  { { 0, 10 },       { 4, 12 },    sixteenths },  176.0, 4 },
        { "slow groove, sixteenth hats",                { { 0, 10 },       { 4, 12 },    sixteenths },   75.0, 2 },
        { "slow groove, sixteenth hats, syncopated",    { { 0, 3, 10 },    { 4, 12 },    sixteenths },   88.0, 2 },
        { "slow four on the floor, sixteenth hats",     { { 0, 4, 8, 12 }, { 4, 12 },    sixteenths },   70.0, 2 },
        { "four on the floor, off-beat hats",           { { 0, 4, 8, 12 }, { 4, 12 },    offBeats },    120.0, 4 },
        { "backbeat, eighth hats",                      { { 0, 8 },        { 4, 12 },    eighths },     100.0, 4 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " at " << c.bpm << " BPM");
        const auto t = estimate (renderBars (c.pattern, c.bpm, c.bars));
        EXPECT_NEAR (t.bpm, c.bpm, c.bpm * 0.02);
        EXPECT_EQ (t.beats, 4.0 * c.bars);
    }
}

// A fast breakbeat whose kicks carry a hat: the hat lifts the kick's mid and high bands close
// to its low band, yet the kick is no backbeat. Read at half the tempo the snares on 2 and 4 fall
// between the beats while the kicks stay on them; only the snares say where the backbeat is.
TEST (TempoEstimation, AKickWithAHatOverItIsNoBackbeat)
{
    const double beat = 60.0 / 160.0;
    std::vector<Onset> onsets;
    const auto add = [&] (double beats, float low, float mid, float high) {
        Onset o;
        o.time = beats * beat;
        o.bandStrength[0] = low;
        o.bandStrength[1] = mid;
        o.bandStrength[2] = high;
        o.strength = std::max ({ low, mid, high });
        onsets.push_back (o);
    };
    for (int bar = 0; bar < 4; ++bar)
        for (int b = 0; b < 4; ++b)
        {
            const double at = bar * 4 + b;
            if (b % 2 == 0)
                add (at, 1.5f, 1.2f, 1.4f); // kick and hat
            else
                add (at, 0.5f, 1.0f, 1.3f); // snare
            add (at + 0.5, 0.05f, 0.1f, 0.8f); // hat
        }
    EXPECT_DOUBLE_EQ (backbeatFit (onsets, beat), 1.0);
    EXPECT_LT (backbeatFit (onsets, 2.0 * beat), 0.5);
}

// A half-time groove with eighth hats (kick on 1, snare on 3) is, note for note, a groove at
// half the tempo with its snare on 2 and sixteenth hats: either reading is fair, and the
// confidence says the estimate is a guess. A groove with its backbeat on 2 and 4 and its
// sixteenths running names its beat.
TEST (TempoEstimation, ConfidenceIsLowerWhenTwoMetricalLevelsFitAlike)
{
    const Pattern halfTime { { 0 }, { 8 }, eighths };
    const Pattern groove { { 0, 10 }, { 4, 12 }, sixteenths };
    const auto ambiguous = estimate (renderBars (halfTime, 120.0, 4));
    const auto clear = estimate (renderBars (groove, 110.0, 4));
    EXPECT_NEAR (clear.bpm, 110.0, 1.1);
    EXPECT_GT (clear.confidence, 0.8);
    EXPECT_LT (ambiguous.confidence, clear.confidence - 0.2);
}
