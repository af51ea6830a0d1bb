/*
 * Measures a hit's decay, pitch and attack flatness, then turns the difference between a reference
 * hit and a render of a patch into macros. Every measurement starts from an RMS envelope, and
 * findHitPeak and findDecayEnd find the peak and 20 dB point that both decay and pitch use.
 * fitPatchMacros cleans and resamples the reference, measures it with measureSound, renders the
 * clamped patch, measures the render the same way and compares the two.
 */
#include "engine/PatchFitting.h"

#include "dsp/DspRoutines.h"
#include "dsp/RealFft.h"
#include "engine/DrumSynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Every frame, lag and bin count below assumes this rate; the reference is resampled to it and the
// patch rendered at it.
constexpr double measureRate = 44100.0;
// At 44100 Hz the window is 4 ms and the hop 1 ms, so a frame index counts milliseconds.
constexpr int envWindow = 176;
constexpr int envHop = 44;
constexpr int peakSearchFrames = 50;   // frames 0..50: the first 50 ms of the window
constexpr int nextHitGapFrames = 40;   // 40 ms: a hit's own bursts and flams stay one hit
constexpr int minReferenceSamples = 256;

std::vector<float> envelopeOf (const float* x, int n)
{
    // A null pointer goes on with a count of zero, and a negative count is raised to zero.
    if (x == nullptr)
        n = 0;
    return computeRmsEnvelope (x, std::max (0, n), envWindow, envHop);
}

// First maximum among the frames near the start, where the window's own hit peaks.
int findHitPeak (const std::vector<float>& env) noexcept
{
    // The limit falls to the last frame for short envelopes; the strict > keeps the earliest of
    // equal maxima.
    const int last = std::min ((int) env.size() - 1, peakSearchFrames);
    int p = 0;
    for (int i = 1; i <= last; ++i)
        if (env[(size_t) i] > env[(size_t) p])
            p = i;
    return p;
}

bool isTwentyDbBelow (float value, float top) noexcept
{
    // The value is floored so a silent frame still gives a finite log; e.g. 0.05 against a top of
    // 1 is about -26 dB, below the line, while exactly 0.1 is not.
    return 20.0f * std::log10 (std::max (1e-9f, value) / top) < -20.0f;
}

// First frame after p more than 20 dB below the peak, or -1.
int findDecayEnd (const std::vector<float>& env, int p) noexcept
{
    // Flooring the top keeps the ratio from dividing by zero when the peak frame is silent.
    const float top = std::max (1e-9f, env[(size_t) p]);
    for (int i = p + 1; i < (int) env.size(); ++i)
        if (isTwentyDbBelow (env[(size_t) i], top))
            return i;
    return -1;
}
} // namespace

void estimatePitchByAutocorrelation (const float* x, int n, int start, int length, float& pitchHz,
                                     float& confidence)
{
    pitchHz = 0.0f;
    confidence = 0.0f;
    // The end is checked in 64 bits so start + length cannot overflow int.
    if (x == nullptr || start < 0 || length <= 0 || (std::int64_t) start + length >= (std::int64_t) n)
        return;

    // Removing the mean keeps a DC offset from raising the correlation at every lag.
    double mean = 0.0;
    for (int j = 0; j < length; ++j)
        mean += x[start + j];
    mean /= length;
    std::vector<float> w ((size_t) length);
    for (int j = 0; j < length; ++j)
        w[(size_t) j] = (float) (x[start + j] - mean);

    // Lag 1470 is 30 Hz at 44100 Hz; a window of 30 samples or fewer cannot reach lag 30 and gives
    // no estimate.
    const int maxLag = std::min (length - 1, 1470);
    if (maxLag <= 29)
        return;

    double energy = 0.0;
    for (float v : w)
        energy += (double) v * v;
    if (energy < 1e-9)
        return;

    // r[k] is the correlation at lag k over the total energy, so r[0] is 1; the direct sum costs
    // about length × maxLag multiply-adds.
    std::vector<double> r ((size_t) maxLag + 1);
    for (int k = 0; k <= maxLag; ++k)
    {
        double sum = 0.0;
        for (int j = 0; j + k < length; ++j)
            sum += (double) w[(size_t) (j + k)] * w[(size_t) j];
        r[(size_t) k] = sum / energy;
    }

    // Walking down from lag 0 to the first local minimum keeps the search below off the main lobe
    // around lag 0.
    int i = 1;
    while (i < maxLag && r[(size_t) i] < r[(size_t) (i - 1)])
        ++i;

    int m = -1;
    // The highest positive value from there on, never below lag 29 (about 1.5 kHz), is the period;
    // under 0.25 it counts as no clear period.
    for (int k = std::max (i, 29); k <= maxLag; ++k)
        if (r[(size_t) k] > 0.0 && (m < 0 || r[(size_t) k] > r[(size_t) m]))
            m = k;
    if (m < 0 || r[(size_t) m] < 0.25)
        return;
    const double best = r[(size_t) m];

    double d = 0.0;
    // A parabola through the peak and its neighbours refines the lag, held to ±1; e.g. r = 0.5,
    // 0.8, 0.6 gives den = -0.5 and d = 0.5·(-0.1)/(-0.5) = 0.1.
    if (m > 29 && m < maxLag)
    {
        const double a = r[(size_t) (m - 1)], b = r[(size_t) m], c = r[(size_t) (m + 1)];
        const double den = a - 2.0 * b + c;
        if (std::abs (den) > 1e-9)
            d = std::clamp (0.5 * (a - c) / den, -1.0, 1.0);
    }

    // E.g. m = 100 and d = 0.1 give 44100 / 100.1 ≈ 440.6 Hz.
    pitchHz = (float) (measureRate / (m + d));
    confidence = (float) std::clamp (best, 0.0, 1.0);
}

