#pragma once

// One instrument's mixer row: sound mode, mute, solo, gain, pan and velocity sensitivity bound
// to the instrument's host parameters; its piano-roll lane toggle; the button that opens its
// synth editor; and a drop target that turns audio files into the slot's velocity layers.

#include "core/DuvaKAudioProcessor.h"
#include "editor/ListSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SlotRow : public juce::Component,
                public juce::FileDragAndDropTarget
{
public:
    SlotRow (DuvaKAudioProcessor& processor, int inst);
    ~SlotRow() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Takes the lane flag and the bank's description from the processor, without notifying.
    void syncFromProcessor();

    // True for the extensions the sample loader reads, in any case.
    static bool isAudioFileName (const juce::String& path);
    // "1 sample", "3 samples, velocity-layered", or empty without a bank.
    static juce::String describeBank (const SampleBank* bank);
    // The first saved sample file that did not load and why ("Not found: kick.wav"), with the
    // count of the others; empty when there is none.
    static juce::String describeSampleProblems (const std::vector<SampleProblem>& problems);

    std::function<void (int inst)> onOpenSynth;
    DuvaKAudioProcessor& processor;
    const int inst;

    juce::Label nameLabel, infoLabel;
    juce::ComboBox modeBox;
    ListSlider gainSlider, panSlider, velSenseSlider;
    juce::ToggleButton muteButton { "M" }, soloButton { "S" }, rollButton { "ROLL" };
    juce::TextButton synthButton { "SYNTH" };

    // Declared after the controls so that they go first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment, panAttachment, velSenseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment, soloAttachment;

    bool dragHover = false;
    int pendingDrops = 0; // drops still decoding in the background
    bool isDecoding() const noexcept { return pendingDrops > 0; }

private:
    class PlateCache;
    friend class PlateCache;

    juce::Image plateImage; // the plate and colour stripe at the last painted size and scale
    bool plateInBuffer = false; // the row's picture already holds the plate under the controls

    // The plate and stripe at the given pixel size (drawn again when it changes).
    const juce::Image& getPlate (float width, float height, float scale);

    void synthClicked();
    void rollClicked();
    // The background decode's answer (message thread).
    void samplesLoaded (bool loaded, const std::vector<DuvaKAudioProcessor::FileProblem>& refused);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotRow)
};
