// The processor's editor is defined here, beside the editor classes: the processor's own
// files know nothing of the window.

#include "core/DuvaKAudioProcessor.h"
#include "editor/DuvaKAudioProcessorEditor.h"
#include "editor/Palette.h"

juce::AudioProcessorEditor* DuvaKAudioProcessor::createEditor()
{
    return new ZoomableEditor (*this, std::make_unique<DuvaKAudioProcessorEditor> (*this), Palette::nearBlack);
}
