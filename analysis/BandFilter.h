#pragma once

// Fourth-order Butterworth band filter (two high-pass and two low-pass sections) run once
// per pass; forward then backward gives a zero-phase, eighth-order magnitude response.

#include <vector>

// The high-pass sections take part only when highPassHz > 1; the low-pass always runs.
void runBandFilterPass (std::vector<float>& data, double sampleRate, double highPassHz, double lowPassHz, bool backward);

std::vector<float> zeroPhaseBandFilter (std::vector<float> x, double sampleRate, double highPassHz, double lowPassHz);

struct BandEdges
{
    double highPassHz, lowPassHz;
};

// zeroPhaseBandFilter of one signal for several bands at once (bands share SIMD lanes, so this
// costs about as much as a single band); each output is identical to zeroPhaseBandFilter's.
std::vector<std::vector<float>> zeroPhaseBandFilters (const float* x, int n, double sampleRate, const std::vector<BandEdges>& bands);

// A window of samples [from, to), as offsets from a sample of the signal.
struct SampleWindow
{
    int from, to;
};

// The RMS of x band-filtered to [highPassHz, lowPassHz] over each window around sample `at`
// (read as rangeRms reads a range: clipped to the signal). Only the stretch the windows span is
// filtered, with `margin` samples on either side (clipped to the signal) for the filter to
// settle, so a measurement costs the same wherever it falls in a long loop.
std::vector<float> bandRmsAround (const std::vector<float>& x, int at, double sampleRate, double highPassHz,
                                  double lowPassHz, const std::vector<SampleWindow>& windows, int margin);
