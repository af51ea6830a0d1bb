/*
 * Shows one hit of the processor's current result, picked by id, and sends the user's corrections
 * for it (velocity, instrument, delete, synth fitting) back to the processor. No pointer to the
 * hit is kept: findSelectedHit searches processor.result.hits by id each time it is needed, so the
 * panel stays valid when the result is replaced. refresh copies the hit into the controls while
 * the updating flag is raised, and the change handlers return early while that flag is up. Both
 * processor notifications and window-clock ticks drop the selection once its id is no longer in
 * the result.
 */
#include "editor/InspectorPanel.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>

namespace
{
// A lane index is usable only in [0, numInstruments); combo item ids are index + 1, so an id of 0
// (nothing chosen) turns into -1 and fails this check.
bool isInstrument (int inst) noexcept
{
    return inst >= 0 && inst < numInstruments;
}
} // namespace

InspectorPanel::InspectorPanel (DuvaKAudioProcessor& p) : processor (p)
{
    // All four labels share the body font and cream text first; the status label is then given a
    // bold font and the accent colour.
    for (auto* label : { &timeLabel, &confidenceLabel, &suggestionLabel, &statusLabel })
    {
        label->setFont (getBodyFont (12.5f));
        label->setColour (juce::Label::textColourId, Palette::cream.withAlpha ((juce::uint8) 230));
        addAndMakeVisible (*label);
    }
    statusLabel.setFont (getBoldFont (12.5f));
    statusLabel.setColour (juce::Label::textColourId, Palette::accent);

    velocitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    velocitySlider.setRange (0.0, 127.0, 1.0);
    velocitySlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 16); // room for "127 / 127"
    velocitySlider.setTextValueSuffix (" / 127");
    velocitySlider.setTooltip ("This hit's velocity - drag to correct it by hand (affects Resynth-mode playback and MIDI "
                               "export). See each mixer row's own VEL SENSE knob to change how much velocity affects "
                               "level/timbre overall.");
    velocitySlider.onValueChange = [this] { velocityChanged(); };
    addAndMakeVisible (velocitySlider);

    // ComboBox ids must be nonzero, so instrument i gets id i + 1 and id 0 means no instrument
    // shown.
    for (int i = 0; i < numInstruments; ++i)
        instrumentCombo.addItem (getInstInfo (i).name, i + 1);
    instrumentCombo.setTooltip ("Reassign this hit to a different instrument (teaches the classifier too).");
    instrumentCombo.onChange = [this] { reassign(); };
    addAndMakeVisible (instrumentCombo);

    deleteButton.setTooltip ("Remove the selected hit entirely.");
    deleteButton.onClick = [this] { deleteClicked(); };
    addAndMakeVisible (deleteButton);

    fitSynthButton.setTooltip ("Estimates pitch/decay/tone-noise balance from this hit and applies it to the assigned "
                               "instrument's synth patch.");
    fitSynthButton.onClick = [this] { fitSynthClicked(); };
    addAndMakeVisible (fitSynthButton);

    // Registered before the first refresh so that no change is missed; the destructor removes the
    // listener again.
    processor.addListener (this);
    refresh();
}

InspectorPanel::~InspectorPanel()
{
    processor.removeListener (this);
}

void InspectorPanel::setSelectedHit (int id)
{
    selectedHitId = id;
    refresh();
}

const Hit* InspectorPanel::findSelectedHit() const
{
    if (selectedHitId < 0)
        return nullptr;
    for (const auto& h : processor.result.hits)
        if (h.id == selectedHitId)
            return &h;
    return nullptr;
}

void InspectorPanel::refresh()
{
    // With no hit found, every control that edits a hit is disabled.
    const Hit* h = findSelectedHit();
    for (juce::Component* c : { (juce::Component*) &instrumentCombo, (juce::Component*) &deleteButton,
                                (juce::Component*) &fitSynthButton, (juce::Component*) &velocitySlider })
        c->setEnabled (h != nullptr);

    // Holds updating at true until refresh returns, then restores its previous value.
    const juce::ScopedValueSetter<bool> filling (updating, true);
    if (h != nullptr)
    {
        const int lane = h->effectiveInst();
        // Flagged takes precedence over user-assigned, so a flagged hit that was also edited still
        // reads as flagged.
        statusLabel.setText (h->flagged      ? "FLAGGED - LOW CONFIDENCE"
                             : h->userEdited ? "USER-ASSIGNED"
                                             : "ASSIGNED",
                             juce::dontSendNotification);
        timeLabel.setText ("Time: " + juce::String (h->time, 3) + " s", juce::dontSendNotification);
        // A non-finite confidence is shown as 0%; a confidence of 0.876 gives lround(87.6) = 88%.
        const float confidence = std::isfinite (h->confidence) ? h->confidence : 0.0f;
        confidenceLabel.setText ("Confidence: " + juce::String (std::lround (confidence * 100.0f)) + "%",
                                 juce::dontSendNotification);
        // The lane is compared with the raw suggestion; the suggestion passes through clampInst
        // before its name is looked up.
        suggestionLabel.setText (lane == h->suggestion
                                     ? juce::String ("Suggestion matches assignment")
                                     : "Classifier suggested: " + juce::String (getInstInfo (clampInst (h->suggestion)).name),
                                 juce::dontSendNotification);

        // A lane outside the instrument range leaves the combo with no item selected (id 0).
        instrumentCombo.setSelectedId (isInstrument (lane) ? lane + 1 : 0, juce::dontSendNotification);
        // The user's own drag wins over the value it is producing.
        if (! velocitySlider.isMouseButtonDown())
            velocitySlider.setValue (std::round (h->velocity * 127.0f), juce::dontSendNotification);
    }
    else
    {
        // With no hit, the texts are cleared and the combo and slider are reset so that no stale
        // values from the previous hit remain.
        statusLabel.setText ("NO HIT SELECTED", juce::dontSendNotification);
        for (auto* label : { &timeLabel, &confidenceLabel, &suggestionLabel })
            label->setText ({}, juce::dontSendNotification);
        instrumentCombo.setSelectedId (0, juce::dontSendNotification);
        velocitySlider.setValue (0.0, juce::dontSendNotification);
    }
    repaint();
}

