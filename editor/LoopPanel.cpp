/*
 * Front panel for loading audio and steering its analysis. Loops, stems and reference one-shots
 * arrive through async file choosers or drag and drop, and any refusal is reported with the
 * processor's problem list. Sensitivity, manual BPM and SEPARATE write their option at once but
 * re-analyse only when a gesture ends. Re-analysis goes through askBeforeReplacingEdits, which
 * runs it directly or first asks when hits were edited by hand; a cancel runs an undo that
 * restores the previous setting. Quantize controls write processor.quantize directly, and
 * timerCallback mirrors the processor's playing, progress, status and tempo back into the
 * controls.
 */
#include "editor/LoopPanel.h"

#include "core/NumberText.h"
#include "editor/DrawingHelpers.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
// clang-format off
constexpr int gridDivisions[] = { 0, 4, 8, 16, 32 };
const char* const gridTexts[] = { "Off", "1/4", "1/8", "1/16", "1/32" };
// clang-format on

const char* const audioPattern = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3";

// One control in a row: its widest size and the gap that follows it.
struct RowItem
{
    juce::Component* component;
    int width;
    int gapAfter;
};

// Places a row of controls from the area's top-left; every size is an upper limit, so
// nothing extends past the area however small the panel gets.
void layOutRow (juce::Rectangle<int>& area, int height, int gapBelow, std::initializer_list<RowItem> items)
{
    // Each height, width and gap is clamped to the space left, so once the area is used up the
    // remaining controls get zero size.
    auto row = area.removeFromTop (std::min (height, area.getHeight()));
    area.removeFromTop (std::min (gapBelow, area.getHeight()));
    for (const auto& item : items)
    {
        item.component->setBounds (row.removeFromLeft (std::min (item.width, row.getWidth())));
        row.removeFromLeft (std::min (item.gapAfter, row.getWidth()));
    }
}

// Same accent track, brighter thumb and dark background for the sensitivity and BPM sliders.
void styleTrackSlider (juce::Slider& s)
{
    const juce::Colour accent (Palette::accent);
    s.setColour (juce::Slider::trackColourId, accent);
    s.setColour (juce::Slider::thumbColourId, accent.brighter (0.3f));
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (Palette::darkGrey));
}

void styleLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

