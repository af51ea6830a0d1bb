#pragma once

// One synth-patch parameter as a rotary knob with its caption. It writes the live patch value
// the audio thread reads, and follows the value when it changes elsewhere (kits, fitting,
// state) within 50 ms.

#include "editor/WindowClock.h"
#include "engine/Slot.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatchKnob : public juce::Component
{
public:
    PatchKnob (AtomicSynthPatch& patch, int index, juce::Colour sectionColour);
    ~PatchKnob() override;

    void resized() override;

    // The row's display text ("3.00k", "1.50s", "+3.0" ...).
    juce::String sliderTextFromValue (double value) const;
    // The number at the start of the text, scaled by a "k", "s" or "ms" suffix as the display
    // text writes them; text without a number keeps the current value.
    double sliderValueFromText (const juce::String& text) const;
    // The patch value into the slider (what the timer does).
    void syncFromPatch();

    AtomicSynthPatch* patch;
    const int index;
    juce::Slider slider;
    juce::Label caption;
    bool updating = false;

private:
    void timerCallback();
    void sliderValueChanged();

    WindowClock::Tick tick { [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchKnob)
};
