#include "editor/TimeWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

using namespace TimeWindow;

namespace
{
Mapping waveformLike (double loop, double zoom = 1.0, double offset = 0.0)
{
    Mapping m;
    m.contentX = 50.0;
    m.contentWidth = 1190.0;
    m.loopLength = loop;
    m.zoom = zoom;
    m.offset = offset;
    return m;
}

Hit hitAt (int id, double time)
{
    Hit h;
    h.id = id;
    h.time = time;
    return h;
}
} // namespace

TEST (TimeWindowMapping, VisibleDurationFollowsZoomWithFloors)
{
    struct Case
    {
        double loop, zoom, expected;
    };
    const Case cases[] = {
        { 4.0, 1.0, 4.0 },           // the whole loop at zoom 1
        { 4.0, 60.0, 4.0 / 60.0 },   // about 0.067 s at the deepest zoom
        { 4.0, 0.2, 4.0 },           // zoom below 1 counts as 1
        { 0.0, 1.0, 0.02 },          // the minimum window
        { 0.5, 60.0, 0.02 },         // the minimum window wins over a deep zoom
        { -3.0, 1.0, 0.02 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "loop " << c.loop << " zoom " << c.zoom);
        EXPECT_NEAR (waveformLike (c.loop, c.zoom).visibleDuration(), c.expected, 1e-12);
    }
}

TEST (TimeWindowMapping, TimeAndXAreInverseAndTheLoopFillsTheWidth)
{
    const auto m = waveformLike (4.0);
    EXPECT_DOUBLE_EQ (m.timeToX (0.0), 50.0);
    EXPECT_DOUBLE_EQ (m.timeToX (4.0), 1240.0);
    EXPECT_DOUBLE_EQ (m.xToTime (1240.0), 4.0);

    const auto zoomed = waveformLike (7.3, 3.7, 1.25);
    for (double t : { 0.0, 1.25, 2.0, 3.14159, 9.0 })
        EXPECT_NEAR (zoomed.xToTime (zoomed.timeToX (t)), t, 1e-9);
}

TEST (TimeWindowMapping, ClicksAreLimitedToTheLoop)
{
    const auto m = waveformLike (4.0);
    EXPECT_DOUBLE_EQ (clickTime (m, 49.0), 0.0);
    EXPECT_DOUBLE_EQ (clickTime (m, 5000.0), 4.0);
    EXPECT_NEAR (clickTime (m, 50.0 + 1190.0 * 0.3125), 1.25, 1e-12);
}

TEST (TimeWindowWheel, ZoomKeepsTheTimeUnderTheMouse)
{
    struct Case
    {
        double zoom, offset, mouseX, deltaY, expectedZoom;
    };
    const Case cases[] = {
        { 1.0, 0.0, 645.0, 1.0, 1.6 },
        { 2.0, 0.5, 300.0, -1.0, 2.0 / 1.6 },
        { 1.0, 0.0, 645.0, -1.0, 1.0 },   // cannot zoom out past the whole loop
        { 60.0, 1.0, 400.0, 2.0, 60.0 },  // stays at the limit
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "zoom " << c.zoom << " deltaY " << c.deltaY);
        const auto m = waveformLike (4.0, c.zoom, c.offset);
        const double anchor = m.xToTime (c.mouseX);
        const auto r = applyWheel (m, c.mouseX, 0.0, c.deltaY, true);
        EXPECT_NEAR (r.zoom, c.expectedZoom, 1e-12);
        auto after = m;
        after.zoom = r.zoom;
        after.offset = r.offset;
        if (anchor - after.visibleDuration() * (c.mouseX - 50.0) / 1190.0 >= 0.0)
        {
            EXPECT_NEAR (after.xToTime (c.mouseX), anchor, 1e-9);
        }
    }
}

