/*
 * Turns one drum hit into a fixed feature vector. ThreeBandSplit filters the whole signal once
 * into three bands, and extractFeatures can then be called for each onset of that signal;
 * computeHitFeatures does both steps for a single hit. Each band gets an RMS envelope profile that
 * starts 441 samples before the onset. The band with the strongest peak supplies the
 * envelope-shape, crest and zero-crossing features. The spectrum, mel cepstrum and pitch come from
 * the unfiltered samples, using the FFT, buffers and mel filterbank held in the shared
 * FeatureContext.
 */
#include "analysis/HitFeatures.h"

#include "analysis/BandFilter.h"
#include "dsp/DspRoutines.h"
#include "analysis/FeatureContext.h"
#include "analysis/HitPitch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double sampleRate = 44100.0;
// About one envelope frame per millisecond at 44.1 kHz, so the frame counts below read as
// milliseconds.
constexpr int hop = 44;
// Ten frames of 44 samples, which puts the onset at frame 10.
constexpr int preRoll = 441;  // samples of envelope before the onset
constexpr int onsetFrame = 10; // frame centred one sample before the onset
constexpr int spectrumBins = 513;
constexpr double binHz = 43.06640625; // 44100 / 1024

// clang-format off
constexpr double bandEdges[3][2] = { {   30.0,   300.0 },
                                     {  300.0,  3000.0 },
                                     { 3000.0, 16000.0 } };

// First and last bin of the seven spectral bands of the 1024-point spectrum.
constexpr int shareBands[7][2] = { {   1,   1 }, {   2,   5 }, {   6,  17 }, {  18,  45 },
                                   {  46, 115 }, { 116, 231 }, { 232, 463 } };
// clang-format on

int clampWindow (int windowSamples)
{
    // Keeps the analysis window between 20 ms and 250 ms. This also guarantees the envelope has
    // the eight pre-onset floor frames that dominantPeakProfile reads.
    return std::clamp (windowSamples, 882, 11025);
}

// Far beyond any signal; keeps the offsets taken from the onset (up to 11466 samples either
// way) inside int.
int clampOnset (int onsetSample)
{
    return std::clamp (onsetSample, -(1 << 30), 1 << 30);
}

float toDb (float v)
{
    // The 1e-9 floor turns zero or negative input into -180 dB instead of minus infinity.
    return 20.0f * std::log10 (std::max (1.0e-9f, v));
}

float averageSlopeAfterPeak (const BandEnvelopeProfile& p)
{
    // The level at the last frame (in dB relative to the peak) spread over the frames since the
    // peak. The max with 1 avoids a division by zero when the last frame is the peak. Example: -30
    // dB at 60 frames after the peak gives -0.5 dB per frame.
    return p.levelDb[(size_t) p.lastFrame] / (float) std::max (1, p.lastFrame - p.peakFrame);
}

float attackFrames (const BandEnvelopeProfile& p)
{
    const auto& d = p.levelDb;
    const int peak = p.peakFrame;
    // a is the first frame at or above -20 dB and b the first within 0.9 dB of the peak, both
    // searched from the onset frame to the peak. Example: -20 dB is reached at frame 11 and -0.9
    // dB at frame 14, so the rise takes 3 frames. The peak frame itself is 0 dB, so both searches
    // stop there at the latest.
    int a = onsetFrame, b = peak;
    if (peak >= onsetFrame)
    {
        for (int k = onsetFrame; k <= peak; ++k)
            if (d[(size_t) k] >= -20.0f)
            {
                a = k;
                break;
            }
        for (int k = onsetFrame; k <= peak; ++k)
            if (d[(size_t) k] >= -0.9f)
            {
                b = k;
                break;
            }
    }
    return (float) std::max (0, b - a);
}

