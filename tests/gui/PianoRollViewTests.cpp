// The piano roll: lanes, picking, the velocity strip and the shared time window.

#include "editor/PianoRollView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/ViewTestSupport.h"

#include <gtest/gtest.h>

using viewtest::Button;

namespace
{
// 1240 x 300: lanes from y 22, 233 high; the grid from x 50, 1186 wide; the strip from y 258,
// 40 high. With only kick and snare shown, the snare lane is y 22..138.5, the kick lane
// 138.5..255. A 2 s loop is 593 px per second.
class PianoRollFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewtest::setDocument (processor, 2.0, 120.0,
                               { viewtest::makeHit (1, 0.5, Inst::Kick, 0.5f), viewtest::makeHit (2, 1.0, Inst::Snare, 0.7f),
                                 viewtest::makeHit (3, 1.5, Inst::HatC, 0.9f) });
        showOnly ({ Inst::Kick, Inst::Snare });
        view.setSize (1240, 300);
        view.onHitSelected = [this] (int id) { selected.push_back (id); };
        view.onHitRightClick = [this] (int id) { rightClicked.push_back (id); };
        view.onEmptyClick = [this] (double t, int lane) { added.push_back ({ t, lane }); };
    }

    void showOnly (std::initializer_list<int> insts)
    {
        for (auto& flag : processor.lanes)
            flag = false;
        for (int i : insts)
            processor.lanes[i] = true;
    }

    float xOf (double t) const { return (float) view.getMapping().timeToX (t); }

    DuvaKAudioProcessor processor;
    PianoRollView view { processor };
    std::vector<int> selected, rightClicked;
    std::vector<std::pair<double, int>> added;
};
} // namespace

TEST_F (PianoRollFixture, LayoutFromTheComponentSize)
{
    const auto l = PianoRollView::computeLayout (1240, 300);
    EXPECT_EQ (l.lanes, juce::Rectangle<float> (4.0f, 22.0f, 1232.0f, 233.0f));
    EXPECT_EQ (l.grid, juce::Rectangle<float> (50.0f, 22.0f, 1186.0f, 233.0f));
    EXPECT_EQ (l.strip, juce::Rectangle<float> (4.0f, 258.0f, 1232.0f, 40.0f));

    // Tiny sizes give empty, never negative, rectangles.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (5, 10), juce::Point<int> (30, 30) })
    {
        SCOPED_TRACE (size.toString());
        const auto t = PianoRollView::computeLayout (size.x, size.y);
        EXPECT_GE (t.lanes.getWidth(), 0.0f);
        EXPECT_GE (t.lanes.getHeight(), 0.0f);
        EXPECT_GE (t.strip.getHeight(), 0.0f);
        EXPECT_GE (t.grid.getWidth(), 0.0f);
    }
}

TEST_F (PianoRollFixture, VisibleLanesFollowTheFlagsInTheFixedOrder)
{
    EXPECT_EQ (view.getVisibleLanes(), (std::vector<int> { Inst::Snare, Inst::Kick }));

    showOnly ({});
    const auto all = view.getVisibleLanes();
    EXPECT_EQ (all, std::vector<int> (PianoRollView::laneOrder.begin(), PianoRollView::laneOrder.end()));
    EXPECT_EQ (all.front(), Inst::Crash);
    EXPECT_EQ (all.back(), Inst::Other);

    showOnly ({ Inst::Other, Inst::HatO, Inst::Crash, Inst::TomL });
    EXPECT_EQ (view.getVisibleLanes(), (std::vector<int> { Inst::Crash, Inst::HatO, Inst::TomL, Inst::Other }));
}

TEST_F (PianoRollFixture, AnUnassignedHitSitsInItsSuggestionsLane)
{
    auto h = viewtest::makeHit (9, 1.2, Inst::Other);
    h.suggestion = Inst::Kick;
    const std::vector<int> lanes { Inst::Snare, Inst::Kick };
    EXPECT_EQ (PianoRollView::laneIndexOf (h, lanes), 1);
    h.suggestion = Inst::Ride; // hidden lane
    EXPECT_EQ (PianoRollView::laneIndexOf (h, lanes), -1);
    h.suggestion = 57; // out of the table
    EXPECT_EQ (PianoRollView::laneIndexOf (h, lanes), -1);
}