// The waveform view is given the same processor this panel uses.
LoopPanel::LoopPanel (DuvaKAudioProcessor& p) : waveform (p), processor (p)
{
    const juce::Colour accent (Palette::accent);
    const juce::Colour cream (Palette::cream);

    addAndMakeVisible (waveform);

    loadLoopButton.setButtonText ("LOAD LOOP");
    loadLoopButton.setTooltip ("Load a mixed percussion loop and analyse it.");
    loadLoopButton.onClick = [this] { loadLoopClicked(); };
    addAndMakeVisible (loadLoopButton);

    loadStemsButton.setButtonText ("LOAD STEMS");
    loadStemsButton.setTooltip (
        "Load separate one-instrument-per-track stems instead of a mixed loop - no separation needed.");
    loadStemsButton.onClick = [this] { loadStemsClicked(); };
    addAndMakeVisible (loadStemsButton);

    addReferenceButton.setButtonText ("ADD REFERENCE");
    addReferenceButton.setTooltip (
        "Add a clean one-shot as a separation template / classifier example for one instrument.");
    addReferenceButton.onClick = [this] { addReferenceClicked(); };
    addAndMakeVisible (addReferenceButton);

    reanalyseButton.setButtonText ("RE-ANALYZE");
    reanalyseButton.setTooltip ("Re-run analysis with the current settings.");
    reanalyseButton.onClick = [this] { reanalyseAsking ({}); };
    addAndMakeVisible (reanalyseButton);

    playButton.setButtonText (juce::CharPointer_UTF8 ("\xe2\x96\xb6 PLAY"));
    playButton.setTooltip ("Play the loop inside the plugin - no DAW MIDI routing needed. Loops continuously. Has no "
                           "effect while SYNC is on; the host transport is in charge then.");
    playButton.onClick = [this] { playClicked(); };
    addAndMakeVisible (playButton);

    syncToggle.setButtonText ("SYNC");
    syncToggle.setColour (juce::ToggleButton::tickColourId, accent);
    syncToggle.setTooltip ("Lock playback to the host transport: plays exactly when the DAW plays, re-locks on every "
                           "transport start/seek, and (in Resynth mode) stays tempo-locked through a live tempo "
                           "change. Off by default so PLAY works standalone.");
    // Bound to the "syncToHost" parameter only when there is a host transport; the attachment then
    // keeps toggle and parameter in step in both directions.
    if (processor.hasHostTransport())
    {
        syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, "syncToHost", syncToggle);
    }
    else
    {
        // Nothing to lock to: the switch shows off and says why, and the saved setting is kept
        // for when the same state opens in a host.
        syncToggle.setToggleState (false, juce::dontSendNotification);
        // Disabled and left unattached here, so the stored parameter keeps its value.
        syncToggle.setEnabled (false);
        syncToggle.setTooltip ("SYNC locks playback to a host's transport. The Standalone app has none, so PLAY "
                               "plays the loop on its own clock here.");
    }
    addAndMakeVisible (syncToggle);

    sensitivitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    sensitivitySlider.setRange (0.0, 1.0, 0.01);
    sensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 18);
    styleTrackSlider (sensitivitySlider);
    // Starts from the stored analysis option; sliders do not fire callbacks for this initial
    // value.
    sensitivitySlider.setValue (processor.analysisOptions.sensitivity, juce::dontSendNotification);
    sensitivitySlider.setTooltip ("Onset detection sensitivity: higher finds more (and quieter) hits, lower keeps only "
                                  "the clearest ones. Re-analyses when you release the slider.");
    {
        // Each of the three callbacks gets this writer, so the same gesture code serves
        // sensitivity and BPM.
        const SettingWriter write = [this] (double v) { processor.analysisOptions.sensitivity = (float) v; };
        // Drag start records the value before the change, every value change writes the option,
        // and drag end decides whether to re-analyse.
        sensitivitySlider.onDragStart = [this] {
            settingGestureStarted (sensitivityGesture, processor.analysisOptions.sensitivity);
        };
        sensitivitySlider.onValueChange = [this, write] {
            settingChanged (sensitivityGesture, sensitivitySlider, processor.analysisOptions.sensitivity, write);
        };
        sensitivitySlider.onDragEnd = [this, write] {
            settingGestureEnded (sensitivityGesture, sensitivitySlider, write);
        };
    }
    addAndMakeVisible (sensitivitySlider);

    separateToggle.setButtonText ("SEPARATE");
    separateToggle.setToggleState (processor.analysisOptions.separate, juce::dontSendNotification);
    separateToggle.setTooltip ("Informed NMF separation for coincident hits in a mixed loop.");
    separateToggle.onClick = [this] { separateClicked(); };
    addAndMakeVisible (separateToggle);

    styleLabel (sensitivityLabel, "SENSITIVITY", getBoldFont (12.5f), accent);
    addAndMakeVisible (sensitivityLabel);

    styleLabel (tempoLabel, {}, getBoldFont (12.5f), accent);
    tempoLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (tempoLabel);

    styleLabel (setBpmLabel, "SET BPM", getBoldFont (12.5f), accent);
    addAndMakeVisible (setBpmLabel);

    styleLabel (statusLabel, {}, getDisplayFont (10.5f), cream.withAlpha (0.6f));
    addAndMakeVisible (statusLabel);

    bpmSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // 0 stands for automatic tempo; bpmText shows it as "AUTO".
    bpmSlider.setRange (0.0, 300.0, 0.1);
    bpmSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 18);
    styleTrackSlider (bpmSlider);
    // A double-click returns the slider to 0, which is automatic tempo.
    bpmSlider.setDoubleClickReturnValue (true, 0.0);
    bpmSlider.textFromValueFunction = [] (double v) { return bpmText (v); };
    // "AUTO" typed back, or any text that is not a number, means automatic tempo.
    bpmSlider.valueFromTextFunction = [] (const juce::String& text) {
        // A text without a parsable or finite number becomes 0, which means AUTO.
        const auto v = parseLeadingNumber (text);
        return v && std::isfinite (*v) ? *v : 0.0;
    };
    bpmSlider.setValue (0.0, juce::dontSendNotification);
    // The text box is refreshed so that "AUTO" replaces the default text for 0.
    bpmSlider.updateText();
    bpmSlider.setTooltip ("Manually type or drag in the loop's real tempo when auto-detection doesn't land on it "
                          "exactly - click the number and type, or drag. 0/AUTO goes back to auto-detection. "
                          "Re-analyses when you release/confirm.");
    // A wheel notch over AUTO starts from the tempo the analysis found, not from 0.
    bpmSlider.wheelOrigin = [this] { return processor.result.bpm > 0.0 ? processor.result.bpm : 120.0; };
    {
        const SettingWriter write = [this] (double v) { processor.analysisOptions.manualBpm = v; };
        bpmSlider.onDragStart = [this] { settingGestureStarted (bpmGesture, processor.analysisOptions.manualBpm); };
        bpmSlider.onValueChange = [this, write] {
            settingChanged (bpmGesture, bpmSlider, processor.analysisOptions.manualBpm, write);
        };
        bpmSlider.onDragEnd = [this, write] { settingGestureEnded (bpmGesture, bpmSlider, write); };
    }
    addAndMakeVisible (bpmSlider);

    progressBar.setPercentageDisplay (false);
    // Added hidden; timerCallback shows it only while analysis runs.
    addChildComponent (progressBar);

    styleLabel (quantizeLabel, "QUANTIZE", getBoldFont (10.5f), cream.withAlpha (0.8f));
    addAndMakeVisible (quantizeLabel);

    // Five items with ids 1 to 5, in the same order as gridDivisions.
    for (int i = 0; i < 5; ++i)
        gridCombo.addItem (gridTexts[i], i + 1);
    gridCombo.setTooltip ("Grid to quantize/export to. Off leaves hit timing exactly as detected.");
    gridCombo.onChange = [this] { gridChanged(); };
    addAndMakeVisible (gridCombo);

    styleLabel (strengthLabel, "STRENGTH", getBoldFont (10.5f), cream.withAlpha (0.8f));
    addAndMakeVisible (strengthLabel);

    strengthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    strengthSlider.setRange (0.0, 1.0, 0.01);
    strengthSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 16);
    strengthSlider.setTooltip ("0% = no movement, 100% = snap fully to the grid.");
    // Quantize settings are written straight to the processor and never start a re-analysis.
    strengthSlider.onValueChange = [this] { processor.quantize.strength = (float) strengthSlider.getValue(); };
    addAndMakeVisible (strengthSlider);

    swingToggle.setButtonText ("SWING");
    swingToggle.setColour (juce::ToggleButton::tickColourId, accent);
    swingToggle.setTooltip ("Delays every other grid step for a swung feel.");
    swingToggle.onClick = [this] { processor.quantize.swing = swingToggle.getToggleState(); };
    addAndMakeVisible (swingToggle);

    swingAmountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    swingAmountSlider.setRange (0.0, 0.5, 0.01);
    swingAmountSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 16);
    swingAmountSlider.onValueChange = [this] {
        processor.quantize.swingAmount = (float) swingAmountSlider.getValue();
    };
    addAndMakeVisible (swingAmountSlider);

    autoQuantizeToggle.setButtonText ("AUTO-Q");
    autoQuantizeToggle.setColour (juce::ToggleButton::tickColourId, accent);
    autoQuantizeToggle.setTooltip ("Automatically quantize a finished analysis and any hit you add by hand.");
    autoQuantizeToggle.onClick = [this] { processor.autoQuantize = autoQuantizeToggle.getToggleState(); };
    addAndMakeVisible (autoQuantizeToggle);

    quantizeNowButton.setButtonText ("QUANTIZE NOW");
    quantizeNowButton.setTooltip ("Snap every current hit's timing to the grid above, once.");
    // Applies the current grid to every hit once, whatever AUTO-Q is set to.
    quantizeNowButton.onClick = [this] { processor.quantizeAllHits(); };
    addAndMakeVisible (quantizeNowButton);

    // Fills the quantize controls from the processor's current values.
    syncQuantizeControls();
}

