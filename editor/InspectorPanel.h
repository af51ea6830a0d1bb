#pragma once

// The selected hit: its time, confidence, suggestion and status, with controls to correct it.

#include "core/DuvaKAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class InspectorPanel : public juce::Component
{
public:
    explicit InspectorPanel (DuvaKAudioProcessor& processor);
    ~InspectorPanel() override;

    // Re-reads the selected hit into the controls.
    void refresh();

    std::function<void (int inst)> onOpenSynth;
    int selectedHitId = -1;

private:
    DuvaKAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorPanel)
};
