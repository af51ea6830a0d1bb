// The waveform view: its mapping, mouse rules and a few painted pixels.

#include "editor/Palette.h"
#include "editor/PianoRollView.h"
#include "editor/WaveformView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/ViewTestSupport.h"

#include <gtest/gtest.h>

using viewtest::Button;

namespace
{
// 1244 px wide: the content runs from x 50 over 1190 px, so a 2 s loop is 595 px per second.
class WaveformFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewtest::setDocument (processor, 2.0, 120.0,
                               { viewtest::makeHit (11, 0.5, Inst::Kick), viewtest::makeHit (12, 1.0, Inst::Snare),
                                 viewtest::makeHit (13, 1.5, Inst::HatC) });
        view.setSize (1244, 120);
        view.onHitSelected = [this] (int id) { selected.push_back (id); };
        view.onHitRightClick = [this] (int id) { rightClicked.push_back (id); };
        view.onEmptyClick = [this] (double t) { emptyClicks.push_back (t); };
    }

    DuvaKAudioProcessor processor;
    WaveformView view { processor };
    std::vector<int> selected, rightClicked;
    std::vector<double> emptyClicks;
};
} // namespace

TEST_F (WaveformFixture, MappingFillsTheContentAtZoomOneAndNarrowsWithZoom)
{
    EXPECT_EQ (view.getContentBounds(), juce::Rectangle<float> (50.0f, 4.0f, 1190.0f, 112.0f));
    EXPECT_EQ (view.timeToX (0.0), 50);
    EXPECT_EQ (view.timeToX (2.0), 1240);
    EXPECT_EQ (view.timeToX (0.5), 348); // 347.5 rounds away from zero

    processor.viewZoom = 60.0;
    EXPECT_NEAR (view.getVisibleDuration(), 2.0 / 60.0, 1e-12);
    processor.result.durationSec = 4.0;
    EXPECT_NEAR (view.getVisibleDuration(), 4.0 / 60.0, 1e-12); // about 0.067 s
}