LoopPanel::~LoopPanel()
{
}

//==============================================================================
juce::String LoopPanel::bpmText (double bpm)
{
    // Written as not greater than zero so that NaN is caught as well as zero and negative values;
    // all of them read "AUTO". For example 120.04 shows as "120.0".
    if (! (bpm > 0.0))
        return "AUTO";
    return juce::String (bpm, 1);
}

int LoopPanel::gridIndexForDivision (int division) noexcept
{
    // Returns -1 for a division not in the table; syncQuantizeControls then leaves the combo as it
    // is.
    for (int i = 0; i < 5; ++i)
        if (gridDivisions[i] == division)
            return i;
    return -1;
}

int LoopPanel::divisionForGridIndex (int index) noexcept
{
    // An index outside 0 to 4, such as -1 when nothing is selected, gives 0, which is Off.
    return index >= 0 && index < 5 ? gridDivisions[index] : 0;
}

bool LoopPanel::hasAudioExtension (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    const int separator = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    // The dot must come after the last slash or backslash, so "/a.b/c" (dot 2, separator 4) has no
    // extension.
    if (dot < 0 || dot < separator)
        return false;
    // The substring keeps the dot and is lowercased, so ".WAV" also matches.
    const auto ext = path.substring (dot).toLowerCase();
    for (auto* known : { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3" })
        if (ext == known)
            return true;
    return false;
}

//==============================================================================
void LoopPanel::paint (juce::Graphics& g)
{
    face.draw (g, getLocalBounds(), 0, [this] (juce::Graphics& ig) {
        drawPanel (ig, getLocalBounds().toFloat(), 5.0f, juce::Colour (Palette::darkGrey), 0.7f, 1.6f);
        drawPanelHeader (ig, getLocalBounds(), "LOOP + WAVEFORM", "DK-01");
    });
}

void LoopPanel::resized()
{
    auto area = getLocalBounds().reduced (6);
    area.setSize (std::max (0, area.getWidth()), std::max (0, area.getHeight()));
    // The rows start under the title and its rule, with the gap the rows keep between them.
    area.removeFromTop (std::min (area.getHeight(), panelHeaderHeight + 3 - 6));

    // clang-format off
    layOutRow (area, 24, 3, { { &loadLoopButton, 80, 4 }, { &loadStemsButton, 90, 4 }, { &addReferenceButton, 110, 4 },
                              { &reanalyseButton, 90, 10 }, { &playButton, 76, 4 }, { &syncToggle, 58, 14 },
                              { &separateToggle, 78, 14 }, { &sensitivityLabel, 84, 0 }, { &sensitivitySlider, 220, 0 } });
    layOutRow (area, 22, 3, { { &quantizeLabel, 62, 0 }, { &gridCombo, 64, 8 }, { &strengthLabel, 56, 0 },
                              { &strengthSlider, 90, 10 }, { &swingToggle, 58, 0 }, { &swingAmountSlider, 90, 10 },
                              { &autoQuantizeToggle, 70, 10 }, { &quantizeNowButton, 104, 0 } });
    layOutRow (area, 18, 3, { { &tempoLabel, 150, 10 }, { &setBpmLabel, 60, 0 }, { &bpmSlider, 160, 8 },
                              { &progressBar, 120, 0 }, { &statusLabel, 1 << 20, 0 } });
    // clang-format on
    waveform.setBounds (area);
}

//==============================================================================
bool LoopPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepts the drag when at least one file has an audio extension.
    for (const auto& f : files)
        if (hasAudioExtension (f))
            return true;
    return false;
}

void LoopPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    // The waveform shows the drop highlight for as long as files hover over the panel.
    waveform.dropHover = true;
    waveform.repaint();
}

