// Users keep loops and kits in folders named in their own language. Every feature that
// touches a file must reach it through the operating system's full-Unicode path calls: on
// Windows a byte-string path (a C library fopen, a narrow API) silently fails or opens the
// wrong file, so these tests run under wine as well as on Linux.

#include "core/DuvaKAudioProcessor.h"
#include "core/MidiExport.h"
#include "core/UserFiles.h"
#include "engine/Engine.h"
#include "engine/SampleLoader.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Latin with diacritics, Cyrillic, CJK and a character outside the Basic Multilingual Plane
// (a UTF-16 surrogate pair on Windows).
const juce::String awkwardName = juce::CharPointer_UTF8 ("Br\xc3\xbc" "cke \xd0\x91\xd0\xb8\xd1\x82 \xe5\xa4\xaa\xe9\xbc\x93 \xf0\x9f\xa5\x81");

// Each test gets a root folder whose name holds the awkward characters plus a UUID, so every path
// a test builds already crosses them.
class NonAsciiPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("duvak " + awkwardName + " " + juce::Uuid().toString());
        ASSERT_TRUE (root.createDirectory()) << root.getFullPathName();
        ASSERT_TRUE (root.isDirectory());
    }

    void TearDown() override
    {
        // Resets the user data root to the default before deleting the folder, so no later test
        // keeps pointing at a removed root.
        platform::setUserDataRootForTesting (juce::File());
        root.deleteRecursively();
    }

    juce::File writeAudio (const juce::String& name, juce::AudioFormat& format, int channels, double rate)
    {
        // 4410 samples of a sine at amplitude 0.5 in every channel, which is enough for the
        // magnitude check above 0.1 after loading.
        juce::AudioBuffer<float> audio (channels, 4410);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.5f * std::sin (0.05f * (float) i));
        const juce::File f = root.getChildFile (name);
        auto stream = std::make_unique<juce::FileOutputStream> (f);
        EXPECT_TRUE (stream->openedOk()) << f.getFullPathName();
        // createWriterFor takes ownership of the stream only when it returns a writer; on failure
        // the unique_ptr still owns the stream and deletes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return f;
        // Ownership passes to the writer, which is destroyed at return and so finishes the file
        // before any test loads it.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return f;
    }

    juce::File root;
};
} // namespace

TEST_F (NonAsciiPaths, EveryAudioFormatLoads)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::File file;
        int channels;
        double rate;
    };
    const juce::File mp3 = root.getChildFile (awkwardName + ".mp3");
    // The MP3 case copies a test-data file under the awkward name instead of writing one with a
    // format writer.
    ASSERT_TRUE (juce::File (DUVAK_TESTS_DIR).getChildFile ("data/sine-stereo-44100.mp3").copyFileTo (mp3));

    // Each file is paired with the channels and rate it was written at, and the loader must report
    // them unchanged.
    const Case cases[] = {
        { writeAudio (awkwardName + ".wav", wav, 1, 44100.0), 1, 44100.0 },
        { writeAudio (awkwardName + ".aiff", aiff, 2, 48000.0), 2, 48000.0 },
        { writeAudio (awkwardName + ".flac", flac, 2, 44100.0), 2, 44100.0 },
        { writeAudio (awkwardName + ".ogg", ogg, 2, 44100.0), 2, 44100.0 },
        { mp3, 2, 44100.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        ASSERT_TRUE (c.file.existsAsFile());
        const auto data = Engine::loadSampleFile (c.file);
        ASSERT_NE (data, nullptr);
        // name must equal the file name including its extension, awkward characters intact.
        EXPECT_EQ (data->name, c.file.getFileName());
        EXPECT_EQ (data->buffer.getNumChannels(), c.channels);
        EXPECT_EQ (data->sampleRate, c.rate);
        EXPECT_GT (data->buffer.getMagnitude (0, data->buffer.getNumSamples()), 0.1f);
    }
}

TEST_F (NonAsciiPaths, LoopLoadsAndItsNameNamesTheExports)
{
    juce::WavAudioFormat wav;
    const juce::File loop = writeAudio (awkwardName + ".wav", wav, 1, 44100.0);
    DuvaKAudioProcessor processor;
    ASSERT_TRUE (processor.loadLoop (loop));
    EXPECT_EQ (processor.sourceFile, loop);
    // The export base name is the loop's name without the extension, kept in the awkward
    // characters.
    EXPECT_EQ (exportBaseName (loop), awkwardName);
}

