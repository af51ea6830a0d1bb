#include "editor/DuvaKAudioProcessorEditor.h"

// The toolbar's export buttons, drag-out handles and the INC. UNCERTAIN toggle.

#include "core/ExportTargets.h"
#include "editor/EditorDialogs.h"
#include "editor/Palette.h"

namespace
{
using Editor = DuvaKAudioProcessorEditor;

bool hasHits (const DuvaKAudioProcessor& processor)
{
    return ! processor.result.hits.empty();
}

std::unique_ptr<Editor::DragHandle> makeDragHandle (const juce::String& label, const juce::String& tooltip)
{
    auto handle = std::make_unique<Editor::DragHandle>();
    handle->label = label;
    handle->setTooltip (tooltip);
    return handle;
}

// The chooser warned about the name the user typed; a name that only now got its extension
// may meet another file, which is replaced only when the user agrees.
void exportToChosenFile (Editor& editor, juce::Button& owner, const juce::File& chosen, const juce::String& extension,
                         bool (*write) (Editor&, const juce::File&))
{
    const juce::File target = withDefaultExtension (chosen, extension);
    if (target == juce::File())
        return; // cancelled
    if (target == chosen || ! target.exists())
    {
        write (editor, target);
        return;
    }

    DialogRequest request;
    request.title = "Replace File";
    request.message = "\"" + target.getFileName() + "\" exists already. Replace it?";
    request.icon = juce::MessageBoxIconType::WarningIcon;
    request.confirmText = "Replace";
    juce::Component::SafePointer<Editor> safe (&editor);
    showEditorDialog (request, editor, owner, editor.lookAndFeel, [safe, target, write] (int result, const juce::String&)
    {
        if (result == 1 && safe != nullptr)
            write (*safe, target);
    });
}

bool writeMidi (Editor& editor, const juce::File& target)
{
    return editor.processor.exportMidi (target, editor.processor.quantize);
}

bool writeAudio (Editor& editor, const juce::File& target)
{
    return editor.processor.exportAudio (target);
}

constexpr int saveChooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting;
} // namespace

void DuvaKAudioProcessorEditor::buildExportControls()
{
    exportMidiButton.setButtonText ("EXPORT MIDI...");
    exportMidiButton.setTooltip ("Export the extracted MIDI to a file - always works, in every host.");
    exportMidiButton.onClick = [this] { exportMidiClicked(); };
    addAndMakeVisible (exportMidiButton);

    dragMidiHandle = makeDragHandle (
        "DRAG MIDI",
        "Drag the extracted MIDI onto a track. If your host doesn't accept a drag from a plugin window, use "
        "EXPORT MIDI... and drag the saved file from your file manager instead.");
    dragMidiHandle->makeFile = [this] { return processor.exportMidiForDrag (processor.quantize); };
    dragMidiHandle->isEnabledFn = [this] { return hasHits (processor); };
    addAndMakeVisible (*dragMidiHandle);

    exportAudioButton.setButtonText ("EXPORT AUDIO...");
    exportAudioButton.setTooltip (
        "Bounce the resynthesized loop (Sample/Synth/Hybrid, exactly as configured) to a WAV file.");
    exportAudioButton.onClick = [this] { exportAudioClicked(); };
    addAndMakeVisible (exportAudioButton);

    dragAudioHandle = makeDragHandle (
        "DRAG AUDIO",
        "Drag the resynthesized loop, bounced as audio, onto a track. Same host-dependent caveat as MIDI drag - "
        "EXPORT AUDIO... always works.");
    dragAudioHandle->makeFile = [this] { return processor.exportAudioForDrag(); };
    dragAudioHandle->isEnabledFn = [this] { return hasHits (processor); };
    addAndMakeVisible (*dragAudioHandle);

    includeUncertainToggle.setButtonText ("INC. UNCERTAIN");
    includeUncertainToggle.setTooltip (
        "MIDI export: include low-confidence (\"Other\") hits using the classifier's best guess. Off exports only "
        "hits you've confirmed - a smaller, more certain file.");
    includeUncertainToggle.setToggleState (processor.quantize.includeOther, juce::dontSendNotification);
    includeUncertainToggle.setColour (juce::ToggleButton::tickColourId, Palette::accent);
    includeUncertainToggle.onClick = [this] { includeUncertainClicked(); };
    addAndMakeVisible (includeUncertainToggle);
}

void DuvaKAudioProcessorEditor::exportMidiClicked()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Export MIDI...", juce::File(), "*.mid");
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    fileChooser->launchAsync (saveChooserFlags, [safe] (const juce::FileChooser& chooser)
    {
        if (safe != nullptr)
            safe->midiExportFileChosen (chooser.getResult());
    });
}

void DuvaKAudioProcessorEditor::exportAudioClicked()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Export Audio...", juce::File(), "*.wav");
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    fileChooser->launchAsync (saveChooserFlags, [safe] (const juce::FileChooser& chooser)
    {
        if (safe != nullptr)
            safe->audioExportFileChosen (chooser.getResult());
    });
}

void DuvaKAudioProcessorEditor::midiExportFileChosen (const juce::File& chosen)
{
    exportToChosenFile (*this, exportMidiButton, chosen, ".mid", writeMidi);
}

void DuvaKAudioProcessorEditor::audioExportFileChosen (const juce::File& chosen)
{
    exportToChosenFile (*this, exportAudioButton, chosen, ".wav", writeAudio);
}

void DuvaKAudioProcessorEditor::includeUncertainClicked()
{
    processor.quantize.includeOther = includeUncertainToggle.getToggleState();
}