void LoopPanel::fileDragExit (const juce::StringArray&)
{
    waveform.dropHover = false;
    waveform.repaint();
}

void LoopPanel::filesDropped (const juce::StringArray& files, int, int)
{
    waveform.dropHover = false;
    waveform.repaint();
    // One dropped file loads as a loop; several load as stems, one per file.
    if (files.size() == 1)
    {
        loadLoop (juce::File (files[0]));
    }
    else if (files.size() > 1)
    {
        juce::Array<juce::File> list;
        for (const auto& f : files)
            list.add (juce::File (f));
        loadStems (list);
    }
}

//==============================================================================
void LoopPanel::launchChooser (const juce::String& title, bool multiple,
                               void (LoopPanel::*completion) (const juce::Array<juce::File>&))
{
    // Kept as a member so the chooser outlives launchAsync; a new launch replaces the previous
    // chooser.
    fileChooser = std::make_unique<juce::FileChooser> (title, juce::File(), audioPattern);
    auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    if (multiple)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    // The panel can be deleted while the chooser is open, so the completion runs only if the panel
    // still exists.
    juce::Component::SafePointer<LoopPanel> safe (this);
    fileChooser->launchAsync (flags, [safe, completion] (const juce::FileChooser& chooser) {
        if (auto* panel = safe.getComponent())
            (panel->*completion) (chooser.getResults());
    });
}

