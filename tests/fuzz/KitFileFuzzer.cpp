// The user kit reader: any file content is loaded as a kit; the slots must then hold only
// finite, in-range values and play finite audio.

#include "FuzzSupport.h"

#include "core/UserFiles.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    DuvaKAudioProcessor processor;
    fuzz::writeFile (getUserPresetsFolder().getChildFile (juce::String ("fuzz") + userPresetExtension), data, size);
    processor.loadUserPreset ("fuzz");
    fuzz::checkProcessor (processor);
    fuzz::checkRender (processor);
    return 0;
}
