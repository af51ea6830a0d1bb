// The user groove reader: any file content is loaded as a groove; the hits must then be finite
// and in range, and play finite audio.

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
    fuzz::writeFile (getUserGroovesFolder().getChildFile (juce::String ("fuzz") + userGrooveExtension), data, size);
    processor.loadUserGroove ("fuzz");
    fuzz::checkProcessor (processor);
    fuzz::checkRender (processor);
    return 0;
}
