/*
 * Builds the toolbar's export controls and carries each export from click to file. A button opens
 * an asynchronous save chooser. The chosen file gets its default extension, and an extended name
 * that meets an existing file prompts a Replace question. The write runs through an ExportKind,
 * and a failed write is reported with the path and the reason. Drag handles write a temporary file
 * on demand instead, and report when none could be written. The toggle writes straight into the
 * processor's quantize settings, which both MIDI writers read.
 */
#include "editor/DuvaKAudioProcessorEditor.h"

// The toolbar's export buttons, drag-out handles and the INC. UNCERTAIN toggle.

#include "core/FileProblems.h"
#include "core/ExportTargets.h"
#include "editor/EditorDialogs.h"
#include "editor/Palette.h"
#include "platform/Platform.h"

namespace
{
using Editor = DuvaKAudioProcessorEditor;

bool hasHits (const DuvaKAudioProcessor& processor)
{
    // Both drag handles use this as their enable test, so a drag is offered only once there are
    // hits.
    return ! processor.result.hits.empty();
}

std::unique_ptr<Editor::DragHandle> makeDragHandle (const juce::String& label, const juce::String& tooltip)
{
    auto handle = std::make_unique<Editor::DragHandle>();
    handle->label = label;
    handle->setTooltip (tooltip);
    return handle;
}

// Pairs the noun used in failure messages with a plain function pointer, so the pair copies by
// value into a dialog's completion.
struct ExportKind
{
    const char* what;                            // "MIDI file"
    bool (*write) (Editor&, const juce::File&); // false when nothing was written
};

// A write that failed is told with the file and the reason; success stays quiet.
void writeOrReport (Editor& editor, juce::Button& owner, const juce::File& target, const ExportKind& kind)
{
    if (kind.write (editor, target))
        return;
    showEditorMessage ("Export Failed",
                       "The " + juce::String (kind.what) + " could not be written to \"" + target.getFullPathName()
                           + "\": " + describeWriteFailure (target) + ".",
                       editor, owner, editor.lookAndFeel);
}

// The chooser warned about the name the user typed; a name that only now got its extension
// may meet another file, which is replaced only when the user agrees.
void exportToChosenFile (Editor& editor, juce::Button& owner, const juce::File& chosen, const juce::String& extension,
                         ExportKind kind)
{
    const juce::File target = withDefaultExtension (chosen, extension);
    if (target == juce::File())
        return; // cancelled
    // Example: the user types "song" and "song.mid" already exists. The target differs from the
    // chosen file and exists, so the question is asked. A typed "song.mid" equals the target and
    // is written at once.
    if (target == chosen || ! target.exists())
    {
        writeOrReport (editor, owner, target, kind);
        return;
    }

    DialogRequest request;
    request.title = "Replace File";
    request.message = "\"" + target.getFileName() + "\" exists already. Replace it?";
    request.icon = juce::MessageBoxIconType::WarningIcon;
    request.confirmText = "Replace";
    // The editor and the button can both be deleted while the question is open. The write runs
    // only if both still exist, because writeOrReport uses the button as the owner of any failure
    // message.
    juce::Component::SafePointer<Editor> safe (&editor);
    juce::Component::SafePointer<juce::Button> safeOwner (&owner);
    showEditorDialog (request, editor, owner, editor.lookAndFeel,
                      [safe, safeOwner, target, kind] (int result, const juce::String&)
                      {
                          if (result == 1 && safe != nullptr && safeOwner != nullptr)
                              writeOrReport (*safe, *safeOwner, target, kind);
                      });
}

bool writeMidi (Editor& editor, const juce::File& target)
{
    // Reads the current quantize settings, so the INC. UNCERTAIN toggle's state at write time
    // decides which hits go in.
    return editor.processor.exportMidi (target, editor.processor.quantize);
}

bool writeAudio (Editor& editor, const juce::File& target)
{
    return editor.processor.exportAudio (target);
}

// A drag whose file could not be written does not start: the user learns why, and where the
// file would have gone.
juce::String writtenForDragOrReport (Editor& editor, juce::Component& handle, const juce::String& path,
                                     const juce::String& what, const juce::String& exportButton)
{
    // The processor's drag export signals failure with an empty path; a non-empty one is handed
    // back to the handle unchanged.
    if (path.isNotEmpty())
        return path;
    const juce::File folder = platform::getTempFolder();
    // The reason is looked up for a file inside the temporary folder, so it concerns writing there
    // rather than the folder itself.
    showEditorMessage ("Drag Failed",
                       "The " + what + " to drag could not be written in the temporary folder \""
                           + folder.getFullPathName()
                           + "\": " + describeWriteFailure (folder.getChildFile ("DUVA-K drag")) + ". " + exportButton
                           + " saves it in a folder you choose.",
                       editor, handle, editor.lookAndFeel);
    return {};
}

// The chooser's own overwrite warning covers only the name as typed, which is why
// exportToChosenFile checks again after adding the extension.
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
    dragMidiHandle->makeFile = [this] {
        // The file is written through the processor with the current quantize settings. An empty
        // return means there is nothing to drag, and the user has already been told why.
        return writtenForDragOrReport (*this, *dragMidiHandle, processor.exportMidiForDrag (processor.quantize),
                                       "MIDI file", "EXPORT MIDI...");
    };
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
    dragAudioHandle->makeFile = [this] {
        return writtenForDragOrReport (*this, *dragAudioHandle, processor.exportAudioForDrag(), "WAV file",
                                       "EXPORT AUDIO...");
    };
    dragAudioHandle->isEnabledFn = [this] { return hasHits (processor); };
    addAndMakeVisible (*dragAudioHandle);

    includeUncertainToggle.setButtonText ("INC. UNCERTAIN");
    includeUncertainToggle.setTooltip (
        "MIDI export: include low-confidence (\"Other\") hits using the classifier's best guess. Off exports only "
        "hits you've confirmed - a smaller, more certain file.");
    // Starts from the processor's stored setting without firing onClick, so opening the editor
    // writes nothing back.
    includeUncertainToggle.setToggleState (processor.quantize.includeOther, juce::dontSendNotification);
    includeUncertainToggle.setColour (juce::ToggleButton::tickColourId, Palette::accent);
    includeUncertainToggle.onClick = [this] { includeUncertainClicked(); };
    addAndMakeVisible (includeUncertainToggle);
}

void DuvaKAudioProcessorEditor::exportMidiClicked()
{
    // Assigning to the member destroys any chooser still held from an earlier click; the member
    // keeps the current one alive while it runs asynchronously.
    fileChooser = std::make_unique<juce::FileChooser> ("Export MIDI...", juce::File(), "*.mid");
    juce::Component::SafePointer<DuvaKAudioProcessorEditor> safe (this);
    // The editor can close while the chooser is open, so the callback goes through a SafePointer.
    // A cancelled chooser still calls back, with an empty result.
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
    // The export button is passed as the owner of the dialogs, so any Replace question or failure
    // message closes when that button is deleted.
    exportToChosenFile (*this, exportMidiButton, chosen, ".mid", { "MIDI file", writeMidi });
}

void DuvaKAudioProcessorEditor::audioExportFileChosen (const juce::File& chosen)
{
    exportToChosenFile (*this, exportAudioButton, chosen, ".wav", { "WAV file", writeAudio });
}

void DuvaKAudioProcessorEditor::includeUncertainClicked()
{
    // The next MIDI export or drag reads this value through processor.quantize.
    processor.quantize.includeOther = includeUncertainToggle.getToggleState();
}
