// The host state reader: any blob is restored into a fresh processor, which must then hold only
// finite, in-range values, play finite audio, and save and restore itself unchanged in meaning.

#include "FuzzSupport.h"

#include <limits>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    DuvaKAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    fuzz::checkProcessor (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    DuvaKAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzz::checkProcessor (copy);
    if (copy.result.hits.size() != processor.result.hits.size())
        fuzz::fail ("a saved state lost hits");

    fuzz::checkRender (processor);
    return 0;
}
