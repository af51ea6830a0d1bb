#pragma once

// The selected hit: its status, time, velocity, confidence and the classifier's suggestion,
// with the corrections the user can make to it (velocity, instrument, delete, fit the synth).
// It follows every change of the document, wherever it was made.

#include "core/DuvaKAudioProcessor.h"
#include "editor/WindowClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class InspectorPanel : public juce::Component,
                       private DuvaKAudioProcessor::Listener
{
public:
    explicit InspectorPanel (DuvaKAudioProcessor& processor);
    ~InspectorPanel() override;

    void setSelectedHit (int id);
    // The current result's hit with the selected id, or null.
    const Hit* findSelectedHit() const;
    // Fills the controls from the selected hit (a velocity drag in progress is left alone).
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int inst)> onOpenSynth;
    DuvaKAudioProcessor& processor;
    int selectedHitId = -1;
    juce::Label timeLabel, confidenceLabel, suggestionLabel, statusLabel;
    juce::Slider velocitySlider;
    juce::ComboBox instrumentCombo;
    juce::TextButton deleteButton { "DELETE" }, fitSynthButton { "FIT SYNTH TO THIS HIT" };
    bool updating = false;

private:
    void timerCallback();
    void processorChanged() override;

    void velocityChanged();
    void reassign();
    void deleteClicked();
    void fitSynthClicked();

    WindowClock::Tick tick { [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorPanel)
};
