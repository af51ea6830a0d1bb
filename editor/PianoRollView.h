#pragma once

// The hits as MIDI-like bars: one lane per visible instrument in a fixed order, and a velocity
// strip below. A click selects a hit, a right click asks for its deletion, a click on a lane's
// empty space asks for a new hit of that lane's instrument, and dragging a bar in the strip
// sets that hit's velocity. It shares its time window with the waveform.

#include "core/DuvaKAudioProcessor.h"
#include "editor/CachedPicture.h"
#include "editor/TimeWindow.h"
#include "editor/WindowClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class PianoRollView : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    explicit PianoRollView (DuvaKAudioProcessor& processor);
    ~PianoRollView() override;

    std::function<void (int hitId)> onHitSelected;
    std::function<void (double seconds, int inst)> onEmptyClick;
    std::function<void (int hitId)> onHitRightClick;

    // Top to bottom: cymbals and hats, the small percussion, snares, hand drums, toms, kick.
    static const std::array<int, numInstruments> laneOrder;

    struct Layout
    {
        juce::Rectangle<float> lanes; // labels and grid
        juce::Rectangle<float> grid;  // the time area
        juce::Rectangle<float> strip; // velocity strip
    };
    static Layout computeLayout (int width, int height) noexcept;
    Layout computeLayout() const noexcept { return computeLayout (getWidth(), getHeight()); }

    // The instruments whose lane flag is set, in lane order; all twenty when none is.
    std::vector<int> getVisibleLanes() const;
    // The lane a hit is drawn in, or -1 when that lane is hidden.
    static int laneIndexOf (const Hit& hit, const std::vector<int>& visibleLanes) noexcept;
    // Velocity 0..1 from a y in the strip: its bottom edge is 0, its top edge 1.
    static float velocityFromY (const juce::Rectangle<float>& strip, float y) noexcept;

    TimeWindow::Mapping getMapping() const noexcept;
    // The id of the nearest shown hit in x among the lanes listed, -1 when none is within 10 px.
    int findNearestHit (double x, const std::vector<int>& lanes, const juce::Rectangle<float>& grid) const;

    TimeWindow::ViewKey currentKey() const;
    juce::Rectangle<float> getZoomLabelBounds() const noexcept { return zoomLabelBounds; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback(); // the 50 ms repaint rule

    int selectedHitId = -1;

private:
    int pickInStrip (double x, const std::vector<int>& lanes, const Layout& layout) const;
    int pickInLanes (const juce::Point<float>& p, const std::vector<int>& lanes, const Layout& layout) const;
    void paintLanes (juce::Graphics&, const Layout&, const std::vector<int>& lanes);
    void paintGrid (juce::Graphics&, const Layout&);
    void paintBars (juce::Graphics&, const Layout&, const std::vector<int>& lanes);
    void paintStripFace (juce::Graphics&, const Layout&);
    void paintStripBars (juce::Graphics&, const Layout&, const std::vector<int>& lanes);
    void paintZoomLabel (juce::Graphics&, const Layout&);

    DuvaKAudioProcessor& processor;
    TimeWindow::ViewKey lastKey;
    bool panArmed = false;
    bool panMoved = false;
    int panStartX = 0;
    double panStartOffset = 0.0;
    juce::Rectangle<float> zoomLabelBounds;
    int velocityDragHitId = -1;
    CachedPicture background;
    WindowClock::Tick tick { [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollView)
};
