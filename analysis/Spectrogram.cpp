/*
 * Computes a short-time Fourier transform frame by frame and inverts it by weighted overlap-add.
 * StftFrameAnalyser owns one transform, window and frame buffer and fills its public re, im and
 * magnitude for one frame per analyse call; computeStft drives it over every frame and copies each
 * frame's bins into the Spectrogram's frame-major arrays. Spectrogram::inverseStft inverts each
 * stored frame, windows it again and divides by the summed squared window, placing frames exactly
 * as the analysis did.
 */
#include "analysis/Spectrogram.h"

#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The smallest order whose power of two reaches fftSize, capped at 30: 1024 gives 10, and 1000
// also gives 10, a 1024-point transform.
int orderFor (int fftSize) noexcept
{
    int order = 0;
    while ((1 << order) < fftSize && order < 30)
        ++order;
    return order;
}
} // namespace

// Dividing by n rather than n - 1 is what makes the window periodic; n of zero or less yields an
// empty vector.
std::vector<float> makeHannWindow (int n)
{
    std::vector<float> w ((size_t) std::max (0, n));
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * 3.14159265358979f * (float) i / (float) n);
    return w;
}

// Size and hop below 1 are clamped to 1; 10000 samples at hop 512 give 10000 / 512 + 1 = 20
// frames, the last centred on sample 9728.
StftFrameAnalyser::StftFrameAnalyser (const float* input, int n, int size, int hopSize)
    : x (input),
      numSamples (std::max (0, n)),
      fftSize (std::max (1, size)),
      hop (std::max (1, hopSize)),
      numFrames (numSamples / hop + 1),
      numBins (fftSize / 2 + 1),
      fft (orderFor (fftSize)),
      window (makeHannWindow (fftSize)),
      frameBuffer ((size_t) fft.size, 0.0f)
{
    // A size that is not a power of two runs through the next larger transform; its extra
    // bins are computed but not handed out.
    re.resize ((size_t) (fft.size / 2 + 1));
    im.resize ((size_t) (fft.size / 2 + 1));
    magnitude.resize ((size_t) numBins);
}

void StftFrameAnalyser::analyse (int f) noexcept
{
    // Frame f starts half a size before its centre f * hop; k0 to k1 keeps only indices inside the
    // signal and the rest stays zero. Frame 0 at size 2048 starts at -1024, so k0 is 1024; a frame
    // past the end gets k1 = k0 and no samples.
    const int start = f * hop - fftSize / 2;
    const int k0 = std::max (0, -start);
    const int k1 = std::max (k0, std::min (fftSize, numSamples - start));
    std::fill (frameBuffer.begin(), frameBuffer.end(), 0.0f);
    for (int k = k0; k < k1; ++k)
        frameBuffer[(size_t) k] = x[start + k] * window[(size_t) k];

    // The transform is fft.size long; for a size that is not a power of two the buffer's tail
    // beyond fftSize stays zero and pads the frame.
    fft.forward (frameBuffer.data(), re.data(), im.data());
    for (int k = 0; k < numBins; ++k)
        magnitude[(size_t) k] = std::sqrt (re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k]);
}

void computeStft (const float* x, int numSamples, int fftSize, int hop, Spectrogram& out)
{
    StftFrameAnalyser frames (x, numSamples, fftSize, hop);
    // The same clamps as the analyser's, so the stored sizes match the frames copied into them.
    out.fftSize = std::max (1, fftSize);
    out.hop = std::max (1, hop);
    out.numBins = frames.getNumBins();
    out.numFrames = frames.getNumFrames();
    const size_t total = (size_t) out.numFrames * (size_t) out.numBins;
    out.real.resize (total);
    out.imag.resize (total);
    out.magnitude.resize (total);

    // Only the first numBins bins of each frame are copied, dropping the extra bins of a larger
    // transform.
    const size_t rowBytes = sizeof (float) * (size_t) out.numBins;
    for (int f = 0; f < out.numFrames; ++f)
    {
        frames.analyse (f);
        const size_t row = (size_t) f * (size_t) out.numBins;
        std::memcpy (out.real.data() + row, frames.re.data(), rowBytes);
        std::memcpy (out.imag.data() + row, frames.im.data(), rowBytes);
        std::memcpy (out.magnitude.data() + row, frames.magnitude.data(), rowBytes);
    }
}

void Spectrogram::inverseStft (int numSamples, std::vector<float>& out) const
{
    numSamples = std::max (0, numSamples);
    out.assign ((size_t) numSamples, 0.0f);
    // Any size mismatch returns the all-zero output of numSamples samples.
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
        // For a frame starting past the end k1 falls below k0 and the loop adds nothing.
        const int k1 = std::min (fftSize, numSamples - start);
        for (int k = k0; k < k1; ++k)
        {
            const float w = window[(size_t) k];
            out[(size_t) (start + k)] += w * y[(size_t) k];
            windowSum[(size_t) (start + k)] += w * w;
        }
    }

    // Dividing by the summed squared window undoes the analysis window times the synthesis window;
    // samples with a sum of at most 1e-6 keep their raw sum.
    for (int j = 0; j < numSamples; ++j)
        if (windowSum[(size_t) j] > 1.0e-6f)
            out[(size_t) j] /= windowSum[(size_t) j];
}