// Peaks that rise again after a dip of more than 2 dB (flams, claps, rattles).
int countReattacks (const BandEnvelopeProfile& p)
{
    const auto& d = p.levelDb;
    // The next frame is read too, so the scan stops one frame before the envelope's end. It also
    // stops at frame 55, about 45 ms after the onset.
    const int last = std::min (55, p.lastFrame - 1);
    float runningMin = 1.0e9f;
    // Starting at -10 keeps the first candidate, at frame 11 or later, clear of the 4-frame
    // spacing test.
    int peakFrame = -10;
    float peakLevel = 0.0f;
    int count = 0;

    for (int c = 11; c <= last; ++c)
    {
        const float v = d[(size_t) c];
        runningMin = std::min (runningMin, v);
        // A candidate is a local maximum within 10 dB of the main peak and at least 4 frames after
        // the last peak kept.
        const bool candidate = v > d[(size_t) c - 1] && v >= d[(size_t) c + 1] && v > -10.0f && c - peakFrame >= 4;
        if (! candidate)
            continue;

        // The first candidate always counts, so a single clean hit gives 1. A later one counts
        // only if the envelope dipped more than 2 dB below the quieter of the two peaks. Example:
        // peaks at -1 dB and -2 dB with a -5 dB trough between them: -5 < -4, so the count becomes
        // 2. A louder peak without such a dip replaces the last one without counting.
        if (count == 0 || runningMin < std::min (v, peakLevel) - 2.0f)
        {
            ++count;
            peakFrame = c;
            peakLevel = v;
            runningMin = 1.0e9f;
        }
        else if (v > peakLevel)
        {
            peakFrame = c;
            peakLevel = v;
        }
    }
    return count;
}

struct CrestAndCrossings
{
    float crestDb = 0.0f;
    float crossingRate = 0.0f;
};

CrestAndCrossings measureCrestAndCrossings (const std::vector<float>& x, int onsetSample, int e)
{
    CrestAndCrossings r;
    const long n = (long) x.size();
    const long s = std::max (0, onsetSample);

    // Crest is peak over RMS, measured on at most 2205 samples (50 ms) of the window, starting at
    // the onset or at sample 0 if the onset is negative. It is clamped to 0-30 dB. Both values
    // stay 0 when the onset lies past the end.
    const long end = std::min (n, s + std::min (e, 2205));
    if (end > s)
    {
        double sum = 0.0;
        float peak = 0.0f;
        for (long i = s; i < end; ++i)
        {
            sum += (double) x[(size_t) i] * (double) x[(size_t) i];
            peak = std::max (peak, std::abs (x[(size_t) i]));
        }
        const float rms = (float) std::sqrt (sum / (double) (end - s));
        r.crestDb = std::clamp (toDb (peak) - toDb (rms), 0.0f, 30.0f);
    }

    int crossings = 0, pairs = 0;
    // Up to 1101 neighbouring pairs (25 ms). A sample of exactly zero counts as positive.
    for (long j = 1; j <= 1101 && s + j < n; ++j)
    {
        ++pairs;
        if ((x[(size_t) (s + j - 1)] >= 0.0f) != (x[(size_t) (s + j)] >= 0.0f))
            ++crossings;
    }
    if (pairs > 0)
        r.crossingRate = (float) crossings / (float) pairs;
    return r;
}

// The mean pre-onset-whitened magnitude spectrum of up to three 1024-sample frames.
void hitSpectrum (const ThreeBandSplit& split, int onsetSample, int e, FeatureContext& context, float* mag)
{
    auto& pre = context.spectrumPre;
    auto& cur = context.spectrumCur;
    const float* x = split.samples;
    const int n = split.numSamples;
    auto& fft = context.fft1024;

    // The reference frame ends 88 samples before the onset. Its power, scaled by 0.9, is
    // subtracted from each later frame, so steady sound that was already present is removed from
    // the hit's spectrum.
    powerSpectrum (fft, x, n, onsetSample - 1112, 1024, pre, context);

    double acc[spectrumBins] = {};
    int framesUsed = 0;
    for (const int offset : { -132, 264, 749 })
    {
        // The first frame is always taken. Each later frame is taken only if it ends inside the
        // window. Example: e = 882 gives one frame, e = 1288 gives two, and e = 1773 or more gives
        // three.
        if (framesUsed > 0 && offset + 1024 > e)
            break;
        powerSpectrum (fft, x, n, onsetSample + offset, 1024, cur, context);
        for (int k = 0; k < spectrumBins; ++k)
            acc[k] += (double) std::max (0.0f, cur[(size_t) k] - 0.9f * pre[(size_t) k]);
        ++framesUsed;
    }

    // Averages power over the frames used and takes the square root, so mag holds magnitudes.
    for (int k = 0; k < spectrumBins; ++k)
        mag[k] = (float) std::sqrt (acc[k] / (double) std::max (1, framesUsed));
}

