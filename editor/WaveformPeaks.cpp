/*
 * Keeps a two-level summary of a sample buffer. update stores each 64-sample block's minimum and
 * maximum, and range answers a min/max query by scanning the ragged ends sample by sample while
 * taking whole blocks from the table. update must run before range for the table to cover the
 * audio. range never reads past the shorter of the buffer's size and the size the table was built
 * for.
 */
#include "editor/WaveformPeaks.h"

#include <algorithm>

void WaveformPeaks::update (const std::vector<float>& audio, std::uint32_t fingerprint)
{
    // The tables are kept when the same buffer address, size and fingerprint come back and the
    // table length still matches. A buffer refilled in place at the same size is caught only by
    // the fingerprint.
    if (audio.data() == builtFrom && audio.size() == builtSize && fingerprint == builtFingerprint
        && blockMin.size() == (audio.size() + blockSize - 1) / blockSize)
        return;

    const size_t blocks = (audio.size() + blockSize - 1) / blockSize;
    blockMin.assign (blocks, 0.0f);
    blockMax.assign (blocks, 0.0f);
    for (size_t b = 0; b < blocks; ++b)
    {
        // Each block's extremes start at 0, the same as in range. std::min and std::max keep the
        // current value when compared against a NaN sample, which is how NaNs are passed over.
        float lo = 0.0f, hi = 0.0f;
        const size_t end = std::min (audio.size(), (b + 1) * blockSize);
        for (size_t i = b * blockSize; i < end; ++i)
        {
            lo = std::min (lo, audio[i]);
            hi = std::max (hi, audio[i]);
        }
        blockMin[b] = lo;
        blockMax[b] = hi;
    }
    builtFrom = audio.data();
    builtSize = audio.size();
    builtFingerprint = fingerprint;
}

std::pair<float, float> WaveformPeaks::range (const std::vector<float>& audio, std::int64_t start,
                                              std::int64_t end) const noexcept
{
    float lo = 0.0f, hi = 0.0f;
    const auto n = (std::int64_t) std::min (audio.size(), builtSize);
    start = std::max<std::int64_t> (0, start);
    end = std::min (end, n);
    auto scan = [&] (std::int64_t from, std::int64_t to) {
        for (auto i = from; i < to; ++i)
        {
            lo = std::min (lo, audio[(size_t) i]);
            hi = std::max (hi, audio[(size_t) i]);
        }
    };
    if (start >= end)
        return { lo, hi };

    // Whole blocks are those lying entirely inside [start, end). Start 10 and end 300 give blocks
    // 1 to 3 (samples 64..255), with 10..63 and 256..299 scanned one by one. Start 10 and end 100
    // contain no whole block, so that range is scanned directly.
    const std::int64_t firstFull = (start + blockSize - 1) / blockSize;
    const std::int64_t lastFull = end / blockSize; // exclusive
    if (firstFull >= lastFull || blockMin.empty())
    {
        scan (start, end);
        return { lo, hi };
    }
    scan (start, firstFull * blockSize);
    for (auto b = firstFull; b < lastFull; ++b)
    {
        lo = std::min (lo, blockMin[(size_t) b]);
        hi = std::max (hi, blockMax[(size_t) b]);
    }
    scan (lastFull * blockSize, end);
    return { lo, hi };
}