TEST_F (PianoRollFixture, LanePressesPickWithinTwelvePixelsOnTheirOwnLane)
{
    struct Case
    {
        const char* what;
        float x, y;
        Button button;
        int selectedId, rightClickedId;
    };
    const float snareX = xOf (1.0), kickX = xOf (0.5), hatX = xOf (1.5);
    const Case cases[] = {
        { "snare bar", snareX + 2.0f, 80.0f, Button::left, 2, -1 },
        { "12 px from the snare", snareX + 12.0f, 80.0f, Button::left, 2, -1 },
        { "13 px from the snare", snareX + 13.0f, 80.0f, Button::left, -1, -1 },
        { "snare's x in the kick lane", snareX, 200.0f, Button::left, -1, -1 },
        { "lane boundary counts for both", kickX, 138.5f, Button::left, 1, -1 },
        { "hidden hat lane cannot be picked", hatX, 80.0f, Button::left, -1, -1 },
        { "right click deletes", kickX, 200.0f, Button::right, -1, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        selected.clear();
        rightClicked.clear();
        view.mouseDown (viewtest::mouseAt (view, c.x, c.y, c.button));
        EXPECT_EQ (selected.empty() ? -1 : selected.front(), c.selectedId);
        EXPECT_EQ (rightClicked.empty() ? -1 : rightClicked.front(), c.rightClickedId);
        view.mouseUp (viewtest::mouseAt (view, c.x, c.y, c.button));
    }
}

TEST_F (PianoRollFixture, EmptyLaneClicksAddThatLanesInstrumentAndDragsPan)
{
    viewtest::click (view, xOf (1.25), 200.0f);
    viewtest::click (view, xOf (0.25), 22.0f);
    viewtest::click (view, xOf (0.25), 10.0f);   // header: nothing
    viewtest::click (view, 20.0f, 200.0f);       // label column: nothing
    viewtest::click (view, xOf (0.25), 256.5f);  // gap below the lanes: nothing
    viewtest::click (view, xOf (1.0) + 40.0f, 80.0f, Button::right); // right click on empty space
    ASSERT_EQ (added.size(), 2u);
    EXPECT_NEAR (added[0].first, 1.25, 1e-9);
    EXPECT_EQ (added[0].second, Inst::Kick);
    EXPECT_NEAR (added[1].first, 0.25, 1e-9);
    EXPECT_EQ (added[1].second, Inst::Snare);

    processor.viewZoom = 2.0;
    viewtest::drag (view, { 700.0f, 200.0f }, { 641.0f, 200.0f });
    EXPECT_NEAR (processor.viewOffset, 59.0 * 1.0 / 1186.0, 1e-9);
    EXPECT_EQ (added.size(), 2u);
}

TEST_F (PianoRollFixture, VelocityStripSetsVelocityByDraggingABar)
{
    const float snareX = xOf (1.0);
    const float stripTop = 258.0f, stripBottom = 298.0f;

    // A miss in the strip does nothing and never pans.
    view.mouseDown (viewtest::mouseAt (view, snareX + 11.0f, 270.0f));
    view.mouseUp (viewtest::mouseAt (view, snareX + 11.0f, 270.0f));
    EXPECT_TRUE (selected.empty());
    EXPECT_TRUE (added.empty());

    view.mouseDown (viewtest::mouseAt (view, snareX + 10.0f, stripTop + 10.0f));
    ASSERT_EQ (selected, std::vector<int> { 2 });
    const auto& hit = processor.result.hits[1];
    EXPECT_NEAR (hit.velocity, 0.75f, 1e-5f);
    EXPECT_TRUE (hit.userEdited);

    struct Case
    {
        float y, velocity;
    };
    for (const Case& c : { Case { stripBottom + 30.0f, 0.0f }, Case { stripTop - 50.0f, 1.0f },
                           Case { stripBottom - 10.0f, 0.25f } })
    {
        SCOPED_TRACE (c.y);
        view.mouseDrag (viewtest::mouseAt (view, snareX, c.y, Button::left, { snareX, stripTop + 10.0f }, true));
        EXPECT_NEAR (processor.result.hits[1].velocity, c.velocity, 1e-5f);
    }
    view.mouseUp (viewtest::mouseAt (view, snareX, stripBottom - 10.0f, Button::left, {}, true));

    // Only right of the label column.
    selected.clear();
    view.mouseDown (viewtest::mouseAt (view, 49.0f, 270.0f));
    EXPECT_TRUE (selected.empty());

    // A right press on a bar asks for its deletion.
    view.mouseDown (viewtest::mouseAt (view, xOf (0.5), 270.0f, Button::right));
    EXPECT_EQ (rightClicked, std::vector<int> { 1 });
}

TEST_F (PianoRollFixture, ZoomLabelResetsBothViewsAndWheelZoomAnchors)
{
    processor.viewZoom = 2.0;
    guitest::paintComponent (view);
    const auto label = view.getZoomLabelBounds();
    ASSERT_FALSE (label.isEmpty());
    viewtest::click (view, label.getCentreX(), label.getCentreY());
    EXPECT_DOUBLE_EQ (processor.viewZoom, 1.0);
    EXPECT_TRUE (added.empty());

    const float x = 500.0f;
    const double before = view.getMapping().xToTime (x);
    viewtest::wheel (view, x, 100.0f, 0.0f, 2.0f, true);
    EXPECT_NEAR (processor.viewZoom, 1.6 * 1.6, 1e-9);
    EXPECT_NEAR (view.getMapping().xToTime (x), before, 1e-9);
}

TEST_F (PianoRollFixture, AFreshDocumentAddsAtTheClickedTimeNotAtZero)
{
    DuvaKAudioProcessor fresh;
    PianoRollView roll (fresh);
    roll.setSize (1240, 300);
    double time = -1.0;
    roll.onEmptyClick = [&] (double t, int) { time = t; };
    viewtest::click (roll, 50.0f + 1186.0f * 0.25f, 30.0f);
    EXPECT_NEAR (time, 1.0, 1e-9); // a quarter of the 4 s fallback
}

TEST_F (PianoRollFixture, BarsAndStripPaintOnlyShownHitsAndTheSelection)
{
    view.selectedHitId = 2;
    const auto image = guitest::paintComponent (view);
    auto inkAt = [&] (double t, float y) {
        return guitest::pixelAt (image, (int) xOf (t) + 3, (int) y);
    };
    // The kick bar is drawn in the kick lane in the kick's colour; the hidden hat draws nothing
    // in the strip.
    const juce::Colour kick (getInstInfo (Inst::Kick).colour);
    const auto kickBar = inkAt (0.5, 196.0f);
    EXPECT_LT (std::abs (kickBar.getHue() - kick.getHue()), 0.08f);
    const auto hatStrip = inkAt (1.5, 296.0f);
    const auto emptyStrip = guitest::pixelAt (image, (int) xOf (1.75), 296);
    EXPECT_EQ (hatStrip, emptyStrip);
    // The selected snare's strip bar is outlined in cream just above its top; the unselected
    // kick's is not.
    const float snareTop = 298.0f - 40.0f * 0.7f, kickTop = 298.0f - 40.0f * 0.5f;
    EXPECT_GT (guitest::pixelAt (image, (int) xOf (1.0) + 3, (int) snareTop - 1).getBrightness(), 0.5f);
    EXPECT_LT (guitest::pixelAt (image, (int) xOf (0.5) + 3, (int) kickTop - 1).getBrightness(), 0.3f);
}

TEST_F (PianoRollFixture, BarsLeftOfAPannedWindowStayOffTheLaneNames)
{
    // Panned so that the kick at 0.5 s lies a few pixels left of the grid: drawn, its bar would
    // cover the kick lane's name and the strip's caption.
    processor.viewOffset = 0.5 + 10.0 / 593.0;
    const auto layout = view.computeLayout();
    const auto image = guitest::paintComponent (view);
    const juce::Colour kick (getInstInfo (Inst::Kick).colour);
    auto kickInk = [&] (juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = guitest::pixelAt (image, x, y);
                n += (std::abs (c.getHue() - kick.getHue()) < 0.04f && c.getSaturation() > 0.5f && c.getBrightness() > 0.4f) ? 1 : 0;
            }
        return n;
    };
    const int gridX = (int) layout.grid.getX();
    EXPECT_EQ (kickInk ({ gridX - 20, 140, 20, 110 }), 0);                                       // the kick lane's name
    EXPECT_EQ (kickInk ({ gridX - 20, (int) layout.strip.getY(), 20, (int) layout.strip.getHeight() }), 0); // "VEL"
    EXPECT_GT (kickInk ({ gridX, 140, 6, 110 }), 0); // what is left of the bar inside the grid shows
}
