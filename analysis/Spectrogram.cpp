#include "analysis/Spectrogram.h"

#include "analysis/RealFft.h"

#include <algorithm>
#include <cmath>

namespace
{
int orderFor (int fftSize) noexcept
{
    int order = 0;
    while ((1 << order) < fftSize && order < 30)
        ++order;
    return order;
}
} // namespace

std::vector<float> makeHannWindow (int n)
{
    std::vector<float> w ((size_t) std::max (0, n));
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * 3.14159265358979f * (float) i / (float) n);
    return w;
}

void computeStft (const float* x, int numSamples, int fftSize, int hop, Spectrogram& out)
{
    numSamples = std::max (0, numSamples);
    hop = std::max (1, hop);
    fftSize = std::max (1, fftSize);

    RealFft fft (orderFor (fftSize));
    const std::vector<float> window = makeHannWindow (fftSize);

    out.fftSize = fftSize;
    out.hop = hop;
    out.numBins = fftSize / 2 + 1;
    out.numFrames = numSamples / hop + 1;
    const size_t total = (size_t) out.numFrames * (size_t) out.numBins;
    out.real.assign (total, 0.0f);
    out.imag.assign (total, 0.0f);
    out.magnitude.assign (total, 0.0f);

    // A size that is not a power of two runs through the next larger transform; its extra
    // bins are dropped rather than written past the rows.
    std::vector<float> frame ((size_t) fft.size, 0.0f);
    std::vector<float> binsRe ((size_t) (fft.size / 2 + 1)), binsIm ((size_t) (fft.size / 2 + 1));
    const int half = fftSize / 2;
    for (int f = 0; f < out.numFrames; ++f)
    {
        const int start = f * hop - half;
        const int k0 = std::max (0, -start);
        const int k1 = std::min (fftSize, numSamples - start);
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int k = k0; k < k1; ++k)
            frame[(size_t) k] = x[start + k] * window[(size_t) k];

        const size_t row = (size_t) f * (size_t) out.numBins;
        fft.forward (frame.data(), binsRe.data(), binsIm.data());
        float* re = out.real.data() + row;
        float* im = out.imag.data() + row;
        float* mag = out.magnitude.data() + row;
        for (int k = 0; k < out.numBins; ++k)
        {
            re[k] = binsRe[(size_t) k];
            im[k] = binsIm[(size_t) k];
            mag[k] = std::sqrt (re[k] * re[k] + im[k] * im[k]);
        }
    }
}

void Spectrogram::inverseStft (int numSamples, std::vector<float>& out) const
{
    numSamples = std::max (0, numSamples);
    out.assign ((size_t) numSamples, 0.0f);
    if (fftSize <= 0 || numBins != fftSize / 2 + 1 || real.size() < (size_t) numFrames * (size_t) numBins
        || imag.size() < (size_t) numFrames * (size_t) numBins)
        return;

    RealFft fft (orderFor (fftSize));
    if (fft.size != fftSize)
        return; // only powers of two have a matching transform

    const std::vector<float> window = makeHannWindow (fftSize);
    std::vector<float> windowSum ((size_t) numSamples, 0.0f);
    std::vector<float> y ((size_t) fftSize);
    const int half = fftSize / 2;

    for (int f = 0; f < numFrames; ++f)
    {
        const size_t row = (size_t) f * (size_t) numBins;
        fft.inverse (real.data() + row, imag.data() + row, y.data());
        const int start = f * hop - half;
        const int k0 = std::max (0, -start);
        const int k1 = std::min (fftSize, numSamples - start);
        for (int k = k0; k < k1; ++k)
        {
            const float w = window[(size_t) k];
            out[(size_t) (start + k)] += w * y[(size_t) k];
            windowSum[(size_t) (start + k)] += w * w;
        }
    }

    for (int j = 0; j < numSamples; ++j)
        if (windowSum[(size_t) j] > 1.0e-6f)
            out[(size_t) j] /= windowSum[(size_t) j];
}