TEST (TimeWindowWheel, ZoomAtTheLimitStillReanchors)
{
    // At zoom 60 the zoom cannot grow, but the offset is still set from the cursor.
    const auto m = waveformLike (4.0, 60.0, 0.0);
    const auto r = applyWheel (m, 1240.0, 0.0, 1.0, true);
    EXPECT_DOUBLE_EQ (r.zoom, 60.0);
    EXPECT_NEAR (r.offset, 0.0, 1e-12); // the right edge stays at the time it showed
    const auto moved = applyWheel (waveformLike (4.0, 60.0, 0.0), 645.0, 0.0, 1.0, true);
    EXPECT_NEAR (moved.offset, 0.0, 1e-12);
}

TEST (TimeWindowWheel, ScrollingStopsAtTheStartButNotAtTheEnd)
{
    const auto m = waveformLike (4.0, 2.0, 0.5);
    const double vd = m.visibleDuration();

    EXPECT_DOUBLE_EQ (applyWheel (m, 0.0, 0.0, 1.0, false).offset, 0.0);              // left: clamped at 0
    EXPECT_NEAR (applyWheel (m, 0.0, 0.0, -10.0, false).offset, 0.5 + 10 * vd * 0.6, 1e-12); // past the end
    // A horizontal delta wins over the vertical one.
    EXPECT_NEAR (applyWheel (m, 0.0, -0.5, 3.0, false).offset, 0.5 + 0.5 * vd * 0.6, 1e-12);
    EXPECT_DOUBLE_EQ (applyWheel (m, 0.0, 0.0, 0.0, false).zoom, 2.0);
}

TEST (TimeWindowWheel, NonFiniteDeltasLeaveTheWindowAlone)
{
    const auto m = waveformLike (4.0, 2.0, 0.5);
    const double inf = std::numeric_limits<double>::infinity();
    for (double d : { inf, -inf, std::nan ("") })
    {
        SCOPED_TRACE (d);
        for (bool zoom : { false, true })
        {
            const auto r = applyWheel (m, 300.0, 0.0, d, zoom);
            EXPECT_TRUE (std::isfinite (r.zoom));
            EXPECT_TRUE (std::isfinite (r.offset));
            EXPECT_GE (r.offset, 0.0);
        }
    }
}

TEST (TimeWindowPan, DraggingMovesTheOffsetByTheDraggedTime)
{
    const auto m = waveformLike (4.0, 2.0, 1.0);
    EXPECT_NEAR (panOffset (m, 1.0, -119.0), 1.0 + 119.0 * 2.0 / 1190.0, 1e-12);
    EXPECT_DOUBLE_EQ (panOffset (m, 1.0, 5000.0), 0.0);
    EXPECT_DOUBLE_EQ (panOffset (m, 1.0, 0.0), 1.0);
}

TEST (TimeWindowGrid, LinesAtStepsBeatsAndBars)
{
    // 120 BPM over 2 s at zoom 1 on 1190 px: sixteenths are 0.125 s apart (74 px).
    std::map<GridLevel, int> counts;
    forEachGridLine (waveformLike (2.0), 120.0, 16, [&] (double, GridLevel level) { ++counts[level]; });
    EXPECT_EQ (counts[GridLevel::step], 16);
    EXPECT_EQ (counts[GridLevel::beat], 4);
    EXPECT_EQ (counts[GridLevel::bar], 1);
}

TEST (TimeWindowGrid, StepsVanishBelowFourPixelsAndDivisionsCoarserThanABeatDrawNone)
{
    struct Case
    {
        double loop;
        int division;
        bool expectSteps;
    };
    const Case cases[] = {
        { 2.0, 0, true },      // no grid chosen: sixteenths
        { 2.0, 4, false },     // a quarter grid has no lines between beats
        { 200.0, 16, false },  // 0.125 s is 0.74 px on a 200 s loop
        { 200.0, 32, false },
        { 8.0, 32, true },     // 0.0625 s is 9.3 px on an 8 s loop
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "loop " << c.loop << " division " << c.division);
        int steps = 0, beats = 0;
        forEachGridLine (waveformLike (c.loop), 120.0, c.division, [&] (double, GridLevel level) {
            steps += level == GridLevel::step;
            beats += level == GridLevel::beat;
        });
        EXPECT_EQ (steps > 0, c.expectSteps);
        EXPECT_GT (beats, 0); // beats and bars stay
    }
}

