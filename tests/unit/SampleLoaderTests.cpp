#include "engine/Engine.h"
#include "engine/SampleLoader.h"
#include "dsp/XorshiftRng.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// A scratch folder of files written by the tests themselves, removed afterwards.
class SampleLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("duvak-loader-test-" + juce::Uuid().toString());
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    // Writes a buffer with the given format; the buffer's channel count is the file's.
    juce::File write (const juce::String& name, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                      double rate, int bits)
    {
        const juce::File f = dir.getChildFile (name);
        auto stream = std::make_unique<juce::FileOutputStream> (f);
        EXPECT_TRUE (stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return f;
        stream.release(); // the writer owns it now
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return f;
    }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate = 44100.0,
                         int bits = 16)
    {
        juce::WavAudioFormat wav;
        return write (name, wav, audio, rate, bits);
    }

    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const juce::File f = dir.getChildFile (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

    // A ramp per channel, channel c offset by c / 10, so channels can be told apart.
    static juce::AudioBuffer<float> ramp (int channels, int frames)
    {
        juce::AudioBuffer<float> b (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                b.setSample (c, i, 0.5f * (float) (i % 100) / 100.0f + 0.1f * (float) c);
        return b;
    }

    juce::File dir;
};

TEST_F (SampleLoaderTest, ReadsEveryFormatItsFirstTwoChannelsAndItsRate)
{
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::File file;
        int channels;
        double rate;
        int frames;
        float tolerance; // of the decoded ramp
    };

    const Case cases[] = {
        { writeWav ("mono.wav", ramp (1, 1000)), 1, 44100.0, 1000, 1e-4f },
        { writeWav ("stereo24.wav", ramp (2, 1000), 48000.0, 24), 2, 48000.0, 1000, 1e-6f },
        { writeWav ("five.wav", ramp (5, 800)), 2, 44100.0, 800, 1e-4f },
        { write ("mono.aiff", aiff, ramp (1, 700), 22050.0, 16), 1, 22050.0, 700, 1e-4f },
        { write ("stereo.flac", flac, ramp (2, 900), 44100.0, 16), 2, 44100.0, 900, 1e-4f },
        { write ("stereo.ogg", ogg, ramp (2, 44100), 44100.0, 16), 2, 44100.0, 44100, -1.0f }, // lossy
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto data = Engine::loadSampleFile (c.file);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data->name, c.file.getFileName());
        EXPECT_EQ (data->sampleRate, c.rate);
        EXPECT_EQ (data->buffer.getNumChannels(), c.channels);
        EXPECT_NEAR (data->buffer.getNumSamples(), c.frames, c.tolerance < 0.0f ? 2048 : 0);
        if (c.tolerance < 0.0f)
            continue;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i : { 0, 57, c.frames - 1 })
                EXPECT_NEAR (data->buffer.getSample (ch, i), 0.5f * (float) (i % 100) / 100.0f + 0.1f * (float) ch,
                             c.tolerance);
    }
}

TEST_F (SampleLoaderTest, CutsLongFilesAtThirtySecondsOfTheirOwnRate)
{
    juce::AudioBuffer<float> audio (1, 96000 * 31);
    audio.clear();
    audio.setSample (0, 2880000 - 1, 0.5f);
    const auto data = Engine::loadSampleFile (writeWav ("long96k.wav", audio, 96000.0));
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->buffer.getNumSamples(), 2880000);
    EXPECT_NEAR (data->buffer.getSample (0, 2880000 - 1), 0.5f, 1e-4f);
}

TEST_F (SampleLoaderTest, CorruptFloatValuesReadAsZero)
{
    juce::AudioBuffer<float> audio (1, 6);
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -2.5f, 0.25f };
    for (int i = 0; i < 6; ++i)
        audio.setSample (0, i, values[i]);

    const auto data = Engine::loadSampleFile (writeWav ("float.wav", audio, 44100.0, 32));
    ASSERT_NE (data, nullptr);
    const float expected[] = { 0.0f, 0.0f, 0.0f, 0.0f, -2.5f, 0.25f }; // loud but plausible values stay
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (data->buffer.getSample (0, i), expected[i]) << i;
}

// Rewrites bytes of a file written by a test: the damage hostile or broken files carry.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

