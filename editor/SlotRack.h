#pragma once

// The mixer: one row per instrument in a scrolling list that shows the instruments whose lanes
// are on (all of them with SHOW ALL), following the processor's lane flags within 125 ms.

#include "editor/SlotRow.h"
#include "editor/WindowClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SlotRack : public juce::Component
{
public:
    explicit SlotRack (DuvaKAudioProcessor& processor);
    ~SlotRack() override;

    void resized() override;
    // Shows the rows of the active lanes (or all), then brings every row's lane toggle and
    // sample info up to date.
    void rebuildRows();

    // Rows laid out by rebuildRows, in instrument order.
    int getVisibleRowCount() const;

    std::function<void (int inst)> onOpenSynth;
    DuvaKAudioProcessor& processor;
    juce::ToggleButton showAll { "SHOW ALL" };
    juce::Label hiddenLabel;
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<SlotRow>> rows;
    int cachedLaneBits = 0;
    bool cachedShowAll = false;

    static constexpr int rowPitch = 30;
    static constexpr int rowHeight = 28;

private:
    void timerCallback();
    void showAllClicked();
    void rowOpenSynth (int inst);
    int currentLaneBits() const;

    WindowClock::Tick tick { [this] { timerCallback(); }, 2 }; // every 100 ms

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotRack)
};
