#pragma once

// The analysed loop as a min/max waveform with the beat grid, one marker per hit, the playhead
// and the drop and analysing overlays. Also a hit editor: a click on a marker selects it, a
// right click asks for its deletion, a click on empty space asks for a new hit; dragging pans
// and the wheel pans or zooms the time window shared with the piano roll.

#include "core/DuvaKAudioProcessor.h"
#include "editor/CachedPicture.h"
#include "editor/TimeWindow.h"
#include "editor/WaveformPeaks.h"
#include "editor/WindowClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

class WaveformView : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    explicit WaveformView (DuvaKAudioProcessor& processor);
    ~WaveformView() override;

    std::function<void (int hitId)> onHitSelected;
    std::function<void (double seconds)> onEmptyClick;
    std::function<void (int hitId)> onHitRightClick;

    static constexpr int contentLeft = 50;
    static constexpr int inset = 4;
    static constexpr double pickRadius = 10.0;

    // Mapping, reading the shared zoom and offset at the moment of the call.
    juce::Rectangle<float> getContentBounds() const noexcept;
    double getVisibleDuration() const noexcept;
    int timeToX (double seconds) const noexcept;
    double xToTime (double x) const noexcept;
    TimeWindow::Mapping getMapping() const noexcept;

    // What the timer compares; public so that the repaint rule can be checked as data.
    TimeWindow::ViewKey currentKey() const;
    // The playhead's time in the shown loop while playing.
    double getPlayheadSeconds() const;
    // The column the playhead stands in now: none while stopped, without audio, or when it lies
    // outside the view.
    std::optional<int> currentPlayheadX() const;
    // The column the last tick placed the playhead in; paint draws it there.
    std::optional<int> getShownPlayheadX() const noexcept { return shownPlayheadX; }
    // What the last tick repainted for a moving or vanishing playhead alone (empty when it
    // repainted the whole view or nothing).
    const std::vector<juce::Rectangle<int>>& getLastPlayheadRepaint() const noexcept { return lastPlayheadRepaint; }

    juce::Rectangle<float> getZoomLabelBounds() const noexcept { return zoomLabelBounds; }

    // The drop overlay's text and the dark plate behind it, centred in the view's bounds.
    static constexpr const char* dropLabelText = "DROP TO LOAD";
    static juce::Font dropLabelFont();
    static juce::Rectangle<float> getDropLabelPlate (juce::Rectangle<int> bounds);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    // The 50 ms refresh: repaints what changed, and the playhead strips while it moves.
    void timerCallback();

    int selectedHitId = -1;
    bool dropHover = false;

private:
    void paintGrid (juce::Graphics&, const juce::Rectangle<float>& content);
    void paintWave (juce::Graphics&, const juce::Rectangle<float>& content);
    void paintMarkers (juce::Graphics&, const juce::Rectangle<float>& content);
    void paintPlayhead (juce::Graphics&, const juce::Rectangle<float>& content, int x);
    void paintZoomLabel (juce::Graphics&, const juce::Rectangle<float>& content);
    void paintDropOverlay (juce::Graphics&);

    DuvaKAudioProcessor& processor;
    TimeWindow::ViewKey lastKey;
    std::optional<int> shownPlayheadX;
    std::vector<juce::Rectangle<int>> lastPlayheadRepaint;
    bool panArmed = false;
    bool panMoved = false;
    int panStartX = 0;
    double panStartOffset = 0.0;
    juce::Rectangle<float> zoomLabelBounds;
    WaveformPeaks peaks;
    CachedPicture screen, layer;
    WindowClock::Tick tick { [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};

// The dimmed "ANALYZING..." veil both views lay over their content while a run is going.
void drawAnalysingOverlay (juce::Graphics&, juce::Rectangle<float> area);