size_t offsetOf (const juce::MemoryBlock& b, const char* tag)
{
    const auto* p = static_cast<const char*> (b.getData());
    for (size_t i = 0; i + 4 <= b.getSize(); ++i)
        if (std::memcmp (p + i, tag, 4) == 0)
            return i;
    return b.getSize();
}

TEST_F (SampleLoaderTest, BrokenAndHostileFilesGiveNoData)
{
    const juce::File good = writeWav ("good.wav", ramp (2, 4000));
    const juce::MemoryBlock goodBytes = bytesOf (good);

    juce::MemoryBlock garbage;
    XorshiftRng rng { 99 };
    for (int i = 0; i < 6000; ++i)
    {
        const auto byte = (char) (rng.step() >> 56);
        garbage.append (&byte, 1);
    }

    const auto truncated = [&]
    {
        juce::MemoryBlock b (goodBytes);
        b.setSize (b.getSize() / 2);
        return b;
    }();

    const auto headerOnly = [&]
    {
        juce::AudioBuffer<float> none (1, 0);
        return bytesOf (writeWav ("empty-audio.wav", none));
    }();

    const auto hugeDataChunk = [&]
    {
        juce::MemoryBlock b (goodBytes);
        const size_t data = offsetOf (b, "data");
        const std::uint32_t huge = 0x7FFFFFF0u;
        std::memcpy (static_cast<char*> (b.getData()) + data + 4, &huge, 4);
        return b;
    }();

    // JUCE's decoders refuse a header without a rate before the loader's 44100 default applies.
    const auto zeroRate = [&]
    {
        auto b = bytesOf (writeWav ("rate.wav", ramp (1, 500), 32000.0));
        std::memset (static_cast<char*> (b.getData()) + offsetOf (b, "fmt ") + 12, 0, 4);
        return b;
    }();

    // An AIFF whose 80-bit rate has an all-ones exponent: infinity.
    const auto infiniteRate = [&]
    {
        juce::AiffAudioFormat aiff;
        auto b = bytesOf (write ("rate.aiff", aiff, ramp (1, 300), 44100.0, 16));
        const size_t comm = offsetOf (b, "COMM");
        auto* rate = static_cast<unsigned char*> (b.getData()) + comm + 16;
        rate[0] = 0x7F;
        rate[1] = 0xFF;
        return b;
    }();

    // An AIFF of 4-bit samples: a frame of no whole bytes, which the decoder divides by.
    const auto fourBitAiff = [&]
    {
        juce::AiffAudioFormat aiff;
        auto b = bytesOf (write ("bits.aiff", aiff, ramp (1, 300), 44100.0, 16));
        auto* bits = static_cast<unsigned char*> (b.getData()) + offsetOf (b, "COMM") + 14;
        bits[0] = 0;
        bits[1] = 4;
        return b;
    }();

    // A cue chunk that claims a gigabyte: the decoder would allocate and walk all of it.
    const auto hugeCueChunk = [&]
    {
        juce::MemoryBlock b (goodBytes);
        const std::uint32_t huge = 0x40000000u;
        b.append ("cue ", 4);
        b.append (&huge, 4);
        const std::uint32_t cues = 0x7FFFFFFFu;
        b.append (&cues, 4);
        return b;
    }();

    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
    };

    const Case cases[] = {
        { "missing file", [&] { return dir.getChildFile ("nothing-here.wav"); } },
        { "unsupported extension", [&] { return writeBytes ("sound.txt", goodBytes); } },
        { "empty file", [&] { return writeBytes ("empty.wav", {}); } },
        { "header without audio", [&] { return writeBytes ("header.wav", headerOnly); } },
        { "truncated audio", [&] { return writeBytes ("truncated.wav", truncated); } },
        { "data chunk larger than the file", [&] { return writeBytes ("huge.wav", hugeDataChunk); } },
        { "infinite AIFF rate", [&] { return writeBytes ("inf.aiff", infiniteRate); } },
        { "zero WAV rate", [&] { return writeBytes ("norate.wav", zeroRate); } },
        { "garbage WAV", [&] { return writeBytes ("garbage.wav", garbage); } },
        { "garbage AIFF", [&] { return writeBytes ("garbage.aiff", garbage); } },
        { "garbage FLAC", [&] { return writeBytes ("garbage.flac", garbage); } },
        { "garbage Ogg", [&] { return writeBytes ("garbage.ogg", garbage); } },
        { "4-bit AIFF", [&] { return writeBytes ("bits4.aiff", fourBitAiff); } },
        { "metadata chunk larger than the file", [&] { return writeBytes ("cue.wav", hugeCueChunk); } },
        { "a folder", [&] { return dir; } },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Engine::loadSampleFile (c.make()), nullptr);
    }
}