void LoopPanel::loadLoopClicked()
{
    launchChooser ("Load a percussion loop...", false, &LoopPanel::loopFileChosen);
}

void LoopPanel::loadStemsClicked()
{
    launchChooser ("Load stem files (one per instrument)...", true, &LoopPanel::stemFilesChosen);
}

void LoopPanel::addReferenceClicked()
{
    launchChooser ("Add a reference one-shot...", false, &LoopPanel::referenceFileChosen);
}

void LoopPanel::loopFileChosen (const juce::Array<juce::File>& results)
{
    // A cancelled chooser yields no result; a missing or nonexistent file is ignored.
    const auto file = results.isEmpty() ? juce::File() : results.getFirst();
    if (file != juce::File() && file.existsAsFile())
        loadLoop (file);
}

bool LoopPanel::hasAudio() const
{
    // Audio counts as loaded when there is a non-empty mix or at least one stem.
    return processor.analysisInput.mix.getNumSamples() > 0 || ! processor.analysisInput.stems.empty();
}

void LoopPanel::loadLoop (const juce::File& file)
{
    // Recorded before loading so that the message can say whether earlier audio was kept.
    const bool hadAudio = hasAudio();
    std::vector<DuvaKAudioProcessor::FileProblem> problems;
    if (! processor.loadLoop (file, &problems))
        reportFileProblems ("Loop Not Loaded", problems,
                            hadAudio ? "The loop you had stays loaded, with its hits." : "Nothing was changed.");
}

void LoopPanel::stemFilesChosen (const juce::Array<juce::File>& results)
{
    if (! results.isEmpty())
        loadStems (results);
}

void LoopPanel::loadStems (const juce::Array<juce::File>& files)
{
    std::vector<int> insts;
    insts.reserve ((size_t) files.size());
    for (const auto& f : files)
    {
        // One instrument guess per file, in file order, taken from the file name.
        const int guess = guessInstFromFileName (f.getFileNameWithoutExtension());
        insts.push_back (guess == Inst::Other ? Inst::None : guess);
    }
    const bool hadAudio = hasAudio();
    std::vector<DuvaKAudioProcessor::FileProblem> problems;
    // A successful load can still report problems, for files left out while the others were
    // loaded.
    if (processor.loadStems (files, insts, &problems))
        reportFileProblems ("Stems Left Out", problems, "The other stems were loaded.");
    else
        reportFileProblems ("Stems Not Loaded", problems,
                            hadAudio ? "The audio you had stays loaded, with its hits." : "Nothing was changed.");
}

void LoopPanel::addReference (const juce::File& file, int inst)
{
    std::vector<DuvaKAudioProcessor::FileProblem> problems;
    if (! processor.addReferenceSample (file, inst, &problems))
        reportFileProblems ("Reference Not Added", problems, "Nothing was changed.");
}

void LoopPanel::reportFileProblems (const juce::String& title,
                                    const std::vector<DuvaKAudioProcessor::FileProblem>& problems,
                                    const juce::String& outcome)
{
    // No dialog appears when there are no problems to report.
    if (problems.empty())
        return;
    showEditorMessage (title, DuvaKAudioProcessor::describeFileProblems (problems) + "\n\n" + outcome, *this,
                       loadLoopButton, getLookAndFeel());
}

