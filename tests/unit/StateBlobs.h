#pragma once

// A processor's state as the host keeps it: saved into a blob and given back.

#include "core/DuvaKAudioProcessor.h"

inline juce::MemoryBlock saveState (DuvaKAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (DuvaKAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}
