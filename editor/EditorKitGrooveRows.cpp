#include "editor/DuvaKAudioProcessorEditor.h"

// The kit and groove browser rows of the window's header.

void DuvaKAudioProcessorEditor::buildKitRow()
{
    for (auto* c : { &kitGenreCombo, &kitCombo })
        addAndMakeVisible (*c);
    for (auto* b : { &kitPrevButton, &kitNextButton, &kitSaveButton, &kitDeleteButton })
        addAndMakeVisible (*b);
    kitLabel.setText ("KIT", juce::dontSendNotification);
    addAndMakeVisible (kitLabel);
    setUpKitRow();
}

void DuvaKAudioProcessorEditor::buildGrooveRow()
{
    for (auto* c : { &grooveGenreCombo, &grooveCombo })
        addAndMakeVisible (*c);
    for (auto* b : { &groovePrevButton, &grooveNextButton, &grooveSaveButton, &grooveDeleteButton })
        addAndMakeVisible (*b);
    grooveLabel.setText ("GROOVE", juce::dontSendNotification);
    addAndMakeVisible (grooveLabel);
    setUpGrooveRow();
}

void DuvaKAudioProcessorEditor::setUpKitRow() {}
void DuvaKAudioProcessorEditor::fillKitCombo() {}
void DuvaKAudioProcessorEditor::selectKit (const juce::String&, const juce::String&, juce::NotificationType) {}
void DuvaKAudioProcessorEditor::stepKit (int) {}
void DuvaKAudioProcessorEditor::applySelectedKit() {}
void DuvaKAudioProcessorEditor::showSaveKitDialog() {}
void DuvaKAudioProcessorEditor::showDeleteKitDialog() {}
void DuvaKAudioProcessorEditor::saveKitDialogFinished (int, const juce::String&) {}
void DuvaKAudioProcessorEditor::deleteKitDialogFinished (int, const juce::String&) {}
void DuvaKAudioProcessorEditor::kitGenreChanged() {}
void DuvaKAudioProcessorEditor::kitChanged() {}
void DuvaKAudioProcessorEditor::previousKitClicked() {}
void DuvaKAudioProcessorEditor::nextKitClicked() {}
void DuvaKAudioProcessorEditor::saveKitClicked() {}
void DuvaKAudioProcessorEditor::deleteKitClicked() {}

void DuvaKAudioProcessorEditor::setUpGrooveRow() {}
void DuvaKAudioProcessorEditor::fillGrooveCombo() {}
void DuvaKAudioProcessorEditor::selectGroove (const juce::String&, const juce::String&, juce::NotificationType) {}
void DuvaKAudioProcessorEditor::stepGroove (int) {}
void DuvaKAudioProcessorEditor::applySelectedGroove() {}
void DuvaKAudioProcessorEditor::showSaveGrooveDialog() {}
void DuvaKAudioProcessorEditor::showDeleteGrooveDialog() {}
void DuvaKAudioProcessorEditor::saveGrooveDialogFinished (int, const juce::String&) {}
void DuvaKAudioProcessorEditor::deleteGrooveDialogFinished (int, const juce::String&) {}
void DuvaKAudioProcessorEditor::grooveGenreChanged() {}
void DuvaKAudioProcessorEditor::grooveChanged() {}
void DuvaKAudioProcessorEditor::previousGrooveClicked() {}
void DuvaKAudioProcessorEditor::nextGrooveClicked() {}
void DuvaKAudioProcessorEditor::saveGrooveClicked() {}
void DuvaKAudioProcessorEditor::deleteGrooveClicked() {}