void LoopPanel::referenceFileChosen (const juce::Array<juce::File>& results)
{
    const auto file = results.isEmpty() ? juce::File() : results.getFirst();
    if (file == juce::File() || ! file.existsAsFile())
        return;
    // The path is stored because the instrument is chosen later from an async menu.
    pendingReferenceFile = file.getFullPathName();

    juce::PopupMenu menu;
    for (int i = 0; i < numInstruments; ++i)
        menu.addItem (i + 1, getInstInfo (i).name);
    juce::Component::SafePointer<LoopPanel> safe (this);
    // Items use ids i + 1, so the callback's result 0 means the menu was dismissed.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result) {
        if (auto* panel = safe.getComponent())
            panel->referenceMenuFinished (result);
    });
}

void LoopPanel::referenceMenuFinished (int result)
{
    // Does nothing when the menu was dismissed or when no file is pending.
    if (result <= 0 || pendingReferenceFile.isEmpty())
        return;
    const juce::File file (pendingReferenceFile);
    if (! file.existsAsFile())
        return;
    // An id past the instrument list is taken as Other.
    const int inst = result - 1 >= numInstruments ? (int) Inst::Other : result - 1;
    // With no audio loaded there are no hits to replace, so the reference is added without asking.
    if (! hasAudio())
    {
        addReference (file, inst);
        return;
    }
    // The reference joins the analysis at once, which replaces the current hits.
    askBeforeReplacingEdits ("Add Reference",
                             "Adding a reference re-analyses the loop, which replaces the current hits, including "
                             "the ones you edited by hand. Add it?",
                             "Add", [this, file, inst] { addReference (file, inst); }, {});
}

//==============================================================================
void LoopPanel::setPlayButtonText (bool playing)
{
    const juce::String text = playing ? juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xa0 STOP"))
                                      : juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb6 PLAY"));
    // Called on every timer tick, so the text is set only when it actually changes.
    if (playButton.getButtonText() != text)
        playButton.setButtonText (text); // repaints itself
}

void LoopPanel::playClicked()
{
    // The new state is based on the processor's playing flag, not on the button's text.
    const bool starting = ! processor.playing.load();
    processor.setPlaying (starting);
    setPlayButtonText (starting);
}

void LoopPanel::settingGestureStarted (SettingGesture& gesture, double stored)
{
    // A wheel gesture left open keeps its original "before" value.
    if (gesture.open)
        return; // a press that carries on a wheel gesture
    gesture.open = true;
    gesture.before = stored;
}

void LoopPanel::settingChanged (SettingGesture& gesture, juce::Slider& slider, double stored, const SettingWriter& write)
{
    // The value is stored at once; the analysis waits for the end of the gesture. A change
    // outside any gesture (set by an accessibility client) is a gesture of its own.
    if (gesture.open)
    {
        // During a gesture only the stored value changes; re-analysis waits for the gesture to
        // end.
        write (slider.getValue());
        return;
    }
    // A change outside any gesture is treated as a complete gesture by itself.
    settingGestureStarted (gesture, stored);
    write (slider.getValue());
    settingGestureEnded (gesture, slider, write);
}

void LoopPanel::settingGestureEnded (SettingGesture& gesture, juce::Slider& slider, const SettingWriter& write)
{
    if (! gesture.open)
        return;
    gesture.open = false;
    const double before = gesture.before;
    // A press, or a drag back to where it started, has nothing new to analyse (the stored
    // sensitivity is a float, the slider's value a double).
    if (std::abs (slider.getValue() - before) <= 1.0e-6 * std::max (1.0, std::abs (before)))
        return;
    juce::Component::SafePointer<juce::Slider> safeSlider (&slider);
    // The undo writes the old value back and resets the slider without notification, so cancelling
    // does not start another change.
    reanalyseAsking ([before, write, safeSlider] {
        write (before);
        if (safeSlider != nullptr)
            safeSlider->setValue (before, juce::dontSendNotification);
    });
}

void LoopPanel::separateClicked()
{
    const bool before = processor.analysisOptions.separate;
    // The option is set before asking; a cancel puts back the old value and the old toggle state.
    processor.analysisOptions.separate = separateToggle.getToggleState();
    reanalyseAsking ([this, before] {
        processor.analysisOptions.separate = before;
        separateToggle.setToggleState (before, juce::dontSendNotification);
    });
}