// Files committed beside the tests (tests/data, tests/fuzz/known). The build passes the folder's
// absolute path (__FILE__ may be relative under ccache).
juce::File testsFolder()
{
    return juce::File (DUVAK_TESTS_DIR);
}

juce::MemoryBlock committedFile (const char* relativePath)
{
    const juce::File f = testsFolder().getChildFile (relativePath);
    EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
    return bytesOf (f);
}

// What any load must give, whatever the file: nothing, or a bounded buffer of sane samples.
void expectSaneOrEmpty (const std::shared_ptr<SampleData>& data)
{
    if (data == nullptr)
        return;
    const auto& b = data->buffer;
    EXPECT_GE (b.getNumChannels(), 1);
    EXPECT_LE (b.getNumChannels(), 2);
    EXPECT_GE (b.getNumSamples(), 1);
    EXPECT_TRUE (data->sampleRate >= 8000.0 && data->sampleRate <= 48000.0) << data->sampleRate;
    EXPECT_LE (b.getNumSamples(), 30.0 * data->sampleRate);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_TRUE (std::abs (b.getSample (ch, i)) <= 1000.0f) << ch << " " << i;
}

float peakOf (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}

// Made once with an MP3 encoder from sines: 0.5 s of 440 Hz at -6 dB left and 660 Hz at -12 dB
// right (44100 Hz, 96 kbit/s), and 0.5 s of 300 Hz at -8.7 dB mono (32000 Hz, 48 kbit/s).
TEST_F (SampleLoaderTest, DecodesMp3AtItsOwnRateAndChannels)
{
    struct Case
    {
        const char* file;
        double rate;
        int channels;
        int frames;
        float peaks[2];
    };
    const Case cases[] = {
        { "data/sine-stereo-44100.mp3", 44100.0, 2, 22050, { 0.49f, 0.24f } },
        { "data/sine-mono-32000.mp3", 32000.0, 1, 16000, { 0.37f, 0.0f } },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.file);
        const juce::File f = writeBytes (juce::File (c.file).getFileName(), committedFile (c.file));
        const auto data = Engine::loadSampleFile (f);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data->name, f.getFileName());
        EXPECT_EQ (data->sampleRate, c.rate);
        ASSERT_EQ (data->buffer.getNumChannels(), c.channels);
        EXPECT_NEAR (data->buffer.getNumSamples(), c.frames, 1152); // within one frame
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (peakOf (data->buffer, ch), c.peaks[ch], 0.05f) << ch;
    }
}

// MP3 has no trustworthy length: the cap applies as frames decode, at the stream's own rate.
TEST_F (SampleLoaderTest, CutsLongMp3AtThirtySeconds)
{
    const juce::MemoryBlock half = committedFile ("data/sine-mono-32000.mp3");
    juce::MemoryBlock longStream;
    for (int i = 0; i < 70; ++i) // 35 seconds of frames
        longStream.append (half.getData(), half.getSize());

    const auto data = Engine::loadSampleFile (writeBytes ("long.mp3", longStream));
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->sampleRate, 32000.0);
    EXPECT_EQ (data->buffer.getNumSamples(), 30 * 32000);
    EXPECT_GT (peakOf (data->buffer, 0), 0.3f);
}

