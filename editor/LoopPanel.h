#pragma once

// The top working panel: bringing audio in (a loop, stems or a reference one-shot, by button
// or by dropping files), steering the analysis, playing the loop, syncing to the host and the
// quantize row. It holds no document data: it writes the processor and re-reads it on a timer.
// The embedded waveform fills the space below three rows of controls.

#include "core/DuvaKAudioProcessor.h"
#include "editor/CachedPicture.h"
#include "editor/SettingSlider.h"
#include "editor/ShapeGlyphText.h"
#include "editor/WaveformView.h"
#include "editor/WindowClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class LoopPanel : public juce::Component,
                  public juce::FileDragAndDropTarget
{
public:
    explicit LoopPanel (DuvaKAudioProcessor& processor);
    ~LoopPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Copies the processor's quantize settings into the quantize row.
    void syncQuantizeControls();

    static juce::String bpmText (double bpm);
    // The grid combo's item index for a division, -1 for one the combo does not offer.
    static int gridIndexForDivision (int division) noexcept;
    static int divisionForGridIndex (int index) noexcept;
    // A file a chooser or a drop may offer: an audio type the loader reads.
    static bool hasAudioExtension (const juce::String& path);

    // The completions of the choosers and the reference menu. The buttons launch asynchronous
    // choosers whose callbacks end here; tests call them directly.
    void loopFileChosen (const juce::Array<juce::File>& results);
    void stemFilesChosen (const juce::Array<juce::File>& results);
    void referenceFileChosen (const juce::Array<juce::File>& results);
    void referenceMenuFinished (int result);

    // The refresh the window clock runs every 50 ms.
    void timerCallback();

    WaveformView waveform;
    juce::TextButton loadLoopButton, loadStemsButton, addReferenceButton, reanalyseButton;
    ShapeGlyphTextButton playButton;
    juce::ToggleButton syncToggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    SettingSlider sensitivitySlider;
    juce::ToggleButton separateToggle;
    juce::Label sensitivityLabel, tempoLabel, setBpmLabel, statusLabel;
    SettingSlider bpmSlider;
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };
    juce::Label quantizeLabel, strengthLabel;
    juce::ComboBox gridCombo;
    juce::Slider strengthSlider, swingAmountSlider;
    juce::ToggleButton swingToggle, autoQuantizeToggle;
    juce::TextButton quantizeNowButton;
    // The one-shot chosen by ADD REFERENCE, kept while its instrument menu is open.
    juce::String pendingReferenceFile;

private:
    void loadLoopClicked();
    void loadStemsClicked();
    void addReferenceClicked();
    void playClicked();
    // One gesture on an analysis setting, from its first move to its end: the value before it,
    // which comes back when the user declines the re-analysis the change asks for.
    struct SettingGesture
    {
        bool open = false;
        double before = 0.0;
    };
    using SettingWriter = std::function<void (double)>;
    void settingGestureStarted (SettingGesture& gesture, double stored);
    void settingChanged (SettingGesture& gesture, juce::Slider& slider, double stored, const SettingWriter& write);
    void settingGestureEnded (SettingGesture& gesture, juce::Slider& slider, const SettingWriter& write);
    void separateClicked();
    // Re-analyses when something is loaded; when that would replace hits edited by hand, asks
    // first and runs undo if the user declines.
    void reanalyseAsking (std::function<void()> undo);
    // Runs proceed at once, or after the user agreed when it replaces hits edited by hand.
    void askBeforeReplacingEdits (const juce::String& title, const juce::String& message,
                                  const juce::String& confirmText, std::function<void()> proceed,
                                  std::function<void()> undo);
    void gridChanged();
    void loadLoop (const juce::File& file);
    void loadStems (const juce::Array<juce::File>& files);
    void addReference (const juce::File& file, int inst);
    bool hasAudio() const;
    // Tells the user which files gave nothing and why, and what became of the document.
    void reportFileProblems (const juce::String& title, const std::vector<DuvaKAudioProcessor::FileProblem>& problems,
                             const juce::String& outcome);
    void launchChooser (const juce::String& title, bool multiple,
                        void (LoopPanel::*completion) (const juce::Array<juce::File>&));
    void setPlayButtonText (bool playing);

    DuvaKAudioProcessor& processor;
    std::unique_ptr<juce::FileChooser> fileChooser;
    CachedPicture face;
    SettingGesture sensitivityGesture, bpmGesture;
    WindowClock::Tick tick { [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopPanel)
};
