#pragma once

// The overlay that shows one instrument's synth patch as knobs and edits the live patch.

#include "engine/Slot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SynthEditor : public juce::Component
{
public:
    // patch is the slot's live patch inside the engine, which outlives every editor.
    explicit SynthEditor (AtomicSynthPatch& patch);
    ~SynthEditor() override;

    std::function<void()> onClose;

private:
    AtomicSynthPatch& patch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthEditor)
};