void InspectorPanel::timerCallback()
{
    // Checked on every window-clock tick as well as on notifications; the selection is cleared
    // only when a selected id has disappeared.
    if (selectedHitId >= 0 && findSelectedHit() == nullptr)
        setSelectedHit (-1);
}

void InspectorPanel::processorChanged()
{
    // The id is cleared directly rather than through setSelectedHit, because refresh follows
    // either way.
    if (selectedHitId >= 0 && findSelectedHit() == nullptr)
        selectedHitId = -1; // deleted or replaced: ids are never reused
    refresh();
}

void InspectorPanel::velocityChanged()
{
    // Returns while refresh is filling the controls or when no hit is selected.
    if (updating || selectedHitId < 0)
        return;
    // Converts back to 0..1, for example a slider value of 100 becomes 100 / 127 ≈ 0.787.
    processor.setHitVelocity (selectedHitId, (float) (velocitySlider.getValue() / 127.0));
}

void InspectorPanel::reassign()
{
    if (updating || selectedHitId < 0)
        return;
    // Turns the combo id back into an instrument index; an empty combo (id 0) gives -1.
    const int inst = instrumentCombo.getSelectedId() - 1;
    if (! isInstrument (inst))
        return; // no item chosen: nothing to teach the classifier
    processor.relabelHit (selectedHitId, inst);
}

void InspectorPanel::deleteClicked()
{
    if (selectedHitId < 0)
        return;
    // The id is copied first because selectedHitId is cleared before the processor can notify.
    const int id = selectedHitId;
    selectedHitId = -1; // before the processor notifies, so the refresh shows no hit
    processor.deleteHit (id);
    refresh();
}

void InspectorPanel::fitSynthClicked()
{
    const Hit* h = findSelectedHit();
    if (h == nullptr)
        return;
    const int inst = h->effectiveInst();
    if (! isInstrument (inst))
        return;
    // The synth view opens only when the fit succeeded and a handler is set.
    if (processor.fitSlotPatchToHit (inst, h->id) && onOpenSynth)
        onOpenSynth (inst);
}

void InspectorPanel::resized()
{
    // Rows are stacked from the top; the first 18 px are left empty for the painted "INSPECTOR"
    // title.
    auto area = getLocalBounds().reduced (8, 4);
    auto take = [&area] (int height) { return area.removeFromTop (height); };

    take (18);
    statusLabel.setBounds (take (15));
    take (2);
    timeLabel.setBounds (take (13));
    velocitySlider.setBounds (take (18));
    confidenceLabel.setBounds (take (13));
    take (2);
    suggestionLabel.setBounds (take (13));
    take (3);
    instrumentCombo.setBounds (take (20));
    take (3);
    auto buttons = take (20);
    const int w = buttons.getWidth();
    // The delete button gets half the row less 3 px, kept within [0, w]; after a 6 px gap the fit
    // button takes the rest. For w = 200 this gives 97 + 6 + 97.
    deleteButton.setBounds (buttons.removeFromLeft (std::max (0, std::min (w, w / 2 - 3))));
    buttons.removeFromLeft (6);
    fitSynthButton.setBounds (buttons);
}

void InspectorPanel::paint (juce::Graphics& g)
{
    // Only the background and title are painted here; the child components draw everything else.
    drawPanel (g, getLocalBounds().toFloat(), 5.0f, Palette::darkGrey, 0.7f, 1.6f);
    g.setColour (Palette::accent);
    g.setFont (getBoldFont (12.0f));
    g.drawText ("INSPECTOR", juce::Rectangle<int> (14, 6, 200, 16), juce::Justification::centredLeft);
}
