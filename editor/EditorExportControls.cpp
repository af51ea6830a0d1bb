#include "editor/DuvaKAudioProcessorEditor.h"

// The toolbar's export buttons, drag-out handles and the INC. UNCERTAIN toggle.

void DuvaKAudioProcessorEditor::buildExportControls()
{
    exportMidiButton.setButtonText ("EXPORT MIDI...");
    addAndMakeVisible (exportMidiButton);
    dragMidiHandle = std::make_unique<DragHandle>();
    dragMidiHandle->label = "DRAG MIDI";
    addAndMakeVisible (*dragMidiHandle);
    exportAudioButton.setButtonText ("EXPORT AUDIO...");
    addAndMakeVisible (exportAudioButton);
    dragAudioHandle = std::make_unique<DragHandle>();
    dragAudioHandle->label = "DRAG AUDIO";
    addAndMakeVisible (*dragAudioHandle);
    includeUncertainToggle.setButtonText ("INC. UNCERTAIN");
    addAndMakeVisible (includeUncertainToggle);
}

void DuvaKAudioProcessorEditor::exportMidiClicked() {}
void DuvaKAudioProcessorEditor::exportAudioClicked() {}
void DuvaKAudioProcessorEditor::midiExportFileChosen (const juce::File&) {}
void DuvaKAudioProcessorEditor::audioExportFileChosen (const juce::File&) {}
void DuvaKAudioProcessorEditor::includeUncertainClicked() {}