void measurePitch (const float* x, int n, float& pitchHz, float& confidence)
{
    pitchHz = 0.0f;
    confidence = 0.0f;
    const auto env = envelopeOf (x, n);
    const int frames = (int) env.size();
    if (frames < 4)
        return;

    const int p = findHitPeak (env);
    const int decayEnd = findDecayEnd (env, p);
    // With no 20 dB point the last frame ends the span.
    const int end = decayEnd >= 0 ? decayEnd : frames - 1;
    const int len = std::max (end - p, 1);

    // The window sits in the decay, starting 45% of the way from the peak and spanning a quarter
    // of the span (6 to 40 frames); e.g. peak 5 and end 105 give start 2200 and length 1100
    // samples.
    const int start = (p + (int) std::floor (0.45 * len)) * envHop;
    const int length = std::clamp ((int) (0.25 * len), 6, 40) * envHop;

    float p1 = 0.0f, c1 = 0.0f;
    estimatePitchByAutocorrelation (x, n, start, length, p1, c1);
    if (c1 >= 0.35f)
    {
        pitchHz = p1;
        confidence = c1;
        return;
    }

    float p2 = 0.0f, c2 = 0.0f;
    // Otherwise a fixed window from 2 ms to about 18 ms is tried, and the larger confidence wins;
    // if both are 0 the pitch stays 0.
    estimatePitchByAutocorrelation (x, n, 88, 705, p2, c2);
    if (c2 > 0.0f)
    {
        pitchHz = p2;
        confidence = c2;
    }
    if (c1 > confidence)
    {
        pitchHz = p1;
        confidence = c1;
    }
}

float measureFlatness (const float* x, int n)
{
    // Only the first 1323 samples (30 ms) count; the FFT size is the next power of two from 1024,
    // so 1323 samples give order 11, 2048 points, zero-padded.
    const int m = x == nullptr ? 0 : std::min (n, 1323);
    if (m < 512)
        return 0.5f;

    int order = 10;
    while ((1 << order) < m && order < 13)
        ++order;
    const int size = 1 << order;

    std::vector<float> frame ((size_t) size, 0.0f);
    for (int j = 0; j < m; ++j)
        frame[(size_t) j] = (0.5f - 0.5f * std::cos (6.2831855f * (float) j / (float) m)) * x[j];

    RealFft fft (order);
    std::vector<float> re ((size_t) size / 2 + 1), im ((size_t) size / 2 + 1);
    fft.forward (frame.data(), re.data(), im.data());

    // With 2048 points a bin is about 21.5 Hz, so bins 4 to 556 cover 100 Hz to 12 kHz.
    const double binHz = measureRate / size;
    const int k0 = (int) (100.0 / binHz);
    const int k1 = std::min ((int) (12000.0 / binHz), size / 2 + 1);
    double sum = 0.0, logSum = 0.0;
    int count = 0;
    for (int k = k0; k < k1; ++k)
    {
        // The small offset keeps the log finite on empty bins.
        const double power = (double) re[(size_t) k] * re[(size_t) k] + (double) im[(size_t) k] * im[(size_t) k] + 1e-12;
        sum += power;
        logSum += std::log (power);
        ++count;
    }
    if (count == 0 || sum <= 0.0)
        return 0.5f;
    // Geometric over arithmetic mean: 1 for a flat, noise-like spectrum, near 0 when a few bins
    // hold the power.
    return (float) std::clamp (std::exp (logSum / count) / (sum / count), 0.0, 1.0);
}

