// The one audio-file loader. The first byte picks the file extension (and so the decoder), the
// rest is the file. A load gives nothing or a bounded buffer of finite samples.

#include "FuzzSupport.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace
{
const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3" };

// JUCE 7.0.5's MP3 decoder indexes past its 576-sample intensity-stereo buffers on some
// corrupt frames (tests/fuzz/known/mp3-intensity-stereo-overrun reproduces it). Until the
// loader decodes MP3 some other way, MP3 inputs run only when DUVAK_FUZZ_MP3 is set, so that
// the other decoders' runs are not cut short by this one known fault.
bool fuzzMp3()
{
    static const bool on = std::getenv ("DUVAK_FUZZ_MP3") != nullptr;
    return on;
}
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
    if (juce::String (extension) == ".mp3" && ! fuzzMp3())
        return 0;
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
