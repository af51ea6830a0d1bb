#pragma once

// The MIDI note each instrument exports as and responds to, one slider per instrument. It
// follows note maps changed elsewhere (kits, restored state) as soon as the processor reports.

#include "core/DuvaKAudioProcessor.h"
#include "editor/ListSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class NoteMapPanel : public juce::Component,
                     private DuvaKAudioProcessor::Listener
{
public:
    explicit NoteMapPanel (DuvaKAudioProcessor& processor);
    ~NoteMapPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Sliders and labels from the processor's note map (a slider being dragged is left alone).
    void refresh();

    struct Row
    {
        int instrument = 0;
        juce::Label nameLabel, noteLabel;
        ListSlider noteSlider;
    };

    DuvaKAudioProcessor& processor;
    juce::Viewport viewport;
    juce::Component rowContainer;
    std::vector<std::unique_ptr<Row>> rows;

    static constexpr int rowPitch = 26;

private:
    void processorChanged() override;
    void noteChanged (Row& row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteMapPanel)
};