void writeSpectralFeatures (const float* mag, const MelFilterbank& mel, FeatureVector& f)
{
    double s0 = 0.0, weighted = 0.0, total = 0.0;
    // Bin 0 (DC) is skipped in every sum here.
    for (int k = 1; k < spectrumBins; ++k)
    {
        s0 += mag[k];
        weighted += (double) ((float) k * mag[k]);
        total += (double) mag[k] * (double) mag[k];
    }

    double centroid = 0.0, spread = 0.0;
    // When the spectrum is silent, centroid and spread stay 0. The 30 Hz floor below then turns
    // them into log2(30).
    if (s0 > 1.0e-9)
    {
        centroid = binHz * weighted / s0;
        double spreadSum = 0.0;
        for (int k = 1; k < spectrumBins; ++k)
        {
            const double dev = binHz * k - centroid;
            spreadSum += dev * dev * (double) mag[k];
        }
        spread = std::sqrt (spreadSum / s0);
    }

    double r15 = 0.0, r85 = 0.0, running = 0.0;
    for (int k = 1; k < spectrumBins; ++k)
    {
        running += (double) mag[k] * (double) mag[k];
        // These are the first bins where the running power reaches 15 % and 85 % of the total.
        // With zero total power both already hold at bin 1, which gives 43 Hz.
        if (r15 == 0.0 && running >= 0.15 * total)
            r15 = binHz * k;
        if (r85 == 0.0 && running >= 0.85 * total)
            r85 = binHz * k;
    }

    double logSum = 0.0, linSum = 0.0;
    // Bins 2-370 span about 86 Hz to 15.9 kHz. Flatness is log10 of the geometric over the
    // arithmetic mean power: 0 for a flat spectrum, more negative the more tonal it is.
    for (int k = 2; k <= 370; ++k)
    {
        const double p = (double) mag[k] * (double) mag[k] + 1.0e-12;
        logSum += std::log (p);
        linSum += p;
    }
    const double flatness = std::log10 (std::exp (logSum / 369.0) / (linSum / 369.0));

    double energies[7];
    double sumEnergies = 0.0;
    for (int b = 0; b < 7; ++b)
    {
        double e = 0.0;
        for (int k = shareBands[b][0]; k <= shareBands[b][1]; ++k)
            e += (double) mag[k] * (double) mag[k];
        energies[b] = e;
        sumEnergies += e;
    }
    // The 1e-12 keeps silence from dividing by zero. The 0.002 added in log10 further down caps
    // each band's share at about -2.7.
    const double u = 1.0e-12 + sumEnergies;

    float melEnergies[MelFilterbank::numMelBands], logMel[MelFilterbank::numMelBands], cepstrum[7];
    mel.bandEnergies (mag, melEnergies);
    for (int b = 0; b < MelFilterbank::numMelBands; ++b)
        logMel[b] = std::log (melEnergies[b] + 1.0e-6f);
    // Cepstral coefficient 0, the overall level, is skipped further down; coefficients 1-6 are
    // kept, scaled by 1/10.
    computeMfccDct (logMel, cepstrum);

    double peakSum = 0.0;
    float peakMax = 0.0f;
    for (int k = 46; k <= 370; ++k)
    {
        const float p = mag[k] * mag[k];
        peakSum += p;
        peakMax = std::max (peakMax, p);
    }
    // Bins 46-370 are 325 bins covering about 2-16 kHz. Peakiness is the strongest bin's power
    // over their mean, in dB divided by 10. Example: all power in one bin gives 10·log10(325) =
    // 25.1 dB, stored as 2.51; a flat spectrum gives 0.
    const float peakiness = peakSum > 1.0e-12 ? (float) (10.0 * std::log10 (peakMax / (peakSum / 325.0))) / 10.0f : 0.0f;

    using namespace FeatureSlot;
    f[FeatureSlot::centroid] = std::log2 (std::max (30.0f, (float) centroid));
    f[FeatureSlot::spread] = std::log2 (std::max (30.0f, (float) spread));
    f[rolloff85] = std::log2 (std::max (43.0f, (float) r85));
    f[rolloff15] = std::log2 (std::max (43.0f, (float) r15));
    f[FeatureSlot::flatness] = (float) flatness;
    for (int b = 0; b < 7; ++b)
        f[bandShare0 + b] = (float) std::log10 (energies[b] / u + 0.002);
    for (int i = 1; i <= 6; ++i)
        f[mfcc1 + i - 1] = cepstrum[i] / 10.0f;
    f[FeatureSlot::peakiness] = peakiness;
}
} // namespace