TEST (TimeWindowGrid, NoLinesWithoutATempoAndNoneBeforeTheStart)
{
    int lines = 0;
    for (double bpm : { 0.0, 1.0, -120.0, std::nan (""), std::numeric_limits<double>::infinity() })
        forEachGridLine (waveformLike (2.0), bpm, 16, [&] (double, GridLevel) { ++lines; });
    EXPECT_EQ (lines, 0);

    // Each walk starts at the last line at or before the window's start, never below 0.
    std::map<GridLevel, double> first { { GridLevel::step, 1e9 }, { GridLevel::beat, 1e9 }, { GridLevel::bar, 1e9 } };
    forEachGridLine (waveformLike (2.0, 1.0, 0.3), 120.0, 16,
                     [&] (double t, GridLevel level) { first[level] = std::min (first[level], t); });
    EXPECT_NEAR (first[GridLevel::step], 0.25, 1e-12);
    EXPECT_NEAR (first[GridLevel::beat], 0.0, 1e-12);
    EXPECT_NEAR (first[GridLevel::bar], 0.0, 1e-12);
}

TEST (TimeWindowPick, NearestWithinTheRadiusEarlierOnATie)
{
    const std::vector<Hit> hits { hitAt (1, 1.0), hitAt (2, 2.0), hitAt (3, 3.0) };
    auto x = [] (const Hit& h) { return h.time * 10.0; };

    struct Case
    {
        double x;
        int expectedIndex;
    };
    const Case cases[] = {
        { 10.0, 0 }, { 20.0, 1 }, { 15.0, 0 } /* tie: the earlier */, { 25.0, 1 },
        { 40.0, 2 } /* exactly at the radius */, { 40.5, -1 }, { -0.5, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (findNearestHit (hits, c.x, 10.0, nullptr, x), c.expectedIndex);
    }
    // Hits that are not accepted are never chosen, even when nearer.
    EXPECT_EQ (findNearestHit (hits, 20.0, 10.0, [] (const Hit& h) { return h.id != 2; }, x), 0);
    EXPECT_EQ (findNearestHit ({}, 0.0, 10.0, nullptr, x), -1);
}

TEST (TimeWindowRepaint, AudioHashReadsFewSamplesAndSurvivesHostileValues)
{
    std::vector<float> audio (44100 * 30, 0.25f);
    const auto base = hashAudioForRepaint (audio);
    audio[1] = 0.9f; // not one of the sampled positions
    EXPECT_EQ (hashAudioForRepaint (audio), base);
    audio[audio.size() / 64] = 0.9f; // one of them
    EXPECT_NE (hashAudioForRepaint (audio), base);

    std::vector<float> hostile { std::nanf (""), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 1.0e13f };
    const auto h = hashAudioForRepaint (hostile);
    EXPECT_EQ (hashAudioForRepaint (hostile), h);
    EXPECT_EQ (hashAudioForRepaint ({}), 2166136261u);
}

TEST (TimeWindowRepaint, AnyChangeOfTheKeyOrMovementRepaints)
{
    ViewKey a;
    a.hitCount = 3;
    a.audioHash = 7;
    a.laneMask = 5;
    a.division = 16;
    a.bpm = 120.0;
    a.loopLength = 2.0;
    a.zoom = 1.0;
    a.offset = 0.0;
    EXPECT_FALSE (needsRepaint (a, a, false));
    EXPECT_TRUE (needsRepaint (a, a, true));

    const std::function<void (ViewKey&)> changes[] = {
        [] (ViewKey& k) { k.hitCount++; },      [] (ViewKey& k) { k.audioHash++; },
        [] (ViewKey& k) { k.laneMask ^= 2; },   [] (ViewKey& k) { k.division = 8; }, // a grid change shows
        [] (ViewKey& k) { k.bpm = 121.0; },     [] (ViewKey& k) { k.loopLength = 3.0; },
        [] (ViewKey& k) { k.zoom = 2.0; },      [] (ViewKey& k) { k.offset = 0.1; },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        SCOPED_TRACE (i);
        auto b = a;
        changes[i] (b);
        EXPECT_TRUE (needsRepaint (a, b, false));
    }
}

TEST (TimeWindowPlayhead, ResynthFollowsThePreviewLoopOriginalTheAudio)
{
    // A 2.2 s file whose loop is 4 beats at 120 BPM (2.0 s): halfway through the preview the
    // hits being played are at 1.0 s, not at 1.1 s.
    EXPECT_NEAR (playheadSeconds (false, 0.5f, 2.2, 4.0, 120.0), 1.0, 1e-9);
    EXPECT_NEAR (playheadSeconds (true, 0.5f, 2.2, 4.0, 120.0), 1.1, 1e-9);
    // Without a preview snapshot the loop length is the only measure.
    EXPECT_NEAR (playheadSeconds (false, 0.25f, 2.2, 0.0, 0.0), 0.55, 1e-9);
    EXPECT_DOUBLE_EQ (playheadSeconds (false, std::nanf (""), 2.2, 4.0, 120.0), 0.0);
    EXPECT_DOUBLE_EQ (playheadSeconds (true, 7.0f, 2.0, 4.0, 120.0), 2.0);
}

TEST (TimeWindowRepaint, HitFingerprintFollowsEveryDrawnField)
{
    std::vector<Hit> hits { hitAt (1, 0.5), hitAt (2, 1.0) };
    const auto base = hashHits (hits);
    EXPECT_EQ (hashHits (hits), base);

    const std::function<void (Hit&)> changes[] = {
        [] (Hit& h) { h.id = 9; },          [] (Hit& h) { h.time += 1e-6; },
        [] (Hit& h) { h.inst = Inst::Rim; }, [] (Hit& h) { h.suggestion = Inst::Clap; },
        [] (Hit& h) { h.velocity = 0.1f; }, [] (Hit& h) { h.confidence = 0.2f; },
        [] (Hit& h) { h.flagged = true; },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        SCOPED_TRACE (i);
        auto changed = hits;
        changes[i] (changed[1]);
        EXPECT_NE (hashHits (changed), base);
    }
    EXPECT_NE (hashHits ({ hits[0] }), base);
    EXPECT_NE (hashHits ({ hits[1], hits[0] }), base); // order counts: the list order picks ties
}

TEST (TimeWindowRepaint, PlayheadRepaintsTheStripsItLeavesAndEnters)
{
    const std::optional<int> none;
    struct Case
    {
        std::optional<int> from, to;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        { 100, 100, {} },                         // standing still: nothing
        { none, none, {} },                       // stopped and not drawn: nothing
        { none, 100, { { 95, 106 } } },           // appears: its own strip
        { 100, none, { { 95, 106 } } },           // stops: the strip it stood in, once
        { 100, 103, { { 95, 109 } } },            // a step within its reach: one strip over both
        { 100, 111, { { 95, 117 } } },            // strips that just touch join
        { 100, 112, { { 95, 106 }, { 107, 118 } } }, // one column apart: two strips
        { 600, 60, { { 55, 66 }, { 595, 606 } } },   // the wrap to the loop start, left to right
        { 60, 52, { { 47, 66 } } },               // moving left
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from.value_or (-1) << " -> " << c.to.value_or (-1));
        const auto spans = playheadRepaintSpans (c.from, c.to);
        ASSERT_EQ (spans.size(), c.spans.size());
        for (size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_EQ (spans[i].start, c.spans[i].start);
            EXPECT_EQ (spans[i].end, c.spans[i].end);
        }
    }
}