TEST_F (NonAsciiPaths, KitsAndGroovesUnderAUserFolderWithSuchAName)
{
    // Points user data at the awkward root, so presets and grooves are stored under it; TearDown
    // resets it.
    platform::setUserDataRootForTesting (root);
    DuvaKAudioProcessor processor;
    processor.addHit (0.5, Inst::Kick, 0.9f);

    // The preset and the groove are both named with the awkward string, so the string also ends up
    // in their file names.
    ASSERT_TRUE (processor.saveUserPreset (awkwardName));
    ASSERT_TRUE (processor.saveUserGroove (awkwardName));
    EXPECT_TRUE (getUserPresetsFolder().isAChildOf (root));
    EXPECT_TRUE (getUserPresetsFolder().getChildFile (awkwardName + ".duvakpreset").existsAsFile());
    // Listing returns each name without its extension, one entry per kind.
    EXPECT_EQ (processor.listUserPresets(), std::vector<juce::String> { awkwardName });
    EXPECT_EQ (processor.listUserGrooves(), std::vector<juce::String> { awkwardName });

    // A fresh processor that loads by name shows the files can be found again, not just written;
    // the groove brings back the single kick hit.
    DuvaKAudioProcessor fresh;
    EXPECT_TRUE (fresh.loadUserPreset (awkwardName));
    ASSERT_TRUE (fresh.loadUserGroove (awkwardName));
    ASSERT_EQ (fresh.result.hits.size(), 1u);
    EXPECT_EQ (fresh.result.hits[0].inst, Inst::Kick);
}

TEST_F (NonAsciiPaths, MidiFileWrittenAndReadBack)
{
    // Two hand-built hits at 0 s and 0.5 s on different instruments, so two note-ons must come
    // back.
    std::vector<Hit> hits (2);
    hits[0].time = 0.0;
    hits[0].inst = Inst::Kick;
    hits[0].velocity = 0.8f;
    hits[1].time = 0.5;
    hits[1].inst = Inst::Snare;
    hits[1].velocity = 0.6f;
    NoteMap notes;
    resetNoteMap (notes);
    const juce::MidiFile midi = buildMidiFile (hits, notes, 120.0, QuantizeSettings {});
    const juce::File target = root.getChildFile (awkwardName + ".mid");
    // writeMidiFile must create the file under the awkward name, and FileInputStream must open it
    // again.
    ASSERT_TRUE (writeMidiFile (midi, target));

    juce::FileInputStream in (target);
    ASSERT_TRUE (in.openedOk());
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    ASSERT_EQ (readBack.getNumTracks(), 1);
    int noteOns = 0;
    for (const auto* e : *readBack.getTrack (0))
        noteOns += e->message.isNoteOn() ? 1 : 0;
    EXPECT_EQ (noteOns, 2);
}

// The state names a loop and slot samples by path: both come back from such a folder.
TEST_F (NonAsciiPaths, StateReadsItsLoopAndSamplesAgain)
{
    juce::WavAudioFormat wav;
    const juce::File loop = writeAudio (awkwardName + ".wav", wav, 1, 44100.0);
    const juce::File sample = writeAudio (awkwardName + " kick.wav", wav, 1, 44100.0);
    DuvaKAudioProcessor original;
    ASSERT_TRUE (original.loadLoop (loop));
    ASSERT_TRUE (original.setSlotSamples (Inst::Kick, { sample }));
    juce::MemoryBlock state;
    // The state stores the loop's path and the slot's sample paths.
    original.getStateInformation (state);

    DuvaKAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    // Sample restoring runs in the background: the message loop runs in 5 ms steps until
    // isRestoringSamples clears or 20 s have passed.
    const auto end = juce::Time::getMillisecondCounter() + 20000u;
    while (restored.isRestoringSamples() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // A non-empty analysis mix shows that the loop was read again from its stored path.
    EXPECT_GT (restored.analysisInput.mix.getNumSamples(), 0);
    EXPECT_TRUE (restored.getSampleProblems (Inst::Kick).empty());
    const auto bank = restored.engine.slots[Inst::Kick].bank.load();
    ASSERT_NE (bank, nullptr);
    // The restored bank's first sample must keep the full awkward path.
    EXPECT_EQ (bank->layers[0].samples[0]->path, sample.getFullPathName());
}
