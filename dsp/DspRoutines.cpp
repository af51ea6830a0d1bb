#include "dsp/DspRoutines.h"

#include "dsp/Biquad.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <numeric>

float quantile (std::vector<float> values, float q)
{
    // A NaN breaks the ordering that nth_element relies on; the selection runs over the rest.
    values.erase (std::remove_if (values.begin(), values.end(), [] (float v) { return std::isnan (v); }), values.end());
    if (values.empty())
        return 0.0f;

    q = std::isnan (q) ? 0.0f : std::clamp (q, 0.0f, 1.0f);
    const long index = std::lroundf (q * (float) (values.size() - 1));
    const auto nth = values.begin() + index;
    std::nth_element (values.begin(), nth, values.end());
    return *nth;
}

float median (std::vector<float>&& values)
{
    return quantile (std::move (values), 0.5f);
}

std::vector<float> computeRmsEnvelope (const float* x, int n, int window, int hop)
{
    n = std::max (0, n);
    hop = std::max (1, hop);
    const int numFrames = n / hop + 1;
    std::vector<float> env ((size_t) numFrames, 0.0f);
    const long half = window / 2;
    if (half <= 0 || n == 0)
        return env;

    // Every frame edge (i x hop +- half, or the ends of the signal) falls on a multiple of
    // gcd (hop, half), so the squares are summed once per block of that size and each frame
    // adds up its blocks: window / block additions per frame instead of window.
    const long block = std::gcd ((long) hop, half);
    const long numBlocks = (n + block - 1) / block;
    std::vector<double> blockSum ((size_t) numBlocks, 0.0);
    for (long b = 0; b < numBlocks; ++b)
    {
        // Four interleaved partial sums, combined in a fixed order, keep the add chain short.
        const long end = std::min ((long) n, (b + 1) * block);
        double lanes[4] = { 0.0, 0.0, 0.0, 0.0 };
        long j = b * block;
        for (; j + 4 <= end; j += 4)
            for (int l = 0; l < 4; ++l)
                lanes[l] += (double) x[j + l] * (double) x[j + l];
        for (; j < end; ++j)
            lanes[0] += (double) x[j] * (double) x[j];
        blockSum[(size_t) b] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    for (int i = 0; i < numFrames; ++i)
    {
        const long centre = (long) i * hop;
        const long a = std::max (0L, centre - half);
        const long b = std::min ((long) n, centre + half);
        if (b <= a)
            continue;
        double sum = 0.0;
        for (long k = a / block; k * block < b; ++k)
            sum += blockSum[(size_t) k];
        env[(size_t) i] = (float) std::sqrt (sum / (double) (b - a));
    }
    return env;
}

std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer)
{
    const int numSamples = std::max (0, buffer.getNumSamples());
    std::vector<float> mono ((size_t) numSamples, 0.0f);
    const int numChannels = buffer.getNumChannels();
    if (numChannels <= 0)
        return mono; // 1 / 0 would turn every sample into NaN

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* src = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            mono[(size_t) i] += src[i];
    }
    const float gain = 1.0f / (float) numChannels;
    for (float& v : mono)
        v *= gain;
    return mono;
}

namespace
{
// For the ratios beyond what the sinc converter takes (more than 256 either way): a quartic
// Lagrange interpolator behind a causal Butterworth anti-alias low-pass.
std::vector<float> resampleByLagrange (std::vector<float> input, double srcRate, double dstRate)
{
    const int n = (int) input.size();

    if (srcRate > dstRate)
    {
        Biquad lp1 = Biquad::makeLowPass (srcRate, 0.45 * dstRate, 0.5412);
        Biquad lp2 = Biquad::makeLowPass (srcRate, 0.45 * dstRate, 1.3066);
        for (float& v : input)
            v = lp2.process (lp1.process (v));
    }

    const double outLength = std::floor ((double) n * dstRate / srcRate);
    const int numOut = (int) std::clamp (outLength, 1.0, 2147483647.0);
    const double ratio = srcRate / dstRate;
    std::vector<float> out ((size_t) numOut);

    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    int next = 0;
    double c = 1.0;
    for (int j = 0; j < numOut; ++j)
    {
        while (c >= 1.0)
        {
            // Positions at or past the end read as silence, never past the input.
            const float in = next < n ? input[(size_t) next] : 0.0f;
            ++next;
            s0 = s1;
            s1 = s2;
            s2 = s3;
            s3 = s4;
            s4 = in;
            c -= 1.0;
        }

        // Newton form of the quartic through the nodes -2 .. 2 (unit spacing, so the divided
        // differences carry the factors 1, 1/2, 1/3 and 1/4).
        const float u = (float) c;
        const float d10 = s1 - s0, d11 = s2 - s1, d12 = s3 - s2, d13 = s4 - s3;
        const float d20 = (d11 - d10) * 0.5f, d21 = (d12 - d11) * 0.5f, d22 = (d13 - d12) * 0.5f;
        const float d30 = (d21 - d20) * 0.33333334f, d31 = (d22 - d21) * 0.33333334f;
        const float d40 = (d31 - d30) * 0.25f;
        out[(size_t) j] = s0 + (u + 2.0f) * (d10 + (u + 1.0f) * (d20 + u * (d30 + (u - 1.0f) * d40)));

        c += ratio;
    }
    return out;
}
} // namespace

std::vector<float> resample (const float* x, int n, double srcRate, double dstRate)
{
    if (n <= 0)
        return {};

    std::vector<float> input (x, x + n);
    if (std::abs (srcRate - dstRate) < 0.5)
        return input;
    // Rates that are not positive and finite have no meaningful conversion; the input is
    // handed back rather than divided by zero.
    if (! (srcRate > 0.0 && dstRate > 0.0 && std::isfinite (srcRate) && std::isfinite (dstRate)))
        return input;

    const double outLength = std::floor ((double) n * dstRate / srcRate);
    const int numOut = (int) std::clamp (outLength, 1.0, 2147483647.0);
    const double ratio = dstRate / srcRate;
    if (src_is_valid_ratio (ratio) == 0)
        return resampleByLagrange (std::move (input), srcRate, dstRate);

    // The hits' features reach up to 16 kHz, where a short interpolator already dulls and
    // aliases what it passes: a band-limited sinc converter keeps a file at any rate measuring
    // as it would at the analysis rate. It is centred, so a hit keeps its time.
    std::vector<float> out ((size_t) numOut + 1, 0.0f);
    SRC_DATA data {};
    data.data_in = input.data();
    data.input_frames = n;
    data.data_out = out.data();
    data.output_frames = (long) out.size();
    data.src_ratio = ratio;
    if (src_simple (&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0)
        return resampleByLagrange (std::move (input), srcRate, dstRate);
    // The converter may stop a sample short of the length the rate gives; the rest is silence.
    out.resize ((size_t) numOut, 0.0f);
    return out;
}