ThreeBandSplit::ThreeBandSplit (const float* samplesIn, int numSamplesIn)
    : samples (samplesIn),
      numSamples (samplesIn != nullptr ? std::max (0, numSamplesIn) : 0)
{
    // A decaying hit drives the recursive filters into subnormal numbers, which cost a
    // hundredfold on x86 and whose handling would otherwise depend on the calling thread.
    const juce::ScopedNoDenormals noDenormals;
    // The three bands share one SIMD pass; each is bit for bit its own zeroPhaseBandFilter.
    std::vector<BandEdges> edges;
    for (int b = 0; b < 3; ++b)
        edges.push_back ({ bandEdges[b][0], bandEdges[b][1] });
    auto filtered = zeroPhaseBandFilters (samples, numSamples, sampleRate, edges);
    for (int b = 0; b < 3; ++b)
        band[b] = std::move (filtered[(size_t) b]);
}

int bandEnvelopeWindow (int band)
{
    // Lower bands get longer RMS windows: 440, 176 and 66 samples. Any band index of 0 or less
    // takes the low band's window.
    return band <= 0 ? 440 : (band == 1 ? 176 : 66);
}

std::vector<float> bandEnvelope (const std::vector<float>& bandSignal, int start, int n, int band)
{
    n = std::max (0, n);
    // Positions outside the signal read as zero, so frame k always lies k·44 samples after start,
    // even at the signal's edges.
    std::vector<float> buffer ((size_t) n, 0.0f);
    const long size = (long) bandSignal.size();
    for (long i = 0; i < n; ++i)
    {
        const long pos = (long) start + i;
        if (pos >= 0 && pos < size)
            buffer[(size_t) i] = bandSignal[(size_t) pos];
    }
    return computeRmsEnvelope (buffer.data(), n, bandEnvelopeWindow (band), hop);
}

