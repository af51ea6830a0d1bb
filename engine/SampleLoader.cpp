#include "engine/SampleLoader.h"

#include "engine/Engine.h"
#include "engine/Mp3Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace
{
constexpr double maxFileRate = 768000.0; // a header above this is corrupt or hostile
constexpr double maxSeconds = maxSampleFileSeconds;
constexpr float maxSampleMagnitude = 1000.0f; // 60 dB over full scale: a corrupt float value

// No codec packs more frames than this into one byte (digital silence in FLAC comes to a few
// hundred): a header that claims more describes audio the file does not hold.
constexpr std::int64_t maxFramesPerByte = 2000;

// More channels than any audio file DUVA-K reads holds.
constexpr int maxFileChannels = 64;
constexpr const char* unreadableSampleFormat = "its sample format (bits or channels) is not one DUVA-K reads";

struct OpenedReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    bool uncompressed = false; // WAV or AIFF: the file size bounds the length exactly
    const char* refusal = nullptr; // why the file was refused before a decoder saw it, when it was
};

// What the chunk walk of a WAV or AIFF file found before any decoder sees it.
struct ChunkScan
{
    // A metadata chunk that claims more bytes than the file holds. The decoders allocate and
    // walk whatever such a header claims (a "cue " chunk of a gigabyte in a file of one kilobyte
    // takes seconds and the memory), so the file is refused. The audio chunk itself may be cut
    // short; its length is checked against the file once the reader is open.
    bool oversizedMetadata = false;
    // A WAV format chunk that declares more channels than maxFileChannels. JUCE's reader names
    // each channel past the speaker positions it knows with a value its channel type cannot
    // hold (undefined behaviour from 128 channels on), so such a file is refused before it.
    bool tooManyChannels = false;
    // Where the ids of the chunks that carry no audio stand, in file order. The decoders never
    // see them (JUCE's parsers of some of them, such as an AIFF "cate" chunk, read past their
    // buffers when the chunk is malformed), and nothing here uses what they hold.
    std::vector<juce::int64> metadataIds;
};

bool isAudioChunk (const char* id, bool riff)
{
    static constexpr const char* wavChunks[] = { "fmt ", "data", "ds64" };
    static constexpr const char* aiffChunks[] = { "COMM", "SSND", "FVER" };
    for (const char* kept : riff ? wavChunks : aiffChunks)
        if (std::memcmp (id, kept, 4) == 0)
            return true;
    return false;
}

ChunkScan scanChunks (const juce::File& file)
{
    ChunkScan scan;
    juce::FileInputStream in (file);
    char id[4] = {};
    if (in.failedToOpen() || in.read (id, 4) != 4)
        return scan;
    const bool riff = std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RF64", 4) == 0;
    const bool iff = std::memcmp (id, "FORM", 4) == 0;
    if (! riff && ! iff)
        return scan;

    const juce::int64 total = in.getTotalLength();
    juce::int64 pos = 12; // past the container header and the form type
    while (pos + 8 <= total && in.setPosition (pos))
    {
        char chunk[4] = {};
        in.read (chunk, 4);
        const auto size = (std::uint32_t) (riff ? in.readInt() : in.readIntBigEndian());
        const bool audio = isAudioChunk (chunk, riff);
        if (! audio)
            scan.metadataIds.push_back (pos);
        pos += 8;
        if (riff && std::memcmp (chunk, "fmt ", 4) == 0 && size >= 4)
        {
            in.readShort(); // the format tag
            scan.tooManyChannels = scan.tooManyChannels || (int) (std::uint16_t) in.readShort() > maxFileChannels;
        }
        if ((juce::int64) size > total - pos)
        {
            scan.oversizedMetadata = ! audio;
            break;
        }
        pos += (juce::int64) size + (size & 1);
    }
    return scan;
}

// The file as a decoder sees it: the ids of the chunks listed read as "JUNK", which every
// decoder skips.
class MetadataHidingStream final : public juce::InputStream
{
public:
    MetadataHidingStream (std::unique_ptr<juce::InputStream> s, std::vector<juce::int64> ids)
        : source (std::move (s)), hiddenIds (std::move (ids)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const juce::int64 start = source->getPosition();
        const int got = source->read (destBuffer, maxBytesToRead);
        auto* bytes = static_cast<char*> (destBuffer);
        // The ids are sorted: only those that overlap the bytes just read are looked at.
        for (auto it = std::lower_bound (hiddenIds.begin(), hiddenIds.end(), start - 3);
             it != hiddenIds.end() && *it < start + got; ++it)
            for (int k = 0; k < 4; ++k)
                if (const juce::int64 i = *it + k - start; i >= 0 && i < got)
                    bytes[i] = "JUNK"[k];
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> hiddenIds;
};

OpenedReader openReader (const juce::File& file)
{
    const ChunkScan scan = scanChunks (file);
    if (scan.oversizedMetadata)
        return {};
    if (scan.tooManyChannels)
    {
        OpenedReader refused;
        refused.refusal = unreadableSampleFormat;
        return refused;
    }

    auto& formats = getAudioFormatManager();
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            continue;

        // The format deletes the stream when it cannot read it.
        auto* hiding = new MetadataHidingStream (std::move (stream), scan.metadataIds);
        if (auto* reader = format->createReaderFor (hiding, true))
        {
            const bool pcm = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr
                             || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
            return { std::unique_ptr<juce::AudioFormatReader> (reader), pcm };
        }
    }
    return {};
}

