#include "analysis/FeatureContext.h"

#include "platform/PerThread.h"

#include <algorithm>
#include <cmath>

FeatureContext::FeatureContext()
    : fft1024 (10),
      fft4096 (12),
      mel (44100.0, 30.0, 16000.0)
{
}

FeatureContext& getFeatureContext()
{
    // Transforms and filterbank are built once per thread, not per hit; the object dies with
    // its thread.
    return platform::perThread<FeatureContext>();
}

void powerSpectrum (RealFft& fft, const float* x, int n, int start, int length, std::vector<float>& out,
                    FeatureContext& context)
{
    const int size = fft.size;
    const int numBins = size / 2 + 1;
    context.frame.assign ((size_t) size, 0.0f);
    context.real.resize ((size_t) numBins);
    context.imag.resize ((size_t) numBins);

    const int windowLength = std::min (size, length);
    if (windowLength > 0 && x != nullptr)
    {
        const float twoPiOverL = 6.2831855f / (float) windowLength;
        for (int i = 0; i < windowLength; ++i)
        {
            // Positions in long: a start far outside the signal must not overflow.
            const long pos = (long) start + i;
            if (pos < 0 || pos >= (long) n)
                continue;
            const float w = 0.5f - 0.5f * std::cos (twoPiOverL * (float) i);
            context.frame[(size_t) i] = w * x[pos];
        }
    }

    fft.forward (context.frame.data(), context.real.data(), context.imag.data());

    out.resize ((size_t) numBins);
    for (int k = 0; k < numBins; ++k)
        out[(size_t) k] = context.real[(size_t) k] * context.real[(size_t) k] + context.imag[(size_t) k] * context.imag[(size_t) k];
}