BandEnvelopeProfile dominantPeakProfile (const std::vector<float>& bandSignal, int onsetSample, int e, int band)
{
    e = clampWindow (e);
    onsetSample = clampOnset (onsetSample);
    // Starting 441 samples early puts the onset at frame 10 and frames 1-8 wholly before it.
    const std::vector<float> env = bandEnvelope (bandSignal, onsetSample - preRoll, e + preRoll, band);
    const int numFrames = (int) env.size();

    // Frames 1 to 8 lie wholly before the onset: their mean power is the noise floor.
    double floorSum = 0.0;
    for (int k = 1; k <= 8; ++k)
        floorSum += (double) env[(size_t) k] * (double) env[(size_t) k];
    const float floorPower = (float) (0.125 * floorSum);

    std::vector<float> cleaned ((size_t) numFrames);
    for (int k = 0; k < numFrames; ++k)
        cleaned[(size_t) k] = std::sqrt (std::max (env[(size_t) k] * env[(size_t) k] - 0.9f * floorPower, 0.0f));

    BandEnvelopeProfile p;
    p.lastFrame = numFrames - 1;
    // The peak is searched over one frame per millisecond of window, at most 40, from frame 10 to
    // that count plus 11. Example: e = 882 (20 ms) searches frames 10-31. Ties keep the earliest
    // frame. Frames after the search can lie above the peak.
    const int searchFrames = (int) std::min (e * 1000.0 / sampleRate, 40.0);
    const int searchEnd = std::min (searchFrames + 11, p.lastFrame);
    p.peakFrame = onsetFrame;
    for (int k = onsetFrame; k <= searchEnd; ++k)
        if (cleaned[(size_t) k] > cleaned[(size_t) p.peakFrame])
            p.peakFrame = k;

    const float peak = cleaned[(size_t) p.peakFrame];
    // The floored magnitude only guards the dB division. peakPower uses the raw peak and can be 0,
    // which extractFeatures checks for.
    p.peakMagnitude = std::max (1.0e-9f, peak);
    p.peakPower = peak * peak;
    p.levelDb.resize ((size_t) numFrames);
    for (int k = 0; k < numFrames; ++k)
        p.levelDb[(size_t) k] = 20.0f * std::log10 (std::max (1.0e-9f, cleaned[(size_t) k]) / p.peakMagnitude);
    return p;
}

float levelAfterPeak (const BandEnvelopeProfile& p, int framesAfterPeak)
{
    const int target = p.peakFrame + framesAfterPeak;
    if (target <= p.lastFrame)
        return std::clamp (p.levelDb[(size_t) target], -80.0f, 0.0f);

    // Past the envelope's end, the level is extrapolated from the last frame at the average slope,
    // which is never allowed to rise. Example: -30 dB at 40 frames after the peak is -0.75 dB per
    // frame, so 30 frames further gives -52.5 dB.
    const float slope = std::min (averageSlopeAfterPeak (p), 0.0f);
    return std::clamp (p.levelDb[(size_t) p.lastFrame] + (float) (target - p.lastFrame) * slope, -80.0f, 0.0f);
}

float decayLengthFromEnvelope (const BandEnvelopeProfile& p)
{
    // The decay is the number of frames until the level first falls below -20 dB.
    for (int f = p.peakFrame + 1; f <= p.lastFrame; ++f)
        if (p.levelDb[(size_t) f] < -20.0f)
            return (float) (f - p.peakFrame);

    const float slope = averageSlopeAfterPeak (p);
    // Without a -20 dB crossing, the decay is the time the average slope would take to fall 20 dB:
    // -0.1 dB per frame gives 200 frames. Slopes flatter than -0.02 dB per frame, and the cap,
    // give 1000.
    return slope < -0.02f ? std::min (20.0f / -slope, 1000.0f) : 1000.0f;
}

