#pragma once

// The mixer: one row per instrument, by default only those the loop uses.

#include "core/DuvaKAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SlotRack : public juce::Component
{
public:
    explicit SlotRack (DuvaKAudioProcessor& processor);
    ~SlotRack() override;

    std::function<void (int inst)> onOpenSynth;

private:
    DuvaKAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotRack)
};
