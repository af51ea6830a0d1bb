/*
 * Builds one row per instrument, each with a name label, a note slider from 0 to 127 and a
 * note-name label, inside a container that a vertically scrolling viewport shows. Moving a slider
 * stores the note straight into the processor's atomic noteMap entry. Changes made elsewhere
 * arrive through the processor listener, whose callback re-reads every entry through refresh. The
 * listener is added only after all rows exist and is removed in the destructor.
 */
#include "editor/NoteMapPanel.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "model/InstrumentTable.h"

#include <algorithm>

NoteMapPanel::NoteMapPanel (DuvaKAudioProcessor& p) : processor (p)
{
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&rowContainer, false);
    viewport.setScrollBarsShown (true, false);

    for (int i = 0; i < numInstruments; ++i)
    {
        auto row = std::make_unique<Row>();
        row->instrument = i;
        const auto& info = getInstInfo (i);
        const int note = processor.noteMap[(size_t) i].load();

        row->nameLabel.setText (info.name, juce::dontSendNotification);
        row->nameLabel.setFont (getBodyFont (12.5f));
        row->nameLabel.setColour (juce::Label::textColourId, juce::Colour (info.colour));
        rowContainer.addAndMakeVisible (row->nameLabel);

        row->noteSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        row->noteSlider.setRange (0.0, 127.0, 1.0);
        row->noteSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        row->noteSlider.setTooltip ("MIDI note " + juce::String (info.name) + " exports as / responds to.");
        row->noteSlider.setValue (note, juce::dontSendNotification);
        // The lambda keeps a raw Row pointer; this is stable because each Row sits behind its own
        // unique_ptr, so the vector growing in later iterations never moves it.
        row->noteSlider.onValueChange = [this, r = row.get()] { noteChanged (*r); };
        rowContainer.addAndMakeVisible (row->noteSlider);

        row->noteLabel.setText (getMidiNoteLabel (note), juce::dontSendNotification);
        row->noteLabel.setFont (getBoldFont (12.5f));
        row->noteLabel.setColour (juce::Label::textColourId, Palette::accent);
        row->noteLabel.setJustificationType (juce::Justification::centredRight);
        rowContainer.addAndMakeVisible (row->noteLabel);

        rows.push_back (std::move (row));
    }
    // Registering last means a notification can never reach refresh while rows is only partly
    // built.
    processor.addListener (this);
}

NoteMapPanel::~NoteMapPanel()
{
    processor.removeListener (this);
}

void NoteMapPanel::refresh()
{
    for (auto& row : rows)
    {
        const int note = processor.noteMap[(size_t) row->instrument].load();
        // A row under the mouse keeps the user's value, so an outside change cannot pull the
        // slider away mid-drag.
        if (row->noteSlider.isMouseButtonDown())
            continue;
        row->noteSlider.setValue (note, juce::dontSendNotification);
        row->noteLabel.setText (getMidiNoteLabel (note), juce::dontSendNotification);
    }
}

void NoteMapPanel::processorChanged()
{
    refresh();
}

void NoteMapPanel::noteChanged (Row& row)
{
    // Rounds and clamps, so the stored note is always a whole number from 0 to 127.
    const int note = juce::jlimit (0, 127, juce::roundToInt (row.noteSlider.getValue()));
    processor.noteMap[(size_t) row.instrument].store (note);
    row.noteLabel.setText (getMidiNoteLabel (note), juce::dontSendNotification);
}

void NoteMapPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // The top 22 pixels stay free for the title painted at y 4 to 20.
    viewport.setBounds (2, 22, std::max (0, w - 4), std::max (0, h - 44));
    // The row width leaves out the vertical scroll bar so rows never sit under it.
    const int cw = std::max (0, viewport.getWidth() - viewport.getScrollBarThickness());
    rowContainer.setSize (cw, numInstruments * rowPitch);

    // The name column takes 128 pixels and the note label at most 80; for cw 300, rest is 172, the
    // label starts at 216 and the slider runs from 128 with width 84.
    const int rest = std::max (0, cw - 128);
    const int nw = std::min (rest, 80);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = *rows[i];
        const int y = rowPitch * (int) i;
        row.nameLabel.setBounds (4, y, std::max (0, std::min (cw - 8, 120)), 24);
        row.noteLabel.setBounds (cw - nw - 4, y, nw, 24);
        // When a full 120-pixel name does not fit, the slider shrinks to zero width at the right
        // edge and the name takes what is left.
        if (cw - 8 < 120)
            row.noteSlider.setBounds (cw, y + 4, 0, 16);
        else
            row.noteSlider.setBounds (128, y + 4, std::max (0, rest - nw - 8), 16);
    }
}

void NoteMapPanel::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 5.0f, Palette::darkGrey, 0.7f, 1.6f);
    g.setColour (Palette::accent);
    g.setFont (getBoldFont (12.0f));
    g.drawText ("NOTE MAP", juce::Rectangle<int> (12, 4, 200, 16), juce::Justification::centredLeft);
}