FeatureVector extractFeatures (const ThreeBandSplit& split, int onsetSample, int windowSamples)
{
    using namespace FeatureSlot;
    const juce::ScopedNoDenormals noDenormals;
    const int e = clampWindow (windowSamples);
    onsetSample = clampOnset (onsetSample);
    FeatureContext& context = getFeatureContext();
    FeatureVector f;

    BandEnvelopeProfile profiles[3];
    float maxPower = 0.0f, dominantPower = -1.0f;
    int dominant = 0;
    // The strongest band wins, and ties keep the lower band. Band 0 wins when every peak is zero.
    for (int b = 0; b < 3; ++b)
    {
        profiles[b] = dominantPeakProfile (split.band[b], onsetSample, e, b);
        maxPower = std::max (maxPower, profiles[b].peakPower);
        if (profiles[b].peakPower > dominantPower)
        {
            dominantPower = profiles[b].peakPower;
            dominant = b;
        }
    }

    const BandEnvelopeProfile& dom = profiles[dominant];
    // Envelope features are compressed: frame counts as log10(n + 1), levels after the peak
    // divided by 60, reattacks capped at 10.
    f[attack] = std::log10 (attackFrames (dom) + 1.0f);
    f[decay] = std::log10 (decayLengthFromEnvelope (dom) + 1.0f);
    f[level30] = levelAfterPeak (dom, 30) / 60.0f;
    f[level80] = levelAfterPeak (dom, 80) / 60.0f;
    f[reattacks] = (float) std::min (countReattacks (dom), 10);

    // A band far below the loudest one has no decay worth measuring. Its decay fades out over
    // 20 dB instead of switching off at one level, so that a recorded hit whose band sits near
    // the edge is not thrown across classes by a fraction of a dB.
    const auto bandDecay = [&] (int b) {
        if (! (maxPower > 0.0f) || ! (profiles[b].peakPower > 0.0f))
            return 0.0f;
        const float belowDb = 10.0f * std::log10 (profiles[b].peakPower / maxPower);
        // Presence is 1 within 15 dB of the loudest band and 0 from 35 dB below it. Example: 25 dB
        // below gives 0.5, which halves the log decay.
        const float presence = std::clamp ((belowDb + 35.0f) / 20.0f, 0.0f, 1.0f);
        return presence > 0.0f ? presence * std::log10 (decayLengthFromEnvelope (profiles[b]) + 1.0f) : 0.0f;
    };
    f[lowDecay] = bandDecay (0);
    f[highDecay] = bandDecay (2);

    const CrestAndCrossings cc = measureCrestAndCrossings (split.band[dominant], onsetSample, e);
    f[crest] = cc.crestDb / 10.0f;
    f[zeroCrossingRate] = cc.crossingRate;

    float mag[spectrumBins];
    hitSpectrum (split, onsetSample, e, context, mag);
    writeSpectralFeatures (mag, context.mel, f);

    float p1 = 0.0f, s1 = 0.0f, p2 = 0.0f, s2 = 0.0f;
    // The early pitch is read 1-21 ms after the onset. The late pitch starts at 40 ms and needs
    // 1764 samples inside the window, which is why e must be at least 2647.
    estimateHitPitch (split.samples, split.numSamples, onsetSample + 44, 882, p1, s1, context);
    const bool hasLate = e >= 2647;
    if (hasLate)
        estimateHitPitch (split.samples, split.numSamples, onsetSample + 1764, 1764, p2, s2, context);
    const bool earlyValid = s1 > 0.2f && p1 > 0.0f;
    const bool lateValid = hasLate && s2 > 0.2f && p2 > 0.0f;

    // The late pitch is preferred because the tail settles. A strength of 0.2 or less discards an
    // estimate.
    f[pitch] = lateValid ? std::log2 (p2) : (earlyValid ? std::log2 (p1) : 0.0f);
    f[tonality] = std::max (lateValid ? s2 : 0.0f, earlyValid ? s1 : 0.0f);
    // Glide is in octaves and positive when the pitch falls: 200 Hz early and 100 Hz late gives 1.
    f[pitchGlide] = earlyValid && lateValid ? std::clamp (std::log2 (p1 / p2), -1.0f, 4.0f) : 0.0f;
    // Where the energy lies between the low (0) and the high band (1), weighted by each band's
    // peak amplitude: a hit with two bands of nearly equal strength sits between them instead
    // of jumping to whichever wins by a hair.
    double weighted = 0.0, amplitude = 0.0;
    for (int b = 0; b < 3; ++b)
    {
        const double a = std::sqrt ((double) std::max (0.0f, profiles[b].peakPower));
        // Band weights are 0, 0.5 and 1. Example: equal low and high amplitudes with a silent mid
        // band give 0.5.
        weighted += a * 0.5 * b;
        amplitude += a;
    }
    f[dominantBand] = amplitude > 0.0 ? (float) (weighted / amplitude) : 0.0f;
    return f;
}

FeatureVector computeHitFeatures (const float* samples, int numSamples, int onsetSample, int windowSamples)
{
    // Filters the whole signal on every call. For many onsets of one signal, building one
    // ThreeBandSplit and calling extractFeatures for each onset avoids repeating that work.
    const ThreeBandSplit split (samples, numSamples);
    return extractFeatures (split, onsetSample, windowSamples);
}
