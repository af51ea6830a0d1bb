#pragma once

// Minimum and maximum of the analysed audio over any sample range, read from per-block
// extremes so that one pixel column of a zoomed-out 30 s loop reads a few dozen values
// instead of a thousand samples. The result equals a scan of every sample.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class WaveformPeaks
{
public:
    static constexpr int blockSize = 64;

    // Rebuilds the block extremes when the audio is not the one they were built from.
    void update (const std::vector<float>& audio, std::uint32_t fingerprint);

    // {lo, hi} over samples [start, end) of the audio last given to update, both starting at 0
    // (so lo <= 0 <= hi, and an empty range gives {0, 0}). NaN samples are passed over.
    std::pair<float, float> range (const std::vector<float>& audio, std::int64_t start, std::int64_t end) const noexcept;

private:
    std::vector<float> blockMin, blockMax;
    const float* builtFrom = nullptr;
    size_t builtSize = 0;
    std::uint32_t builtFingerprint = 0;
};
