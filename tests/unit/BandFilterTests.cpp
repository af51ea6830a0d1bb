#include "analysis/BandFilter.h"

#include "dsp/XorshiftRng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> sine (double freq, int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::sin (2.0 * M_PI * freq * i / 44100.0);
    return x;
}

float peakInMiddle (const std::vector<float>& y)
{
    float p = 0.0f;
    for (size_t i = y.size() / 3; i < 2 * y.size() / 3; ++i)
        p = std::max (p, std::abs (y[i]));
    return p;
}
} // namespace

// Each fourth-order pass is 3 dB down at its cutoff, so forward plus backward gives half.
TEST (BandFilter, ZeroPhaseButterworthIsHalfAmplitudeAtEachCutoff)
{
    EXPECT_NEAR (peakInMiddle (zeroPhaseBandFilter (sine (1000.0, 44100), 44100.0, 1.0, 1000.0)), 0.5f, 0.005f);
    EXPECT_NEAR (peakInMiddle (zeroPhaseBandFilter (sine (250.0, 44100), 44100.0, 250.0, 20000.0)), 0.5f, 0.005f);
    EXPECT_NEAR (peakInMiddle (zeroPhaseBandFilter (sine (1000.0, 44100), 44100.0, 250.0, 3000.0)), 1.0f, 0.01f);
    EXPECT_LT (peakInMiddle (zeroPhaseBandFilter (sine (12000.0, 44100), 44100.0, 250.0, 3000.0)), 1.0e-4f);
}

TEST (BandFilter, ZeroPhaseKeepsAPeakInPlace)
{
    std::vector<float> x (8192, 0.0f);
    x[4000] = 1.0f;
    const auto y = zeroPhaseBandFilter (x, 44100.0, 250.0, 3000.0);
    const auto peak = std::max_element (y.begin(), y.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (peak - y.begin(), 4000);
}

TEST (BandFilter, HighPassTakesPartOnlyAboveOneHertz)
{
    std::vector<float> dc (44100, 1.0f);
    auto lowOnly = dc;
    runBandFilterPass (lowOnly, 44100.0, 1.0, 5000.0, false);
    EXPECT_NEAR (lowOnly.back(), 1.0f, 1.0e-4f);

    auto banded = dc;
    runBandFilterPass (banded, 44100.0, 1.01, 5000.0, false);
    EXPECT_LT (std::abs (banded.back()), 0.05f);
}

// The lane-parallel form must give every band exactly what the single-band filter gives,
// whatever the mix of bands with and without high-pass sections.
// Short signals and whole loops take different paths (buffered and in place): both included.
TEST (BandFilter, SeveralBandsAtOnceMatchOneAtATime)
{
    for (size_t length : { (size_t) 5000, (size_t) 300000 })
    {
        SCOPED_TRACE (length);
        std::vector<float> x (length);
        XorshiftRng rng { 2024 };
        for (auto& v : x)
            v = rng.uniform (-1.0f, 1.0f);

        const std::vector<BandEdges> bands { { 30, 250 }, { 250, 3000 }, { 1, 500 }, { 3000, 16000 }, { 100, 30000 }, { 0, 8000 } };
        const auto together = zeroPhaseBandFilters (x.data(), (int) x.size(), 44100.0, bands);
        ASSERT_EQ (together.size(), bands.size());
        for (size_t b = 0; b < bands.size(); ++b)
        {
            SCOPED_TRACE (b);
            EXPECT_EQ (together[b], zeroPhaseBandFilter (x, 44100.0, bands[b].highPassHz, bands[b].lowPassHz));
        }
    }
}
