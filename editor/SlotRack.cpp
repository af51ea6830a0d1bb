/*
 * Keeps one SlotRow per instrument in a vertically scrolling list and shows only the rows whose
 * processor lane flag is set, or all of them while SHOW ALL is on. rebuildRows stacks the shown
 * rows at a fixed pitch, sizes the scrolled content, updates the hidden count and resyncs every
 * row. A periodic tick compares the lane flags and the toggle with the values cached by the last
 * rebuild: it rebuilds on any difference and otherwise only resyncs the rows. A row's synth
 * request reaches onOpenSynth after a range check.
 */
#include "editor/SlotRack.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

#include <algorithm>

SlotRack::SlotRack (DuvaKAudioProcessor& p) : processor (p)
{
    showAll.setTooltip ("Show every instrument, including ones this loop doesn't use - the mixer otherwise trims itself "
                        "down to just what's active after each analysis (see each row's own ROLL toggle).");
    showAll.onClick = [this] { showAllClicked(); };
    addAndMakeVisible (showAll);

    hiddenLabel.setFont (getBodyFont (10.5f));
    hiddenLabel.setColour (juce::Label::textColourId, Palette::dim);
    hiddenLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (hiddenLabel);

    // The content is a member, so the viewport must not own or delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    for (int i = 0; i < numInstruments; ++i)
    {
        // Rows start hidden because addChildComponent does not show them; rebuildRows alone
        // decides their visibility.
        auto row = std::make_unique<SlotRow> (processor, i);
        row->onOpenSynth = [this] (int inst) { rowOpenSynth (inst); };
        content.addChildComponent (*row);
        rows.push_back (std::move (row));
    }

    rebuildRows();
}

SlotRack::~SlotRack()
{
}

void SlotRack::resized()
{
    auto area = getLocalBounds();
    // The top 22 pixels stay empty, then an 18-pixel strip holds the toggle (at most 84 wide) and
    // the label, then a 2-pixel gap.
    area.removeFromTop (std::min (area.getHeight(), 22));
    auto top = area.removeFromTop (18);
    showAll.setBounds (top.removeFromLeft (std::min (top.getWidth(), 84)));
    hiddenLabel.setBounds (top);
    area.removeFromTop (2);
    viewport.setBounds (area);
    // Row width follows the viewport width, so the layout is redone on every resize.
    rebuildRows();
}

// Bit i is set when lane i is on, for example lanes 0 and 3 give 9.
int SlotRack::currentLaneBits() const
{
    int bits = 0;
    for (int i = 0; i < numInstruments; ++i)
        if (processor.lanes[i])
            bits |= 1 << i;
    return bits;
}

void SlotRack::rebuildRows()
{
    // These caches let timerCallback notice a change without laying the rows out again.
    cachedShowAll = showAll.getToggleState();
    cachedLaneBits = currentLaneBits();

    // Reserving the scroll bar's thickness keeps the row width the same whether or not the bar
    // appears.
    const int rowWidth = std::max (viewport.getWidth() - viewport.getScrollBarThickness(), 1);

    int visible = 0;
    for (int i = 0; i < numInstruments; ++i)
    {
        auto& row = *rows[(size_t) i];
        const bool shown = cachedShowAll || (cachedLaneBits & (1 << i)) != 0;
        if (shown)
            row.setBounds (0, (visible++) * rowPitch, rowWidth, rowHeight);
        row.setVisible (shown);
    }
    // The content is at least one pitch tall, even when no row is shown.
    content.setSize (rowWidth, std::max (visible, 1) * rowPitch);

    const int hidden = numInstruments - visible;
    hiddenLabel.setText (hidden == 0 ? juce::String() : juce::String (hidden) + " hidden", juce::dontSendNotification);

    for (auto& row : rows)
        row->syncFromProcessor();
}

int SlotRack::getVisibleRowCount() const
{
    return (int) std::count_if (rows.begin(), rows.end(), [] (const auto& r) { return r->isVisible(); });
}

void SlotRack::timerCallback()
{
    if (currentLaneBits() != cachedLaneBits || showAll.getToggleState() != cachedShowAll)
    {
        // rebuildRows already syncs every row, so the sync below would be repeated.
        rebuildRows();
        return;
    }
    // A lane or a bank changed without a layout change (a state load, a kit): the toggles
    // and the sample info follow anyway.
    for (auto& row : rows)
        row->syncFromProcessor();
}

void SlotRack::showAllClicked()
{
    rebuildRows();
}

void SlotRack::rowOpenSynth (int inst)
{
    // Out-of-range instruments and an unset callback are ignored.
    if (inst >= 0 && inst < numInstruments && onOpenSynth)
        onOpenSynth (inst);
}