TEST_F (WaveformFixture, PressesSelectDeleteOrAddByDistanceAndButton)
{
    struct Case
    {
        const char* what;
        float x;
        Button button;
        int selectedId, rightClickedId;
        bool adds;
    };
    const Case cases[] = {
        { "on a marker", 645.0f, Button::left, 12, -1, false },
        { "10 px right of it", 655.0f, Button::left, 12, -1, false },
        { "10 px left of it", 635.0f, Button::left, 12, -1, false },
        { "11 px away: empty space", 656.0f, Button::left, -1, -1, true },
        { "right click on a marker", 943.0f, Button::right, -1, 13, false },
        { "right click on empty space", 500.0f, Button::right, -1, -1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        selected.clear();
        rightClicked.clear();
        emptyClicks.clear();
        view.selectedHitId = -1;
        viewtest::click (view, c.x, 60.0f, c.button);
        EXPECT_EQ (selected.empty() ? -1 : selected.front(), c.selectedId);
        EXPECT_EQ (view.selectedHitId, c.selectedId);
        EXPECT_EQ (rightClicked.empty() ? -1 : rightClicked.front(), c.rightClickedId);
        EXPECT_EQ (emptyClicks.size(), c.adds ? 1u : 0u);
    }
    // The added hit lies at the time under the release.
    viewtest::click (view, 656.0f, 60.0f);
    ASSERT_EQ (emptyClicks.size(), 1u);
    EXPECT_NEAR (emptyClicks[0], 606.0 / 595.0, 1e-9);
}

TEST_F (WaveformFixture, EqualDistancesPickTheEarlierHit)
{
    // Two hits 20 px apart; a press halfway is 10 px from both.
    processor.result.hits = { viewtest::makeHit (21, 1.0 + 20.0 / 595.0, Inst::Kick),
                              viewtest::makeHit (22, 1.0, Inst::Kick) };
    viewtest::click (view, 655.0f, 60.0f);
    ASSERT_EQ (selected.size(), 1u);
    EXPECT_EQ (selected[0], 21); // first in the list, though later in time
}

TEST_F (WaveformFixture, ClickTimesAreLimitedToTheLoop)
{
    viewtest::click (view, 1243.0f, 60.0f);
    viewtest::click (view, 30.0f, 60.0f);
    ASSERT_EQ (emptyClicks.size(), 2u);
    EXPECT_DOUBLE_EQ (emptyClicks[0], 2.0);
    EXPECT_DOUBLE_EQ (emptyClicks[1], 0.0);
}

TEST_F (WaveformFixture, DraggingPansAndAddsNothingEvenWhenItEndsWhereItBegan)
{
    processor.viewZoom = 2.0;
    processor.viewOffset = 0.5;
    viewtest::drag (view, { 700.0f, 60.0f }, { 581.0f, 60.0f }); // 119 px left: 0.1 s at zoom 2
    EXPECT_NEAR (processor.viewOffset, 0.6, 1e-9);
    EXPECT_TRUE (emptyClicks.empty());

    view.mouseDown (viewtest::mouseAt (view, 700.0f, 60.0f));
    view.mouseDrag (viewtest::mouseAt (view, 720.0f, 60.0f, Button::left, { 700.0f, 60.0f }, true));
    view.mouseDrag (viewtest::mouseAt (view, 700.0f, 60.0f, Button::left, { 700.0f, 60.0f }, true));
    view.mouseUp (viewtest::mouseAt (view, 700.0f, 60.0f, Button::left, { 700.0f, 60.0f }, true));
    EXPECT_TRUE (emptyClicks.empty());
    EXPECT_NEAR (processor.viewOffset, 0.6, 1e-9);

    viewtest::drag (view, { 100.0f, 60.0f }, { 1200.0f, 60.0f }); // far right: stops at the start
    EXPECT_DOUBLE_EQ (processor.viewOffset, 0.0);
}

TEST_F (WaveformFixture, WheelZoomKeepsTheTimeUnderTheCursorAndScrollsPastTheEnd)
{
    const float x = 400.0f;
    const double before = view.xToTime (x);
    viewtest::wheel (view, x, 60.0f, 0.0f, 1.0f, true);
    EXPECT_NEAR (processor.viewZoom, 1.6, 1e-12);
    EXPECT_NEAR (view.xToTime (x), before, 1e-9);

    processor.viewZoom = 60.0;
    const double deep = view.xToTime (x);
    viewtest::wheel (view, x, 60.0f, 0.0f, 3.0f, true);
    EXPECT_DOUBLE_EQ (processor.viewZoom, 60.0);
    EXPECT_NEAR (view.xToTime (x), deep, 1e-9);

    processor.viewZoom = 1.0;
    processor.viewOffset = 0.0;
    for (int i = 0; i < 5; ++i)
        viewtest::wheel (view, x, 60.0f, 0.0f, -1.0f, false);
    EXPECT_GT (processor.viewOffset, 2.0); // empty space past the loop
    viewtest::wheel (view, x, 60.0f, 0.0f, 100.0f, false);
    EXPECT_DOUBLE_EQ (processor.viewOffset, 0.0);
}

TEST_F (WaveformFixture, ZoomLabelFitsBothViewsAndIsGoneWithoutAudio)
{
    processor.viewZoom = 2.0;
    processor.viewOffset = 0.4;
    guitest::paintComponent (view);
    const auto label = view.getZoomLabelBounds();
    ASSERT_FALSE (label.isEmpty());
    EXPECT_EQ (label, juce::Rectangle<float> (1110.0f, 103.0f, 130.0f, 13.0f));

    viewtest::click (view, label.getCentreX(), label.getCentreY());
    EXPECT_DOUBLE_EQ (processor.viewZoom, 1.0);
    EXPECT_DOUBLE_EQ (processor.viewOffset, 0.0);
    EXPECT_TRUE (emptyClicks.empty());

    // The label was painted, then the audio went away (a groove applied): a click there adds
    // a hit instead of resetting the zoom.
    processor.viewZoom = 2.0;
    guitest::paintComponent (view);
    processor.result.analysisAudio.clear();
    guitest::paintComponent (view);
    EXPECT_TRUE (view.getZoomLabelBounds().isEmpty());
    viewtest::click (view, label.getCentreX(), label.getCentreY());
    EXPECT_DOUBLE_EQ (processor.viewZoom, 2.0);
    EXPECT_EQ (emptyClicks.size(), 1u);
}

TEST_F (WaveformFixture, SelectedMarkerCarriesACreamTick)
{
    view.selectedHitId = 12;
    const auto image = guitest::paintComponent (view);
    // The tick is 6 px high at the content top; the confidence dot covers all but its top row.
    const auto tick = guitest::pixelAt (image, 645, 4);
    EXPECT_GT (tick.getRed(), 200);
    EXPECT_GT (tick.getGreen(), 200);
    EXPECT_GT (tick.getBlue(), 180);
    // An unselected marker has no tick: its line keeps the instrument colour there.
    const auto plain = guitest::pixelAt (image, 943, 4);
    const juce::Colour hat (getInstInfo (Inst::HatC).colour);
    EXPECT_LT (std::abs (plain.getHue() - hat.getHue()), 0.08f);
}

TEST_F (WaveformFixture, PlayheadInResynthStandsWhereThePlayedHitsAre)
{
    // A 2.2 s file whose loop is 4 beats at 120 BPM (2.0 s): halfway through the resynthesised
    // loop the playhead stands at 1.0 s, where the snare being played lies.
    viewtest::setDocument (processor, 2.2, 120.0, { viewtest::makeHit (12, 1.0, Inst::Snare) });
    processor.result.loopBeats = 4.0;
    processor.rebuildPreviewSet();
    processor.previewOriginal = 0;
    processor.playing = true;
    processor.playPosition = 0.5f;
    view.timerCallback(); // the tick places the playhead that paint draws

    EXPECT_NEAR (view.getPlayheadSeconds(), 1.0, 1e-6);
    const auto image = guitest::paintComponent (view);
    const int expectedX = view.timeToX (1.0);
    const juce::Colour green (0xff5cff8a);
    auto isGreen = [&] (int x) {
        const auto c = guitest::pixelAt (image, x, 80);
        return c.getGreen() > 200 && c.getRed() < 140 && c.getBlue() > 100;
    };
    EXPECT_TRUE (isGreen (expectedX));
    EXPECT_FALSE (isGreen (view.timeToX (1.1))); // where the audio fraction would have put it

    processor.previewOriginal = 1; // Original: the fraction of the file
    EXPECT_NEAR (view.getPlayheadSeconds(), 1.1, 1e-6);
}

TEST_F (WaveformFixture, WithoutAudioOnlyTheDropHintIsDrawn)
{
    processor.result.analysisAudio.clear(); // hits and tempo stay, as after a groove
    processor.quantize.division = 16;
    const auto empty = guitest::paintComponent (view);

    DuvaKAudioProcessor fresh;
    WaveformView freshView (fresh);
    freshView.setSize (view.getWidth(), view.getHeight());
    const auto reference = guitest::paintComponent (freshView);
    // No grid line, no marker: the picture equals a fresh view's.
    EXPECT_EQ (guitest::hashPixels (empty), guitest::hashPixels (reference));

    viewtest::setDocument (processor, 2.0, 120.0, {});
    const auto withAudio = guitest::paintComponent (view);
    EXPECT_NE (guitest::hashPixels (withAudio), guitest::hashPixels (reference));
}

TEST_F (WaveformFixture, HostileSamplesPaintAndHash)
{
    processor.result.analysisAudio[100] = std::nanf ("");
    processor.result.analysisAudio[0] = std::numeric_limits<float>::infinity();
    processor.result.analysisAudio[2000] = -3.0e38f;
    EXPECT_NO_THROW (guitest::paintComponent (view));
    const auto key = view.currentKey();
    EXPECT_EQ (view.currentKey(), key);
}

TEST (WaveformAndPianoRoll, AFreshDocumentShowsTheSameTimeInBothViews)
{
    DuvaKAudioProcessor processor;
    WaveformView waveform (processor);
    PianoRollView roll (processor);
    waveform.setSize (1240, 190);
    roll.setSize (1240, 300);

    double rollTime = -1.0;
    int rollLane = -1;
    roll.onEmptyClick = [&] (double t, int lane) {
        rollTime = t;
        rollLane = lane;
    };
    double waveTime = -1.0;
    waveform.onEmptyClick = [&] (double t) { waveTime = t; };

    // The same fraction of each view's time area shows the same time: 4 s with nothing loaded.
    const auto grid = roll.computeLayout().grid;
    const auto content = waveform.getContentBounds();
    for (double fraction : { 0.1, 0.5, 0.9 })
    {
        SCOPED_TRACE (fraction);
        const float rx = grid.getX() + (float) (fraction * grid.getWidth());
        const float wx = content.getX() + (float) (fraction * content.getWidth());
        viewtest::click (roll, rx, grid.getY() + 5.0f);
        viewtest::click (waveform, wx, 60.0f);
        EXPECT_NEAR (rollTime, fraction * 4.0, 0.01);
        EXPECT_NEAR (waveTime, fraction * 4.0, 0.01);
        EXPECT_EQ (rollLane, PianoRollView::laneOrder[0]);
    }
}

TEST_F (WaveformFixture, KeptPictureFollowsEditsSelectionAndNewAudio)
{
    auto markerAt = [&] (const juce::Image& image, double t) {
        const auto c = guitest::pixelAt (image, view.timeToX (t), 100);
        const juce::Colour snare (getInstInfo (Inst::Snare).colour);
        return std::abs (c.getHue() - snare.getHue()) < 0.05f && c.getSaturation() > 0.3f;
    };
    EXPECT_TRUE (markerAt (guitest::paintComponent (view), 1.0));

    processor.result.hits[1].time = 1.2; // moved in place, as an edit does
    auto image = guitest::paintComponent (view);
    EXPECT_FALSE (markerAt (image, 1.0));
    EXPECT_TRUE (markerAt (image, 1.2));

    view.selectedHitId = 12;
    image = guitest::paintComponent (view);
    EXPECT_GT (guitest::pixelAt (image, view.timeToX (1.2), 4).getBlue(), 180); // the cream tick

    // New audio of the same length: the wave is drawn again.
    const auto before = guitest::hashPixels (image);
    for (auto& v : processor.result.analysisAudio)
        v *= 0.25f;
    EXPECT_NE (guitest::hashPixels (guitest::paintComponent (view)), before);
}

TEST_F (WaveformFixture, PlayingRepaintsOnlyThePlayheadStripsAndStopClearsIt)
{
    // What the screen shows: the last frame, with each repaint drawn over it inside its areas
    // only, as the window's deferred repaints do.
    auto repaintOver = [&] (juce::Image& screen, const std::vector<juce::Rectangle<int>>& areas) {
        juce::Graphics g (screen);
        juce::RectangleList<int> region;
        for (const auto& a : areas)
            region.add (a);
        g.reduceClipRegion (region);
        view.paintEntireComponent (g, false);
    };
    auto playheadAt = [&] (const juce::Image& screen, int x) {
        for (int y : { 6, 60, 100 }) // the marker's triangle and its line
        {
            const auto c = guitest::pixelAt (screen, x, y);
            if (! (c.getGreen() > 200 && c.getRed() < 140 && c.getBlue() > 100))
                return false;
        }
        return true;
    };

    processor.previewOriginal = 1;
    processor.playing = true;
    processor.playPosition = 0.3f; // 0.6 s, between the kick and the snare
    view.timerCallback();          // the first tick paints the whole view
    EXPECT_TRUE (view.getLastPlayheadRepaint().empty());
    auto screen = guitest::paintComponent (view);
    const int first = view.timeToX (0.6);
    ASSERT_EQ (view.getShownPlayheadX(), first);
    EXPECT_TRUE (playheadAt (screen, first));

    processor.playPosition = 0.8f; // 1.6 s
    view.timerCallback();
    const int second = view.timeToX (1.6);
    const auto& moved = view.getLastPlayheadRepaint();
    ASSERT_EQ (moved.size(), 2u);
    for (const auto& area : moved)
    {
        EXPECT_EQ (area.getWidth(), 2 * TimeWindow::playheadReach + 1);
        EXPECT_TRUE (area.contains (first, 60) || area.contains (second, 60));
    }
    repaintOver (screen, moved);
    EXPECT_FALSE (playheadAt (screen, first));
    EXPECT_TRUE (playheadAt (screen, second));

    processor.playing = false; // STOP
    view.timerCallback();
    const auto stopped = view.getLastPlayheadRepaint();
    ASSERT_EQ (stopped.size(), 1u);
    EXPECT_TRUE (stopped[0].contains (second, 60));
    repaintOver (screen, stopped);
    EXPECT_FALSE (playheadAt (screen, second));
    EXPECT_EQ (guitest::hashPixels (screen), guitest::hashPixels (guitest::paintComponent (view)));

    view.timerCallback(); // stopped and cleared: the view rests
    EXPECT_TRUE (view.getLastPlayheadRepaint().empty());
    EXPECT_FALSE (view.getShownPlayheadX().has_value());
}
