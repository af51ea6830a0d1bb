#include "core/DuvaKAudioProcessor.h"

#include "core/DragFileFolder.h"

#include "engine/FactoryPatches.h"

DuvaKAudioProcessor::DuvaKAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      factoryKits (createFactoryKits()),
      factoryGrooves (createFactoryGrooves()),
      params (parameters)
{
    for (int i = 0; i < numInstruments; ++i)
        engine.slots[i].patch.store (getFactoryPatch (i));
    previewSet.attachRetireList (&retiredPreviewSets);
    previewAudio.attachRetireList (&retiredPreviewAudio);
    blockEvents.reserve (maxEventsPerBlock);

    resetNoteMap (noteMap);
    for (bool& lane : lanes)
        lane = true;
    removeOwnStaleDragFiles();
    startTimer (busyTickMs);
}

DuvaKAudioProcessor::~DuvaKAudioProcessor()
{
    stopTimer();
    stopAnalysis();
    // Decodes finishing after this point find the token gone and install nothing.
    lifetimeToken.reset();
    sampleDecoder.reset(); // waits for a decode in progress
}

bool DuvaKAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

float DuvaKAudioProcessor::getSlotParameterRaw (int inst, const char* suffix) const
{
    return parameters.getRawParameterValue (makeSlotParamId (inst, suffix))->load();
}

void DuvaKAudioProcessor::setSlotParameter (int inst, const char* suffix, float value)
{
    auto* param = parameters.getParameter (makeSlotParamId (inst, suffix));
    if (param == nullptr)
        return;
    const float legal = param->getNormalisableRange().snapToLegalValue (value);
    param->setValueNotifyingHost (param->convertTo0to1 (legal));
}

void DuvaKAudioProcessor::timerCallback()
{
    adoptPendingResult();
    if (analysing.load())
        notifyListeners();
    releaseRetiredObjects();
    // Between runs only replaced snapshots are left to free, which a slow tick does as well:
    // the open app then wakes a few times a second instead of thirty.
    const int wanted = analysing.load() || resultReady.load() ? busyTickMs : restingTickMs;
    if (getTimerInterval() != wanted)
        startTimer (wanted);
}

void DuvaKAudioProcessor::releaseRetiredObjects()
{
    engine.releaseRetired();
    retiredPreviewSets.releaseUnused();
    retiredPreviewAudio.releaseUnused();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DuvaKAudioProcessor();
}
