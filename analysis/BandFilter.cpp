#include "analysis/BandFilter.h"

#include "engine/Biquad.h"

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