// MP3 decoders hunt for frame headers anywhere in a file, so damage and garbage may decode to
// something; whatever comes out must be sane, and nothing may read or write out of bounds
// (the sanitizer build checks that).
TEST_F (SampleLoaderTest, BrokenAndHostileMp3FilesAreSafe)
{
    const juce::MemoryBlock good = committedFile ("data/sine-stereo-44100.mp3");

    // The first byte of a fuzz input picks the extension; the rest is the file. It overran
    // JUCE's intensity-stereo buffers.
    const juce::MemoryBlock overrunInput = committedFile ("fuzz/known/mp3-intensity-stereo-overrun");
    const juce::MemoryBlock overrun (static_cast<const char*> (overrunInput.getData()) + 1,
                                     overrunInput.getSize() - 1);

    const auto prefix = [&] (size_t bytes)
    {
        return juce::MemoryBlock (good.getData(), std::min (bytes, good.getSize()));
    };

    // An ID3v2 tag header that claims 256 MB before the audio.
    juce::MemoryBlock hugeTag;
    const unsigned char tagHeader[] = { 'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F };
    hugeTag.append (tagHeader, sizeof (tagHeader));
    hugeTag.append (good.getData(), good.getSize());

    // Valid frames with every byte after the first headers overwritten by noise.
    juce::MemoryBlock damaged (good);
    {
        XorshiftRng rng { 7 };
        auto* p = static_cast<unsigned char*> (damaged.getData());
        for (size_t i = 600; i < damaged.getSize(); i += 3)
            p[i] = (unsigned char) (rng.step() >> 56);
    }

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases = {
        { "known intensity-stereo overrun", overrun },
        { "truncated to half", prefix (good.getSize() / 2) },
        { "truncated inside the first frames", prefix (300) },
        { "ID3v2 tag larger than the file", hugeTag },
        { "noise over the frames", damaged },
    };
    for (std::uint64_t seed : { 1u, 2u, 3u })
    {
        juce::MemoryBlock garbage;
        XorshiftRng rng { seed };
        for (int i = 0; i < 20000; ++i)
        {
            const auto byte = (char) (rng.step() >> 56);
            garbage.append (&byte, 1);
        }
        cases.push_back ({ "garbage " + juce::String ((int) seed), garbage });
    }

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        expectSaneOrEmpty (Engine::loadSampleFile (writeBytes ("hostile.mp3", bytes)));
    }

    // A cut stream keeps the frames it holds.
    const auto half = Engine::loadSampleFile (writeBytes ("half.mp3", prefix (good.getSize() / 2)));
    ASSERT_NE (half, nullptr);
    EXPECT_GT (half->buffer.getNumSamples(), 8000);
    EXPECT_LT (half->buffer.getNumSamples(), 22050);

    // A stream that switches to another rate and channel count ends at the switch: one buffer
    // holds one format.
    const juce::MemoryBlock mono = committedFile ("data/sine-mono-32000.mp3");
    juce::MemoryBlock switching (good);
    switching.append (mono.getData(), mono.getSize());
    const auto first = Engine::loadSampleFile (writeBytes ("switching.mp3", switching));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->sampleRate, 44100.0);
    EXPECT_EQ (first->buffer.getNumChannels(), 2);
    EXPECT_NEAR (first->buffer.getNumSamples(), 22050, 1152);

    EXPECT_EQ (Engine::loadSampleFile (writeBytes ("empty.mp3", {})), nullptr);
    EXPECT_EQ (Engine::loadSampleFile (dir.getChildFile ("missing.mp3")), nullptr);
    EXPECT_EQ (Engine::loadSampleFile (writeBytes ("id3only.mp3", juce::MemoryBlock (tagHeader, sizeof (tagHeader)))),
               nullptr);
}

TEST_F (SampleLoaderTest, VelocityLayersSpreadTheLoadedFilesOverTheRange)
{
    const juce::File a = writeWav ("a.wav", ramp (1, 100));
    const juce::File b = writeWav ("b.wav", ramp (1, 200));
    const juce::File c = writeWav ("c.wav", ramp (1, 300));
    const juce::File broken = writeBytes ("broken.wav", {});

    const auto three = Engine::loadVelocityLayers ({ a, b, c });
    ASSERT_EQ (three.size(), 3u);
    const float bounds[][2] = { { 0.0f, 1.0f / 3.0f }, { 1.0f / 3.0f, 2.0f / 3.0f }, { 2.0f / 3.0f, 1.0f } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (three[i].lo, bounds[i][0], 1e-6f);
        EXPECT_NEAR (three[i].hi, bounds[i][1], 1e-6f);
        ASSERT_EQ (three[i].samples.size(), 1u);
        EXPECT_EQ (three[i].samples[0]->buffer.getNumSamples(), 100 * (int) (i + 1)); // list order
    }
    EXPECT_EQ (three[2].hi, 1.0f);

    const auto two = Engine::loadVelocityLayers ({ a, broken, c });
    ASSERT_EQ (two.size(), 2u);
    EXPECT_EQ (two[0].hi, 0.5f);
    EXPECT_EQ (two[1].lo, 0.5f);
    EXPECT_EQ (two[1].samples[0]->name, "c.wav");

    EXPECT_TRUE (Engine::loadVelocityLayers ({ broken }).empty());
}
} // namespace