void LoopPanel::reanalyseAsking (std::function<void()> undo)
{
    // Without loaded audio there is nothing to re-analyse, and no undo is run.
    if (! hasAudio())
        return;
    askBeforeReplacingEdits ("Re-analyse Loop",
                             "Re-analysing replaces the current hits, including the ones you edited by hand. "
                             "Re-analyse?",
                             "Re-analyse", [this] { processor.reanalyse(); }, std::move (undo));
}

void LoopPanel::askBeforeReplacingEdits (const juce::String& title, const juce::String& message,
                                         const juce::String& confirmText, std::function<void()> proceed,
                                         std::function<void()> undo)
{
    // When no hit was edited by hand, the action runs at once with no dialog.
    if (! processor.hitsEditedByHand)
    {
        proceed();
        return;
    }
    DialogRequest request;
    request.title = title;
    request.message = message;
    request.icon = juce::MessageBoxIconType::QuestionIcon;
    request.confirmText = confirmText;
    juce::Component::SafePointer<LoopPanel> safe (this);
    // Dialog result 1 confirms the action; any other result runs the undo, if one was given.
    showEditorDialog (request, *this, reanalyseButton, getLookAndFeel(),
                      [safe, proceed = std::move (proceed), undo = std::move (undo)] (int result, const juce::String&)
                      {
                          // The undo callbacks refer to this panel, so nothing runs after the
                          // panel has been deleted.
                          if (safe == nullptr)
                              return;
                          if (result == 1)
                              proceed();
                          else if (undo)
                              undo();
                      });
}

void LoopPanel::gridChanged()
{
    // No selection (index -1) maps to division 0, which is Off.
    processor.quantize.division = divisionForGridIndex (gridCombo.getSelectedItemIndex());
}

void LoopPanel::syncQuantizeControls()
{
    const auto& q = processor.quantize;
    const int index = gridIndexForDivision (q.division);
    // Skipped when the division is not in the table or the combo already shows it.
    if (index >= 0 && gridCombo.getSelectedItemIndex() != index)
        gridCombo.setSelectedId (index + 1, juce::dontSendNotification);
    // A slider the user is dragging is not overwritten by the stored value.
    if (! strengthSlider.isMouseButtonDown())
        strengthSlider.setValue (q.strength, juce::dontSendNotification);
    swingToggle.setToggleState (q.swing, juce::dontSendNotification);
    if (! swingAmountSlider.isMouseButtonDown())
        swingAmountSlider.setValue (q.swingAmount, juce::dontSendNotification);
    autoQuantizeToggle.setToggleState (processor.autoQuantize, juce::dontSendNotification);
}

void LoopPanel::timerCallback()
{
    // Keeps the button in step with playback started or stopped elsewhere, for example by the
    // host.
    setPlayButtonText (processor.playing.load());

    const bool analysing = processor.analysing.load();
    progressBar.setVisible (analysing);
    const float progress = processor.progress.load();
    // A non-finite progress shows as 0, and other values are clamped to 0..1.
    progressValue = std::isfinite (progress) ? std::clamp ((double) progress, 0.0, 1.0) : 0.0;

    juce::String status;
    if (analysing)
    {
        // statusText is read under processor.statusLock while analysis is running; otherwise the
        // result's summary is shown.
        const platform::ScopedLock lock (processor.statusLock);
        status = processor.statusText;
    }
    else
    {
        status = processor.result.summary;
    }
    // Text is set only when it changes, which avoids a repaint on every tick.
    if (statusLabel.getText() != status)
        statusLabel.setText (status, juce::dontSendNotification);

    // For example "120.0 BPM  /  8.0 beats", with one decimal for each number.
    const auto tempo = juce::String (processor.result.bpm, 1) + " BPM  /  " + juce::String (processor.result.loopBeats, 1)
                     + " beats";
    if (tempoLabel.getText() != tempo)
        tempoLabel.setText (tempo, juce::dontSendNotification);

    // A value changed elsewhere is copied into the slider unless the user is holding the mouse on
    // it.
    if (! bpmSlider.isMouseButtonDown() && bpmSlider.getValue() != processor.analysisOptions.manualBpm)
        bpmSlider.setValue (processor.analysisOptions.manualBpm, juce::dontSendNotification);

    syncQuantizeControls();
}
