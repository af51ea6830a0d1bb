// Writes the fuzz targets' seed corpora: small valid inputs of every kind, made by the
// plug-in's own writers. Usage: duvak_fuzz_seeds <folder>; makes state/, kit/, groove/ and audio/.

#include "FuzzSupport.h"

#include "core/UserFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
// Wraps the XML in JUCE's binary state format, the form a processor's state blob takes.
void writeBlob (const juce::File& file, const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    file.replaceWithData (block.getData(), block.getSize());
}

// A processor with a little of everything changed from the defaults.
void fillDocument (DuvaKAudioProcessor& p)
{
    // Four hits on four different instruments with different velocities, so the saved hit list has
    // several distinct entries.
    Groove g ("Seed", "User", 104.0, 4.0);
    g.addStep (0, Inst::Kick, 1.0f);
    g.addStep (4, Inst::Snare, 0.8f);
    g.addStep (2, Inst::HatC, 0.5f);
    g.addStep (6, Inst::HatO, 0.6f);
    p.applyGroove (g);
    p.applyFactoryKit (1);
    // One extra layer enabled and retuned, one remapped note and a quantize change, so these
    // fields appear with non-default values in every seed built from this processor.
    p.engine.slots[Inst::Snare].extras[0].enabled.store (true);
    p.engine.slots[Inst::Snare].extras[0].tune.store (5.0f);
    p.noteMap[Inst::Clap].store (39);
    p.quantize.division = 16;
    p.quantize.swing = true;
}

void writeAudio (const juce::File& file, std::uint8_t selector, juce::AudioFormat& format, int channels, int bits,
                 int quality = 0)
{
    // The writer works on a file with the format's own first extension; its bytes are then read
    // back, prefixed with the selector byte, written to the final path, and the plain file is
    // deleted.
    const juce::File plain = file.withFileExtension (format.getFileExtensions()[0]);
    {
        // The inner block ends the writer's life, so the file is complete before it is read back
        // below.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::FileOutputStream (plain), 44100.0, (unsigned) channels, bits, {}, quality));
        if (writer == nullptr)
        {
            std::fprintf (stderr, "no writer for %s\n", plain.getFileName().toRawUTF8());
            return;
        }
        // 600 samples, far below the loader's 30-second limit. Each is a sine at 0.07 radians per
        // sample under a decay of 0.5 * exp(-i / 150): about 0.18 at i = 150 and under 0.01 by the
        // end. Channel 1 is shifted 13 samples so the two stereo channels differ.
        juce::AudioBuffer<float> b (channels, 600);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.5f * std::exp (-i / 150.0f) * std::sin (0.07f * (float) (i + 13 * ch)));
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    juce::MemoryBlock body;
    plain.loadFileAsData (body);
    // The audio target takes data[0] % 5 to pick from .wav, .aiff, .flac, .ogg and .mp3, so 0 to 4
    // select each in turn.
    juce::MemoryBlock bytes (&selector, 1);
    bytes.append (body.getData(), body.getSize());
    file.replaceWithData (bytes.getData(), bytes.getSize());
    plain.deleteFile();
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 is a usage error; 1 is a failed save or a missing MP3 stream.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // initialise points the user data root at the scratch folder, so the user presets and grooves
    // saved below go there.
    fuzz::initialise();
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    for (const char* sub : { "state", "kit", "groove", "audio" })
        out.getChildFile (sub).createDirectory();

    DuvaKAudioProcessor p;
    fillDocument (p);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    out.getChildFile ("state/full").replaceWithData (state.getData(), state.getSize());
    // A hand-written minimal state holding one slot with a patch and an extra layer, a note map
    // entry, quantize, lanes and a single hit.
    writeBlob (out.getChildFile ("state/small"),
               "<DuvaKState><DuvaKEngine><Slot key=\"kick\" mode=\"2\" gainDb=\"-3\"><Patch ton.pitch=\"60\"/>"
               "<Extra enabled=\"1\" kind=\"0\" tune=\"-12\"><Patch ton.level=\"1\"/></Extra></Slot>"
               "<NoteMap kick=\"35\"/></DuvaKEngine><Quantize division=\"8\" strength=\"0.5\"/>"
               "<Lanes kick=\"1\" snare=\"0\"/><Hits bpm=\"90\" loopBeats=\"4\" duration=\"2.6\">"
               "<H t=\"0.1\" v=\"0.9\" inst=\"kick\" sug=\"kick\" conf=\"0.8\" flag=\"0\" user=\"1\"/></Hits></DuvaKState>");

    // Each save writes a file into the scratch user folders; it is then copied out under the name
    // built from the saved name and its extension.
    if (! p.saveUserPreset ("Seed Kit") || ! p.saveUserGroove ("Seed Groove"))
        return 1;
    getUserPresetsFolder().getChildFile ("Seed Kit.duvakpreset").copyFileTo (out.getChildFile ("kit/full"));
    getUserGroovesFolder().getChildFile ("Seed Groove.duvakgroove").copyFileTo (out.getChildFile ("groove/full"));
    // The small kit and groove seeds are plain XML text, because those targets hand the raw file
    // to loadUserPreset and loadUserGroove without any binary wrapping.
    out.getChildFile ("kit/small").replaceWithText ("<DuvaKEngine name=\"k\"><Slot key=\"snare\" mode=\"0\" pan=\"0.5\">"
                                                    "<Patch nz.level=\"1\"/></Slot><NoteMap snare=\"40\"/></DuvaKEngine>");
    out.getChildFile ("groove/small").replaceWithText ("<DuvaKGroove name=\"g\" bpm=\"128\" loopBeats=\"8\">"
                                                       "<H t=\"0\" v=\"1\" inst=\"kick\"/><H t=\"0.5\" inst=\"clap\"/></DuvaKGroove>");

    // The selector byte picks the extension in the audio target: wav, aiff, flac, ogg, mp3.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // The WAV seeds cover 16, 24 and 32 bits in both mono and stereo.
    writeAudio (out.getChildFile ("audio/wav16"), 0, wav, 1, 16);
    writeAudio (out.getChildFile ("audio/wav24"), 0, wav, 2, 24);
    writeAudio (out.getChildFile ("audio/wav32"), 0, wav, 1, 32);
    writeAudio (out.getChildFile ("audio/aiff16"), 1, aiff, 2, 16);
    writeAudio (out.getChildFile ("audio/flac16"), 2, flac, 1, 16);
    writeAudio (out.getChildFile ("audio/ogg"), 3, ogg, 1, 16, 0);

    // No MP3 writer here: the small streams the loader's tests decode serve as seeds.
    for (const char* name : { "sine-mono-32000.mp3", "sine-stereo-44100.mp3" })
    {
        // DUVAK_TESTS_DIR gives the tests' folder; the streams are read from its data subfolder.
        const juce::File mp3 = juce::File (DUVAK_TESTS_DIR).getChildFile ("data").getChildFile (name);
        juce::MemoryBlock bytes;
        if (! mp3.loadFileAsData (bytes))
        {
            std::fprintf (stderr, "no %s\n", mp3.getFullPathName().toRawUTF8());
            return 1;
        }
        // Selector 4 picks the .mp3 extension in the audio target.
        const std::uint8_t selector = 4;
        juce::MemoryBlock seed (&selector, 1);
        seed.append (bytes.getData(), bytes.getSize());
        out.getChildFile ("audio").getChildFile (name).replaceWithData (seed.getData(), seed.getSize());
    }
    return 0;
}