// JUCE's PCM readers copy a whole number of frames through a 5760-byte buffer: a frame wider
// than that (thousands of channels, an absurd bit depth) made them loop for ever. Its WAV reader
// names the channels of an extensible WAV past 128 with values its channel type cannot hold.
TEST_F (SampleLoaderTest, SampleFormatsTheDecodersMishandleAreRefused)
{
    for (const char* name : { "wav-frame-wider-than-reader-buffer.wav", "aiff-frame-wider-than-reader-buffer.aiff",
                              "aiff-absurd-bit-depth.aiff", "wav-extensible-2049-channels.wav" })
    {
        SCOPED_TRACE (name);
        juce::String whyNot;
        EXPECT_EQ (Engine::loadSampleFile (juce::File (DUVAK_TESTS_DIR).getChildFile ("fuzz/known").getChildFile (name),
                                           &whyNot),
                   nullptr);
        EXPECT_EQ (whyNot, "its sample format (bits or channels) is not one DUVA-K reads");
    }
}

// Chunks that carry no audio never reach the decoders: JUCE's reader of an AIFF "cate" chunk
// read past its buffer when the chunk's tags were cut short. The audio around them loads whole.
TEST_F (SampleLoaderTest, MetadataChunksAreSkippedAndTheAudioAroundThemLoads)
{
    juce::AiffAudioFormat aiff;
    const auto audio = ramp (1, 300);
    const juce::MemoryBlock plainAiff = bytesOf (write ("plain.aiff", aiff, audio, 44100.0, 16));
    const juce::MemoryBlock plainWav = bytesOf (writeWav ("plain.wav", audio));

    // A chunk put straight after the container's 12-byte header, its size added to the container's.
    auto withChunkFirst = [] (const juce::MemoryBlock& file, const char* id, const juce::MemoryBlock& body, bool bigEndian)
    {
        const auto* p = static_cast<const unsigned char*> (file.getData());
        juce::MemoryBlock b (p, 12);
        const auto size = (std::uint32_t) body.getSize();
        const unsigned char sizeBytes[4] = { (unsigned char) (bigEndian ? size >> 24 : size), (unsigned char) (bigEndian ? size >> 16 : size >> 8),
                                             (unsigned char) (bigEndian ? size >> 8 : size >> 16), (unsigned char) (bigEndian ? size : size >> 24) };
        b.append (id, 4);
        b.append (sizeBytes, 4);
        b.append (body.getData(), body.getSize());
        if (size % 2 != 0)
            b.append ("", 1);
        b.append (p + 12, file.getSize() - 12);
        auto* out = static_cast<unsigned char*> (b.getData());
        const std::uint32_t container = (std::uint32_t) b.getSize() - 8;
        for (int k = 0; k < 4; ++k)
            out[4 + k] = (unsigned char) (bigEndian ? container >> (24 - 8 * k) : container >> (8 * k));
        return b;
    };

    const juce::MemoryBlock cutTag ("\0\0\0\0A", 5);
    const juce::MemoryBlock label ("\0\0\0\0labl\x02\0\0\0", 12); // a label shorter than its identifier
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "cate.aiff", withChunkFirst (plainAiff, "cate", cutTag, true) },
        { "list.wav", withChunkFirst (plainWav, "LIST", label, false) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto data = Engine::loadSampleFile (writeBytes (c.name, c.bytes));
        ASSERT_NE (data, nullptr);
        ASSERT_EQ (data->buffer.getNumSamples(), audio.getNumSamples());
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_NEAR (data->buffer.getSample (0, i), audio.getSample (0, i), 1.0f / 16384.0f) << i;
    }

    // What the fuzzer found: a "cate" chunk with a single tag byte and no audio at all.
    EXPECT_EQ (Engine::loadSampleFile (testsFolder().getChildFile ("fuzz/known/aiff-cate-chunk-overrun.aiff")), nullptr);
}
