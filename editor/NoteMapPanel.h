#pragma once

// The MIDI note of every instrument, one slider per instrument.

#include "core/DuvaKAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class NoteMapPanel : public juce::Component
{
public:
    explicit NoteMapPanel (DuvaKAudioProcessor& processor);
    ~NoteMapPanel() override;

private:
    DuvaKAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteMapPanel)
};
