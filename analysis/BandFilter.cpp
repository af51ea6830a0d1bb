#include "analysis/BandFilter.h"

#include "analysis/OnsetLevels.h"
#include "dsp/Biquad.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <memory>

namespace
{
template <bool useHighPass, typename Iterator>
void filterRange (Iterator begin, Iterator end, Biquad (&s)[4]) noexcept
{
    for (auto it = begin; it != end; ++it)
    {
        float v = *it;
        if constexpr (useHighPass)
            v = s[1].process (s[0].process (v));
        *it = s[3].process (s[2].process (v));
    }
}

// Four filters side by side, one per lane of a SIMD register (JUCE picks SSE, NEON or a plain
// fallback per platform). Every lane performs exactly the scalar section's operations in the
// same order (separate multiplies and adds, no fused multiply-add), so each lane's output equals
// the scalar filter's bit for bit.
using Lanes = juce::dsp::SIMDRegister<float>;
constexpr int numLanes = (int) Lanes::size();

struct LaneSection
{
    Lanes b0 = Lanes::expand (0.0f), b1 = b0, b2 = b0, a1 = b0, a2 = b0, z1 = b0, z2 = b0;

    Lanes process (Lanes x) noexcept
    {
        const Lanes y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

struct LaneCascade
{
    LaneSection s[4]; // high-pass 1, high-pass 2, low-pass 1, low-pass 2

    LaneCascade (const std::vector<BandEdges>& bands, const std::vector<int>& members, double sampleRate)
    {
        for (size_t lane = 0; lane < members.size(); ++lane)
        {
            const BandEdges& e = bands[(size_t) members[lane]];
            const Biquad designs[4] = { Biquad::makeHighPass (sampleRate, e.highPassHz, 0.5412),
                                        Biquad::makeHighPass (sampleRate, e.highPassHz, 1.3066),
                                        Biquad::makeLowPass (sampleRate, e.lowPassHz, 0.5412),
                                        Biquad::makeLowPass (sampleRate, e.lowPassHz, 1.3066) };
            for (int i = 0; i < 4; ++i)
            {
                s[i].b0.set (lane, designs[i].b0);
                s[i].b1.set (lane, designs[i].b1);
                s[i].b2.set (lane, designs[i].b2);
                s[i].a1.set (lane, designs[i].a1);
                s[i].a2.set (lane, designs[i].a2);
            }
        }
    }

    template <bool useHighPass>
    Lanes process (Lanes v) noexcept
    {
        if constexpr (useHighPass)
            v = s[1].process (s[0].process (v));
        return s[3].process (s[2].process (v));
    }
};

// The forward pass writes each lane straight into its band's output and the backward pass runs
// over those outputs in place, so no buffer beyond the outputs themselves is needed.
// Short signals (single hits) keep the forward pass in a lane buffer, the fastest form; long
// ones (whole loops and streams, analysed on several threads at once) run the backward pass in
// place over the outputs, so no buffer beyond the outputs themselves is needed.
constexpr int maxBufferedSamples = 1 << 18;

template <bool useHighPass>
void filterLanes (const float* x, int n, LaneCascade forward, LaneCascade backward, float* const* outputs,
                  int numOutputs)
{
    alignas (Lanes::SIMDRegisterSize) float lanes[numLanes] = {};
    if (n <= maxBufferedSamples)
    {
        std::unique_ptr<Lanes[]> work (new Lanes[(size_t) std::max (1, n)]);
        for (int i = 0; i < n; ++i)
            work[(size_t) i] = forward.process<useHighPass> (Lanes::expand (x[i]));
        for (int i = n - 1; i >= 0; --i)
        {
            backward.process<useHighPass> (work[(size_t) i]).copyToRawArray (lanes);
            for (int lane = 0; lane < numOutputs; ++lane)
                outputs[lane][i] = lanes[lane];
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        forward.process<useHighPass> (Lanes::expand (x[i])).copyToRawArray (lanes);
        for (int lane = 0; lane < numOutputs; ++lane)
            outputs[lane][i] = lanes[lane];
    }
    for (int i = n - 1; i >= 0; --i)
    {
        for (int lane = 0; lane < numOutputs; ++lane)
            lanes[lane] = outputs[lane][i];
        backward.process<useHighPass> (Lanes::fromRawArray (lanes)).copyToRawArray (lanes);
        for (int lane = 0; lane < numOutputs; ++lane)
            outputs[lane][i] = lanes[lane];
    }
}
} // namespace

void runBandFilterPass (std::vector<float>& data, double sampleRate, double highPassHz, double lowPassHz, bool backward)
{
    Biquad sections[4] = { Biquad::makeHighPass (sampleRate, highPassHz, 0.5412),
                           Biquad::makeHighPass (sampleRate, highPassHz, 1.3066),
                           Biquad::makeLowPass (sampleRate, lowPassHz, 0.5412),
                           Biquad::makeLowPass (sampleRate, lowPassHz, 1.3066) };
    const bool useHighPass = highPassHz > 1.0;

    if (backward)
    {
        if (useHighPass)
            filterRange<true> (data.rbegin(), data.rend(), sections);
        else
            filterRange<false> (data.rbegin(), data.rend(), sections);
    }
    else
    {
        if (useHighPass)
            filterRange<true> (data.begin(), data.end(), sections);
        else
            filterRange<false> (data.begin(), data.end(), sections);
    }
}

std::vector<float> zeroPhaseBandFilter (std::vector<float> x, double sampleRate, double highPassHz, double lowPassHz)
{
    runBandFilterPass (x, sampleRate, highPassHz, lowPassHz, false);
    runBandFilterPass (x, sampleRate, highPassHz, lowPassHz, true);
    return x;
}

std::vector<std::vector<float>> zeroPhaseBandFilters (const float* x, int n, double sampleRate, const std::vector<BandEdges>& bands)
{
    n = std::max (0, n);
    std::vector<std::vector<float>> out (bands.size());

    // Bands that agree on using the high-pass sections share one pass, up to four at a time.
    for (const bool useHighPass : { true, false })
    {
        std::vector<int> pending;
        for (size_t b = 0; b < bands.size(); ++b)
            if ((bands[b].highPassHz > 1.0) == useHighPass)
                pending.push_back ((int) b);

        for (size_t first = 0; first < pending.size(); first += numLanes)
        {
            const std::vector<int> members (pending.begin() + (long) first,
                                            pending.begin() + (long) std::min (pending.size(), first + numLanes));
            const LaneCascade cascade (bands, members, sampleRate);
            float* outputs[numLanes] = {};
            for (size_t lane = 0; lane < members.size(); ++lane)
            {
                out[(size_t) members[lane]].resize ((size_t) n);
                outputs[lane] = out[(size_t) members[lane]].data();
            }
            if (useHighPass)
                filterLanes<true> (x, n, cascade, cascade, outputs, (int) members.size());
            else
                filterLanes<false> (x, n, cascade, cascade, outputs, (int) members.size());
        }
    }
    return out;
}

std::vector<float> bandRmsAround (const std::vector<float>& x, int at, double sampleRate, double highPassHz,
                                  double lowPassHz, const std::vector<SampleWindow>& windows, int margin)
{
    std::vector<float> rms (windows.size(), 0.0f);
    if (windows.empty())
        return rms;
    int first = windows.front().from, last = windows.front().to;
    for (const auto& w : windows)
    {
        first = std::min (first, w.from);
        last = std::max (last, w.to);
    }
    const int n = (int) x.size();
    const long from = std::clamp ((long) at + first - margin, 0L, (long) n);
    const long to = std::clamp ((long) at + last + margin, from, (long) n);
    const auto band = zeroPhaseBandFilter (std::vector<float> (x.begin() + from, x.begin() + to), sampleRate,
                                           highPassHz, lowPassHz);
    const int origin = (int) (at - from);
    for (size_t k = 0; k < windows.size(); ++k)
        rms[k] = rangeRms (band.data(), (int) band.size(), origin + windows[k].from, origin + windows[k].to);
    return rms;
}
