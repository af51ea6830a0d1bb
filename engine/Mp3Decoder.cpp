#include "engine/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace
{
constexpr size_t chunkFloats = 8192; // one read's output: a few frames of stereo

// Older libmpg123 versions need one global set-up before the first handle; the static makes
// it happen once, and concurrent first callers wait for it. Handles are independent after it.
bool initialiseLibrary()
{
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

struct HandleDeleter
{
    void operator() (mpg123_handle* h) const noexcept { mpg123_delete (h); }
};

using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// The reader callbacks behave like POSIX read and lseek on the caller's stream.
mpg123_ssize_t readStream (void* stream, void* dest, size_t bytes)
{
    auto* in = static_cast<juce::InputStream*> (stream);
    const int n = in->read (dest, (int) std::min<size_t> (bytes, 1 << 20));
    return n < 0 ? -1 : (mpg123_ssize_t) n;
}

off_t seekStream (void* stream, off_t offset, int whence)
{
    auto* in = static_cast<juce::InputStream*> (stream);
    juce::int64 base = -1;
    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_CUR)
        base = in->getPosition();
    else if (whence == SEEK_END)
        base = in->getTotalLength(); // -1 when unknown: not seekable from the end
    if (base < 0 || offset < -base || offset > std::numeric_limits<juce::int64>::max() - base)
        return -1;
    if (! in->setPosition (base + offset))
        return -1;
    return (off_t) in->getPosition();
}

struct Format
{
    long rate = 0;
    int channels = 0;
    int encoding = 0;

    bool operator== (const Format& o) const
    {
        return rate == o.rate && channels == o.channels && encoding == o.encoding;
    }
};

Handle openHandle (juce::InputStream& in)
{
    if (! initialiseLibrary())
        return {};
    int error = MPG123_OK;
    Handle h (mpg123_new (nullptr, &error));
    if (h == nullptr || error != MPG123_OK)
        return {};

    // Float output straight from the synthesis, nothing printed, and ID3v2 tags skipped rather
    // than parsed: a tag's claimed size (up to 256 MB) would otherwise be allocated and read.
    const long flags = MPG123_FORCE_FLOAT | MPG123_QUIET | MPG123_SKIP_ID3V2;
    if (mpg123_param (h.get(), MPG123_ADD_FLAGS, flags, 0.0) != MPG123_OK
        || mpg123_replace_reader_handle (h.get(), readStream, seekStream, nullptr) != MPG123_OK
        || mpg123_open_handle (h.get(), &in) != MPG123_OK)
        return {};
    return h;
}

bool fail (juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    buffer.setSize (0, 0);
    sampleRate = 0.0;
    return false;
}
} // namespace

bool decodeMp3 (juce::InputStream& in, double maxSeconds, double maxRate, juce::AudioBuffer<float>& buffer,
                double& sampleRate)
{
    try
    {
        const Handle h = openHandle (in);
        if (h == nullptr)
            return fail (buffer, sampleRate);

        Format format;
        std::int64_t maxFrames = 0;
        std::vector<float> decoded; // interleaved
        std::vector<float> chunk (chunkFloats);

        for (;;)
        {
            size_t bytes = 0;
            const int rc = mpg123_read (h.get(), chunk.data(), chunk.size() * sizeof (float), &bytes);

            if (bytes > 0)
            {
                if (format.channels == 0)
                    return fail (buffer, sampleRate); // audio before any format: not a stream we know

                const auto channels = (size_t) format.channels;
                const auto have = (std::int64_t) (decoded.size() / channels);
                const auto frames = std::min ((std::int64_t) (bytes / (sizeof (float) * channels)), maxFrames - have);
                if (frames > 0)
                {
                    // Grown by doubling but never past the cap, so the peak stays near the cap.
                    const size_t needed = decoded.size() + (size_t) frames * channels;
                    if (needed > decoded.capacity())
                        decoded.reserve (std::min (std::max (needed, 2 * decoded.capacity()),
                                                   (size_t) maxFrames * channels));
                    const auto count = (std::ptrdiff_t) ((size_t) frames * channels);
                    decoded.insert (decoded.end(), chunk.begin(), chunk.begin() + count);
                }
                if ((std::int64_t) (decoded.size() / channels) >= maxFrames)
                    break;
            }

            if (rc == MPG123_OK)
                continue;
            if (rc == MPG123_DONE)
                break;
            if (rc != MPG123_NEW_FORMAT)
            {
                if (decoded.empty())
                    return fail (buffer, sampleRate);
                break; // a damaged tail: keep the audio before it
            }

            Format next;
            if (mpg123_getformat (h.get(), &next.rate, &next.channels, &next.encoding) != MPG123_OK)
                return fail (buffer, sampleRate);
            if (format.channels != 0)
            {
                if (next == format)
                    continue;
                break; // the rest would not fit one buffer at one rate
            }

            if (next.encoding != MPG123_ENC_FLOAT_32 || next.channels < 1 || next.channels > 2 || next.rate <= 0
                || (double) next.rate > maxRate)
                return fail (buffer, sampleRate);
            const double limit = std::floor ((double) next.rate * maxSeconds);
            if (! (limit >= 1.0 && limit <= (double) std::numeric_limits<int>::max()))
                return fail (buffer, sampleRate);
            format = next;
            maxFrames = (std::int64_t) limit;
        }

        if (format.channels == 0 || decoded.empty())
            return fail (buffer, sampleRate);

        const int channels = format.channels;
        const int frames = (int) (decoded.size() / (size_t) channels);
        buffer.setSize (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
        {
            float* dest = buffer.getWritePointer (ch);
            for (int i = 0; i < frames; ++i)
                dest[i] = decoded[(size_t) i * (size_t) channels + (size_t) ch];
        }
        sampleRate = (double) format.rate;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return fail (buffer, sampleRate);
    }
}
