#include "editor/DuvaKAudioProcessorEditor.h"

DuvaKAudioProcessorEditor::DragHandle::DragHandle() = default;
DuvaKAudioProcessorEditor::DragHandle::~DragHandle() = default;

void DuvaKAudioProcessorEditor::DragHandle::mouseDrag (const juce::MouseEvent&) {}
void DuvaKAudioProcessorEditor::DragHandle::paint (juce::Graphics&) {}