SoundMeasure measureSound (const float* x, int n)
{
    SoundMeasure measure;
    const auto env = envelopeOf (x, n);
    const int frames = (int) env.size();
    const int p = findHitPeak (env);
    const int decayEnd = findDecayEnd (env, p);
    // E.g. peak 3 and 20 dB point 83 give 80 frames; without that point the frames to the end
    // count, at least one.
    measure.decayFrames = (float) (decayEnd >= 0 ? decayEnd - p : std::max (frames - p - 1, 1));

    measurePitch (x, n, measure.pitchHz, measure.pitchConfidence);
    measure.flatness = measureFlatness (x, n);
    return measure;
}

int findNextHitStart (const float* x, int n)
{
    const auto env = envelopeOf (x, n);
    const int frames = (int) env.size();
    const int p = findHitPeak (env);
    const float top = env[(size_t) p];
    if (top <= 0.0f)
        return std::max (0, n);

    // The quietest point of the first hit's tail so far: a new attack has to rise well above
    // it, so the wobble of a decaying noise tail never reads as a hit.
    float tailMin = top;
    for (int i = p + 1; i < frames; ++i)
    {
        const float v = env[(size_t) i];
        // tailMin is updated after the test, so a frame is compared only with the tail before it.
        if (i >= p + nextHitGapFrames && v > 4.0f * tailMin && v > 0.1f * top)
        {
            int start = i;
            // The edge is walked back to its foot but never into the first hit's peak; frame times
            // hop gives the sample, capped at n.
            while (start > p + 1 && env[(size_t) (start - 1)] < env[(size_t) start])
                --start;
            return std::min (start * envHop, n);
        }
        tailMin = std::min (tailMin, v);
    }
    return std::max (0, n);
}

PatchMacros fitPatchMacros (const SynthPatch& patch, const float* samples, int numSamples, double sampleRate)
{
    PatchMacros result;
    if (samples == nullptr || numSamples <= 0)
        return result;
    // A non-finite or non-positive rate is taken as 44100 Hz.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = measureRate;

    // The reference is user audio: a non-finite sample would poison every sum below.
    std::vector<float> reference (samples, samples + numSamples);
    for (float& s : reference)
        if (! std::isfinite (s))
            s = 0.0f;
    // Rates within half a hertz of 44100 are used as they are.
    if (std::abs (sampleRate - measureRate) > 0.5)
        reference = resample (reference.data(), (int) reference.size(), sampleRate, measureRate);
    if ((int) reference.size() < minReferenceSamples)
        return result;

    const SoundMeasure ref = measureSound (reference.data(), (int) reference.size());

    SynthPatch rendered = patch;
    clampPatch (rendered);
    // Renders 88200 samples, two seconds, of the clamped patch at the measuring rate.
    const auto render = renderPatch (rendered, measureRate, 88200, 1.0f, 0.0f, 1.0f, 12345u);
    const SoundMeasure pat = measureSound (render.data(), (int) render.size());

    // E.g. 120 reference frames against 60 rendered give decay 2; the render's length is floored
    // at 1 so it never divides by zero.
    result.decay = std::clamp (ref.decayFrames / std::max (pat.decayFrames, 1.0f), 0.15f, 6.0f);
    result.pitched = ref.pitchConfidence > 0.35f;
    // E.g. 220 Hz against 110 Hz gives +12 semitones, held to two octaves either way.
    if (result.pitched && ref.pitchHz > 20.0f && pat.pitchHz > 20.0f)
        result.tune = std::clamp (12.0f * std::log2 (ref.pitchHz / pat.pitchHz), -24.0f, 24.0f);
    // A reference noisier than the render gives a positive tone.
    result.tone = std::clamp (ref.flatness - pat.flatness, -1.0f, 1.0f);
    return result;
}

SynthPatch fitPatchToSample (const SynthPatch& patch, const float* samples, int numSamples, double sampleRate)
{
    return applyPatchMacros (patch, fitPatchMacros (patch, samples, numSamples, sampleRate));
}