// A truncated or lying header: more audio claimed than the file can hold.
bool claimsMoreThanTheFileHolds (const juce::AudioFormatReader& reader, bool uncompressed, std::int64_t fileBytes)
{
    if (uncompressed)
    {
        const std::int64_t bytesPerFrame = std::max<std::int64_t> (1, (reader.bitsPerSample + 7) / 8)
                                           * std::max<std::int64_t> (1, (std::int64_t) reader.numChannels);
        return reader.lengthInSamples > fileBytes / bytesPerFrame;
    }
    return reader.lengthInSamples / maxFramesPerByte > fileBytes;
}

void zeroCorruptValues (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! (std::abs (data[i]) <= maxSampleMagnitude)) // also catches NaN
                data[i] = 0.0f;
    }
}

// JUCE's own MP3 decoder writes past its buffers on some corrupt frames, so MP3 goes through
// libmpg123, under the same limits as the other formats.
std::shared_ptr<SampleData> loadMp3 (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (stream->failedToOpen())
        return {};
    juce::BufferedInputStream in (stream.release(), 1 << 15, true);

    auto data = std::make_shared<SampleData>();
    double rate = 0.0;
    if (! decodeMp3 (in, maxSeconds, maxFileRate, data->buffer, rate))
        return {};
    zeroCorruptValues (data->buffer);
    data->sampleRate = rate;
    data->name = file.getFileName();
    data->path = file.getFullPathName();
    // The decoder stops at the limit without reading on: reaching it is taken as cut.
    data->cutShort = data->buffer.getNumSamples() >= (int) std::floor (rate * maxSeconds);
    return data;
}
} // namespace

juce::AudioFormatManager& getAudioFormatManager()
{
    struct BasicFormats : juce::AudioFormatManager
    {
        BasicFormats() { registerBasicFormats(); }
    };

    // A function-local static: built once, concurrent first callers wait.
    static BasicFormats manager;
    return manager;
}

std::shared_ptr<SampleData> Engine::loadSampleFile (const juce::File& file, juce::String* whyNot)
{
    auto fail = [whyNot] (const char* reason) -> std::shared_ptr<SampleData>
    {
        if (whyNot != nullptr)
            *whyNot = reason;
        return {};
    };
    const char* notReadable = "it is not audio in a format DUVA-K reads (WAV, AIFF, FLAC, Ogg Vorbis or MP3)";
    const char* tooLarge = "it is too large for the memory left";

    if (file.hasFileExtension (".mp3"))
    {
        try
        {
            if (! file.existsAsFile())
                return fail ("the file no longer exists");
            auto data = loadMp3 (file);
            return data != nullptr ? data : fail ("it holds no MP3 audio that can be decoded, or it is damaged");
        }
        catch (const std::bad_alloc&)
        {
            return fail (tooLarge);
        }
    }

    const auto opened = openReader (file);
    const auto& reader = opened.reader;
    if (reader == nullptr)
        return fail (opened.refusal != nullptr ? opened.refusal : notReadable);
    if (reader->lengthInSamples <= 0)
        return fail ("it holds no audio");
    if (claimsMoreThanTheFileHolds (*reader, opened.uncompressed, file.getSize()))
        return fail ("it is cut off or damaged: its header claims more audio than the file holds");
    // Below a byte per sample a PCM frame has no whole size, and the decoders divide by it.
    // JUCE's PCM readers copy through a 5760-byte buffer a whole number of frames at a time:
    // a frame wider than that (thousands of channels, absurd bit depths) makes them loop for ever.
    if (opened.uncompressed
        && (reader->bitsPerSample < 8 || reader->bitsPerSample > 64 || reader->numChannels > (unsigned int) maxFileChannels))
        return fail (unreadableSampleFormat);

    double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate > maxFileRate)
        return fail ("its sample rate is out of range");
    if (rate <= 0.0)
        rate = 44100.0;

    const int channels = reader->numChannels == 0 ? 1 : (int) std::min (reader->numChannels, 2u);

    // In 64 bits before anything is allocated: the header's length is not to be trusted.
    const std::int64_t frames = std::min ((std::int64_t) (rate * maxSeconds), (std::int64_t) reader->lengthInSamples);
    if (frames <= 0 || frames > std::numeric_limits<int>::max())
        return fail ("it holds no audio");

    try
    {
        auto data = std::make_shared<SampleData>();
        data->buffer.setSize (channels, (int) frames);
        data->buffer.clear();
        if (! reader->read (&data->buffer, 0, (int) frames, 0, true, channels == 2))
            return fail ("its audio could not be read");

        zeroCorruptValues (data->buffer);
        data->sampleRate = rate;
        data->name = file.getFileName();
        data->path = file.getFullPathName();
        data->cutShort = frames < (std::int64_t) reader->lengthInSamples;
        return data;
    }
    catch (const std::bad_alloc&)
    {
        return fail (tooLarge); // a file too large for memory is a failed load, not a crash
    }
}

std::vector<VelocityLayer> Engine::loadVelocityLayers (const juce::Array<juce::File>& files,
                                                      juce::StringArray* whyNot)
{
    std::vector<std::shared_ptr<const SampleData>> loaded;
    if (whyNot != nullptr)
        whyNot->clear();
    for (const auto& f : files)
    {
        juce::String reason;
        if (auto data = loadSampleFile (f, &reason))
        {
            loaded.push_back (std::move (data));
            reason.clear();
        }
        else if (reason.isEmpty())
        {
            reason = "it could not be read as audio";
        }
        if (whyNot != nullptr)
            whyNot->add (reason);
    }

    std::vector<VelocityLayer> layers;
    const float step = loaded.empty() ? 0.0f : 1.0f / (float) loaded.size();
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        VelocityLayer layer;
        layer.lo = (float) i * step;
        layer.hi = i + 1 == loaded.size() ? 1.0f : (float) (i + 1) * step;
        layer.samples.push_back (std::move (loaded[i]));
        layers.push_back (std::move (layer));
    }
    return layers;
}
