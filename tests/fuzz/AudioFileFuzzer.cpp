// The one audio-file loader. The first byte picks the file extension (and so the decoder), the
// rest is the file. A load gives nothing or a bounded buffer of finite samples.

#include "FuzzSupport.h"

#include <cmath>
#include <iterator>

namespace
{
const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3" };
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* extension = extensions[data[0] % std::size (extensions)];
    const juce::File file = fuzz::getScratchFolder().getChildFile (juce::String ("audio") + extension);
    fuzz::writeFile (file, data + 1, size - 1);
    const auto sample = Engine::loadSampleFile (file);
    file.deleteFile();
    if (sample == nullptr)
        return 0;

    const auto& b = sample->buffer;
    if (b.getNumChannels() < 1 || b.getNumChannels() > 2 || b.getNumSamples() < 1)
        fuzz::fail ("sample shape");
    if (! (std::isfinite (sample->sampleRate) && sample->sampleRate > 0.0))
        fuzz::fail ("sample rate");
    if ((double) b.getNumSamples() > 30.0 * sample->sampleRate + 1.0)
        fuzz::fail ("more than 30 seconds");
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                fuzz::fail ("sample value");
    return 0;
}
