#include "analysis/OnsetDetection.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "analysis/BandFilter.h"
#include "dsp/DspRoutines.h"
#include "analysis/Spectrogram.h"

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <future>
#include <utility>

namespace
{
constexpr int fftSize = 1024;
constexpr int hopSize = 256;
constexpr double sampleRate = 44100.0;
constexpr double frameRate = sampleRate / hopSize; // 172.265625
constexpr double fineFrameRate = sampleRate / 16.0; // 2756.25
constexpr int numDetectionBands = 3;
constexpr int lastUsedBin = 370;
constexpr float activeThreshold = 0.06f;
// In a stem of one drum, a band whose loudest moment lies this far under the loudest band's
// holds only that drum's leakage and the recording's noise (a shaker's low band, a cymbal's
// rumble), whose flicker the band's own normalisation would turn into onsets.
constexpr float oneDrumQuietBandDb = 20.0f;

// clang-format off
constexpr OnsetBandRange detectionBands[numDetectionBands] = { { 1, 5 }, { 5, 69 }, { 69, 371 } };
constexpr double fineBandEdges[numDetectionBands][2] = { { 30.0, 250.0 }, { 250.0, 3000.0 }, { 3000.0, 16000.0 } };
// clang-format on

// A fourth fine band besides the detection bands, in the filter's free SIMD lane: a snare's
// body (150-300 Hz, under most of the mid band's ringing). Its wires (2-6 kHz) are filtered
// only where a rule asks for them (WireBand).
constexpr int snareBodyBand = numDetectionBands;
constexpr int numFineBands = numDetectionBands + 1;
constexpr double snareBodyEdges[2] = { 150.0, 300.0 };
constexpr double snareWireEdges[2] = { 2000.0, 6000.0 };
constexpr int minStrokeSamplesBeforeTheEnd = 882; // 20 ms

using FineEnvelopes = std::array<std::vector<float>, numFineBands>;

// The band-filtered RMS envelopes (2756.25 frames per second) that attack refinement walks on.
// All four bands share the filter's SIMD lanes, so filtering one costs as much as four.
FineEnvelopes computeFineEnvelopes (const float* x, int n)
{
    // Runs on a thread of its own, which need not inherit the caller's floating-point mode.
    const juce::ScopedNoDenormals noDenormals;
    std::vector<BandEdges> edges;
    for (const auto& e : fineBandEdges)
        edges.push_back ({ e[0], e[1] });
    edges.push_back ({ snareBodyEdges[0], snareBodyEdges[1] });
    const auto filtered = zeroPhaseBandFilters (x, n, sampleRate, edges);
    FineEnvelopes envelopes;
    for (int band = 0; band < numFineBands; ++band)
        envelopes[(size_t) band] = computeRmsEnvelope (filtered[(size_t) band].data(), n, 64, 16);
    return envelopes;
}

// The RMS of a fine envelope over [from, to) seconds: robust where the envelope of a low band
// ripples with the waveform itself.
float fineMean (const std::vector<float>& env, double from, double to)
{
    const long n = (long) env.size();
    const long a = std::clamp ((long) std::floor (from * fineFrameRate), 0L, n);
    const long b = std::clamp ((long) std::ceil (to * fineFrameRate), 0L, n);
    double sum = 0.0;
    for (long i = a; i < b; ++i)
        sum += (double) env[(size_t) i] * (double) env[(size_t) i];
    return a < b ? (float) std::sqrt (sum / (double) (b - a)) : 0.0f;
}

// How far a band rises into a peak at t: the RMS of its quietest 5 ms from `from` (at most
// 45 ms before t) to 5 ms after t, and of its loudest 5 ms within 45 ms after that valley (and
// ending at most peakWithin, 5-25 ms, after t); the ratio() of the two is the rise. A stroke
// rises quickly out of the valley that the sound before it has decayed into, even when the
// average over that sound's tail is as loud as the stroke itself; a tail's shimmer or a noise
// flicker swells by a dB or two.
struct Rise
{
    float valley = 0.0f, peak = 0.0f;
    float ratio() const noexcept { return valley > 1.0e-12f ? peak / valley : (peak > 0.0f ? 1.0e6f : 0.0f); }
};

Rise riseFromValley (const std::vector<float>& fine, double from, double t, double peakWithin = 0.025)
{
    const long n = (long) fine.size();
    const long a = std::clamp ((long) std::floor (std::max (from, t - 0.045) * fineFrameRate), 0L, n);
    const long m = std::clamp ((long) std::ceil ((t + 0.005) * fineFrameRate), 0L, n);
    const long b = std::clamp ((long) std::ceil ((t + std::clamp (peakWithin, 0.005, 0.025)) * fineFrameRate), 0L, n);
    constexpr long width = 14; // 5 ms
    if (b - a < 2 * width)
        return {};
    std::vector<double> windows;
    double sum = 0.0;
    for (long i = a; i < b; ++i)
    {
        sum += (double) fine[(size_t) i] * (double) fine[(size_t) i];
        if (i - a >= width)
            sum -= (double) fine[(size_t) (i - width)] * (double) fine[(size_t) (i - width)];
        if (i - a >= width - 1)
            windows.push_back (std::sqrt (std::max (0.0, sum) / (double) width)); // window ending at i
    }
    size_t valleyAt = 0;
    const size_t valleyEnd = (size_t) std::clamp (m - a - width + 1, 1L, (long) windows.size());
    for (size_t k = 1; k < valleyEnd; ++k)
        if (windows[k] < windows[valleyAt])
            valleyAt = k;
    double peak = 0.0;
    for (size_t k = valleyAt; k < std::min (windows.size(), valleyAt + 124); ++k) // within 25 ms of it
        peak = std::max (peak, windows[k]);
    return { (float) windows[valleyAt], (float) peak };
}

// The snare wires' band (2-6 kHz), asked for at a few peaks only: each question filters the
// signal from 45 ms before the peak to 25 ms after it, with 46 ms on either side for the
// filter to settle, and takes the fine envelope there (its frames on the same grid as the
// other fine bands').
struct WireBand
{
    const float* x = nullptr;
    int n = 0;

    Rise rise (double t, double peakWithin = 0.025) const
    {
        constexpr long margin = 2048;
        if (x == nullptr || ! std::isfinite (t))
            return {};
        const double at = std::clamp (t, 0.0, (double) n / sampleRate);
        const long first = std::clamp ((long) std::floor ((at - 0.045) * sampleRate) - margin, 0L, (long) n);
        const long w0 = first - first % 16;
        const long w1 = std::clamp ((long) std::ceil ((at + 0.025) * sampleRate) + margin, w0, (long) n);
        if (w1 - w0 < 64)
            return {};
        // The same floating-point mode as the other fine bands', whatever the caller's.
        const juce::ScopedNoDenormals noDenormals;
        const auto wires = zeroPhaseBandFilter (std::vector<float> (x + w0, x + w1), sampleRate, snareWireEdges[0],
                                                snareWireEdges[1]);
        const auto env = computeRmsEnvelope (wires.data(), (int) wires.size(), 64, 16);
        const double shift = (double) (w0 / 16) / fineFrameRate;
        return riseFromValley (env, at - 0.045 - shift, at - shift, peakWithin);
    }
};

// A peak at least 60 ms after another of its band that rises less than 4 dB is the same
// sound's later bump (a kick body swelling, a cymbal tail shimmering), not a new hit: a real
// stroke on top of a ringing one rises further. In the mid and high bands the rise is taken
// from the valley just before the peak (riseFromValley), so that a soft hat over a loud hat's
// tail counts; the low band's envelope swings with the waveform itself, so there the level
// over the 40 ms from the peak is set against the level over the 100 ms before. Flams lie
// closer than 60 ms and fast hats decay between their strokes, so both are kept.
std::vector<OnsetPeak> maskRetriggers (std::vector<OnsetPeak> peaks, const std::vector<float>& fine, int band)
{
    std::vector<OnsetPeak> kept;
    for (const auto& p : peaks)
    {
        if (! kept.empty())
        {
            const auto& last = kept.back();
            const double t0 = last.frame / frameRate, t = p.frame / frameRate;
            if (t - t0 >= 0.06 && band > 0)
            {
                if (riseFromValley (fine, t0 + 0.02, t).ratio() < 1.585f)
                    continue;
            }
            else if (t - t0 >= 0.06)
            {
                const float before = fineMean (fine, std::max (t0 + 0.02, t - 0.1), t - 0.005);
                const float after = fineMean (fine, t - 0.002, t + 0.04);
                if (before > 0.0f && after < 1.585f * before)
                    continue;
            }
        }
        kept.push_back (p);
    }
    return kept;
}

// The median of values [from, to] (clipped to the vector), 0 when that is empty.
float localMedian (const std::vector<float>& values, int from, int to)
{
    const int a = std::max (0, from), b = std::min ((int) values.size() - 1, to);
    if (a > b)
        return 0.0f;
    std::vector<float> window (values.begin() + a, values.begin() + b + 1);
    const auto middle = window.begin() + (std::ptrdiff_t) (window.size() / 2);
    std::nth_element (window.begin(), middle, window.end());
    return *middle;
}

// The tenth percentile of a fine envelope: its band's noise floor, at least 1e-7.
float envelopeFloor (const std::vector<float>& fine)
{
    if (fine.empty())
        return 1.0e-7f;
    std::vector<float> sorted (fine);
    const size_t q = sorted.size() / 10;
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) q, sorted.end());
    return std::max (sorted[q], 1.0e-7f);
}

// Every local maximum of a detection function above a hundredth of the floor (a stroke 40 dB
// under the loudest reads about that), the larger of two within the minimum gap, that lies no
// closer than the minimum gap to an already picked peak: the local-mean and decay masks of the
// picker would hide a soft stroke next to a loud one, so the callers' envelope tests decide.
std::vector<OnsetPeak> quietPeakCandidates (const std::vector<float>& d, float floor, int minGapFrames,
                                            const std::vector<OnsetPeak>& picked)
{
    std::vector<OnsetPeak> quiet;
    const int numFrames = (int) d.size();
    for (int i = 0; i < numFrames; ++i)
    {
        const float v = d[(size_t) i];
        if (! (v >= 0.01f * floor))
            continue;
        bool isMax = true;
        for (int j = std::max (0, i - 2); j <= std::min (i + 2, numFrames - 1) && isMax; ++j)
            isMax = ! (d[(size_t) j] > v);
        if (! isMax)
            continue;
        if (! quiet.empty() && i - quiet.back().frame < minGapFrames)
        {
            if (v > quiet.back().value)
                quiet.back() = { i, v };
            continue;
        }
        quiet.push_back ({ i, v });
    }
    std::vector<OnsetPeak> candidates;
    for (const auto& p : quiet)
    {
        bool near = false;
        for (const auto& e : picked)
            near = near || std::abs (e.frame - p.frame) < minGapFrames;
        if (! near)
            candidates.push_back (p);
    }
    return candidates;
}

void insertPeaks (std::vector<OnsetPeak>& peaks, const std::vector<OnsetPeak>& added)
{
    if (added.empty())
        return;
    peaks.insert (peaks.end(), added.begin(), added.end());
    std::stable_sort (peaks.begin(), peaks.end(), [] (const OnsetPeak& a, const OnsetPeak& b) { return a.frame < b.frame; });
}

// Soft hats and shakers sit 30-40 dB under a loop's loudest hits, below the detection floor
// that the loud hits set. A high-band peak under that floor still counts when the band rises
// at least 6 dB into it from the valley before it (riseFromValley: an attack, not a tail or a
// noise flicker) to a loudest 5 ms 12 dB above the band's noise floor, and no picked peak lies
// within the minimum gap. A short tick's peak is what stands out of the noise: its average
// over 20 ms would be diluted by the silence after it.
// A soft stroke of another colour over a louder sound (a hat over a kick's ring) lifts the
// band's overall level by a dB or two only, but it adds energy in many bins at once: the
// detection value then stands at least 4 times its median over the 200 ms around it, which a
// tail's flicker does not reach. Such a peak counts when it reaches half the floor and the
// band rises by 1 dB at least. A stem of one drum has no other sound under its strokes, and
// there that rule only finds the flicker of the drum's own wash (a crash stem's tail).
void addQuietHighPeaks (std::vector<OnsetPeak>& peaks, const std::vector<float>& d, float floor,
                        int minGapFrames, const std::vector<float>& fine, bool oneDrum)
{
    if (fine.empty())
        return;
    const float noiseFloor = envelopeFloor (fine);
    std::vector<OnsetPeak> added;
    for (const auto& p : quietPeakCandidates (d, floor, minGapFrames, peaks))
    {
        const double t = p.frame / frameRate;
        const Rise rise = riseFromValley (fine, t - 0.045, t);
        if (! (rise.peak >= 3.98f * noiseFloor))
            continue;
        if (rise.ratio() >= 2.0f
            || (! oneDrum && rise.ratio() >= 1.12f && p.value >= 0.5f * floor && p.value >= 4.0f * localMedian (d, p.frame - 17, p.frame + 17)))
            added.push_back (p);
    }
    insertPeaks (peaks, added);
}

// Ghost strokes (soft snares 20-30 dB under the backbeat) fall under the mid band's floor, and
// the hats or ride over them hide their noise from the high band. A mid-band peak under the
// floor still counts when it has what a snare stroke has and a tail has not: it stands at half
// the floor and 3.5 times the band's median over the 200 ms around it, the snare's body
// (150-300 Hz) rises at least 14 dB out of the valley before it (riseFromValley) to 12 dB over
// that band's noise floor, and the wires' noise (2-6 kHz) rises with it, by 2 dB at least
// under a cymbal's wash. A tail or a cymbal's shimmer lifts neither band so far; a kick's
// ring stays below the body band.
void addQuietMidPeaks (std::vector<OnsetPeak>& peaks, const std::vector<float>& d, float floor, int minGapFrames,
                       const std::vector<float>& body, const WireBand& wires)
{
    if (body.empty())
        return;
    const float bodyFloor = envelopeFloor (body);
    std::vector<OnsetPeak> added;
    for (const auto& p : quietPeakCandidates (d, floor, minGapFrames, peaks))
    {
        if (! (p.value >= 0.5f * floor && p.value >= 3.5f * localMedian (d, p.frame - 17, p.frame + 17)))
            continue;
        const double t = p.frame / frameRate;
        const Rise bodyRise = riseFromValley (body, t - 0.045, t);
        if (bodyRise.peak >= 3.98f * bodyFloor && bodyRise.ratio() >= 5.0f
            && wires.rise (t).ratio() >= 1.26f)
            added.push_back (p);
    }
    insertPeaks (peaks, added);
}

// The three band detection functions and the high-frequency-content flux, one value per
// STFT frame (1024 points, hop 256).
struct DetectionFunctions
{
    explicit DetectionFunctions (int frames) : numFrames (frames)
    {
        for (auto& b : bands)
            b.assign ((size_t) numFrames, 0.0f);
        hfcFlux.assign ((size_t) numFrames, 0.0f);
    }

    // Fills frames [first, end); frames may be filled in any order and on several threads, as
    // long as the ranges do not overlap. The two frames before `first` are analysed again
    // for their reference spectrum and flux.
    void compute (const float* x, int n, int first, int end)
    {
        if (first >= end)
            return;
        const juce::ScopedNoDenormals noDenormals; // may run on a thread of its own

        StftFrameAnalyser stft (x, n, fftSize, hopSize);
        // Only the compressed rows of this frame and the two before it are needed at any time.
        constexpr int width = lastUsedBin + 2; // bins 0 .. 371: the widened reference reaches one past the last
        std::vector<float> compressedRows (3 * (size_t) width);
        float previousHfcRoot = 0.0f;
        const int warmUp = std::max (0, first - 2);
        for (int w = warmUp; w < end; ++w)
        {
            stft.analyse (w);
            const float* m = stft.magnitude.data();
            float* L = compressedRows.data() + (size_t) (w % 3) * width;
            for (int j = 0; j < width; ++j)
                L[j] = std::log1p (m[j] * 1000.0f * 0.00390625f);

            float hfc = 0.0f;
            for (int j = detectionBands[2].firstBin; j < detectionBands[2].endBin; ++j)
            {
                const float v = m[j] / 256.0f;
                hfc += (float) j * (v * v);
            }
            const float root = std::sqrt (hfc);
            const float flux = w == 0 ? 0.0f : std::max (root - previousHfcRoot, 0.0f);
            previousHfcRoot = root;
            if (w < first)
                continue;

            hfcFlux[(size_t) w] = flux;
            const float* past = w >= 2 ? compressedRows.data() + (size_t) ((w - 2) % 3) * width : nullptr;
            for (int band = 0; band < numDetectionBands; ++band)
            {
                const OnsetBandRange r = detectionBands[band];
                float sum = 0.0f;
                for (int j = r.firstBin; j < r.endBin; ++j)
                {
                    const float reference = past != nullptr ? std::max (std::max (past[j - 1], past[j]), past[j + 1]) : 0.0f;
                    sum += std::max (L[j] - reference, 0.0f);
                }
                bands[band][(size_t) w] = sum / (float) (r.endBin - r.firstBin);
            }
        }
    }

    int numFrames;
    std::vector<float> bands[numDetectionBands];
    std::vector<float> hfcFlux;
};

struct BandOnset
{
    double timeSec;
    int band;
    float strength;
    bool swell = false; // markSwellsOfOneSound
};

bool earlier (const BandOnset& a, const BandOnset& b) noexcept
{
    return a.timeSec < b.timeSec;
}

float maxValue (const std::vector<float>& v) noexcept
{
    float m = 0.0f;
    for (float x : v)
        m = std::max (m, x);
    return m;
}

// A band's onset 40-80 ms after the band's onset before it rises out of a sound that is still
// going when the band never fell 8 dB under that onset's peak in between, yet
// rises 5 dB out of the gaps: what a shaker's grains do as they swell into their last and
// loudest one. A stroke over a ringing sound can look the same, so the classifier decides
// (ShakerGrains.h). The attacks of a flam or a roll lie closer; a closed hat is 30 dB down
// after 70 ms. Takes the refined attack times, in time order.
void markSwellsOfOneSound (std::vector<BandOnset>& bandOnsets, const FineEnvelopes& fine)
{
    constexpr double minSpacing = 0.04, maxSpacing = 0.07;
    const float heldLevel = std::pow (10.0f, -8.0f / 20.0f), minRise = std::pow (10.0f, 5.0f / 20.0f);
    const BandOnset* previous[numDetectionBands] = {};
    for (BandOnset& b : bandOnsets)
    {
        const BandOnset* before = std::exchange (previous[b.band], &b);
        if (before == nullptr)
            continue;
        const double t0 = before->timeSec, t = b.timeSec;
        if (t - t0 < minSpacing || t - t0 >= maxSpacing)
            continue;
        const auto& env = fine[(size_t) b.band];
        const Rise r = riseFromValley (env, t0 + 0.02, t);
        b.swell = r.valley >= riseFromValley (env, t0 - 0.005, t0).peak * heldLevel && r.ratio() >= minRise;
    }
}

std::vector<Onset> groupBandOnsets (const std::vector<BandOnset>& bandOnsets)
{
    std::vector<Onset> onsets;
    size_t next = 0;
    while (next < bandOnsets.size())
    {
        const double t0 = bandOnsets[next].timeSec;
        Onset group;
        float best = -1.0f;
        size_t i = next;
        for (; i < bandOnsets.size() && bandOnsets[i].timeSec - t0 <= 0.025; ++i)
        {
            const BandOnset& m = bandOnsets[i];
            const int k = m.band;
            if (group.bandStrength[k] > 0.0f && group.bandStrength[k] >= m.strength)
                continue;
            group.bandStrength[k] = m.strength;
            group.bandTime[k] = m.timeSec;
            group.bandSwell[k] = m.swell;
            if (m.strength > best)
            {
                best = m.strength;
                group.time = m.timeSec;
                group.strength = m.strength;
            }
        }
        onsets.push_back (group);
        next = i;
    }
    return onsets;
}

// A weaker onset without low content just after a mixed onset is that hit's tail (a snare's
// rattle, a hat over a kick): its mid and high content joins the earlier onset.
std::vector<Onset> foldTrailingOnsets (const std::vector<Onset>& onsets, const FineEnvelopes& fine)
{
    std::vector<Onset> folded;
    folded.reserve (onsets.size());
    for (const Onset& o : onsets)
    {
        if (! folded.empty())
        {
            Onset& last = folded.back();
            bool fold = o.bandStrength[0] <= 0.0f && (last.bandStrength[1] > 0.0f || last.bandStrength[2] > 0.0f)
                        && o.time - last.time < 0.05 && last.strength > o.strength;
            if (fold)
            {
                // A stroke of its own (a hat roll, a flam) rises at least 4 dB in its band over
                // what was sounding just before it; a trailing part of the same hit does not.
                const int band = o.bandStrength[2] >= o.bandStrength[1] ? 2 : 1;
                const auto& env = fine[(size_t) band];
                const float before = fineMean (env, std::max (last.time + 0.005, o.time - 0.025), o.time - 0.003);
                const float after = fineMean (env, o.time - 0.002, o.time + 0.015);
                if (before > 0.0f && after >= 1.585f * before)
                    fold = false;
            }
            if (fold)
            {
                for (int k = 1; k < 3; ++k)
                {
                    if (o.bandStrength[k] > last.bandStrength[k])
                    {
                        last.bandStrength[k] = o.bandStrength[k];
                        last.bandTime[k] = o.bandTime[k];
                        last.bandSwell[k] = o.bandSwell[k];
                    }
                }
                continue;
            }
        }
        folded.push_back (o);
    }
    return folded;
}

// A loop cut from a longer take, or rendered with its tails wrapped round, starts in the middle
// of whatever was ringing: its first frames rise out of the silence before the file, yet the
// sound neither builds up (a kick's first cycle, a crash's swell) nor falls away from a strike.
// An onset in the first 10 ms whose every band holds its level within 1.5 dB from the first
// 5 ms to 20-30 ms is that sound, not a stroke. (In a mix, some band of it usually flickers more
// than that: there the onset stays, as it always did.)
void dropSteadyStart (std::vector<Onset>& onsets, const FineEnvelopes& fine)
{
    if (onsets.empty() || onsets.front().time > 0.010)
        return;
    const Onset& o = onsets.front();
    const double t = o.time;
    bool steady = true;
    for (int band = 0; band < numDetectionBands && steady; ++band)
    {
        if (! (o.bandStrength[band] > 0.0f))
            continue;
        const float head = fineMean (fine[(size_t) band], t, t + 0.005);
        const float later = fineMean (fine[(size_t) band], t + 0.020, t + 0.030);
        steady = head > 0.0f && later > 0.0f && std::abs (20.0f * std::log10 (later / head)) <= 1.5f;
    }
    if (steady)
        onsets.erase (onsets.begin());
}

// The audio's last 20 ms (the shortest window a hit is measured over) hold no stroke to name:
// a rise there is the next bar's downbeat cut off as it starts, or the ringing that a resampler
// leaves where a file stops in the middle of a sound (a 48 kHz copy of a loop that ends on a
// ringing hat rises there, the 44.1 kHz file does not).
void dropOnsetsAtTheEnd (std::vector<Onset>& onsets, int numSamples)
{
    const double lastStart = (numSamples - minStrokeSamplesBeforeTheEnd) / sampleRate;
    onsets.erase (std::remove_if (onsets.begin(), onsets.end(), [lastStart] (const Onset& o) { return o.time > lastStart; }),
                  onsets.end());
}

// A snare struck just before a shaker or hat (10-25 ms) shares its onset with the cymbal,
// whose stronger high band sets the onset's time; the hit then reads as the cymbal's alone,
// measured from where the snare is already sounding. When the mid band's attack came first
// and, at that attack, the snare's body rises as a stroke's does (14 dB out of the valley
// before it, as for a ghost stroke) and its wires rise with it by 6 dB (the cymbal has not
// started yet), the onset starts at the snare's attack. A cymbal whose own thump leads its
// noise lifts the body but not the wires.
void startAtEarlierSnareAttack (std::vector<Onset>& onsets, const FineEnvelopes& fine, const WireBand& wires)
{
    for (Onset& o : onsets)
    {
        if (! (o.bandStrength[1] > 0.0f && o.bandStrength[2] > 0.0f && o.time == o.bandTime[2]
               && o.bandTime[1] <= o.time - 0.01))
            continue;
        // Measured up to 3 ms before the cymbal's attack (the zero-phase filters ring that far
        // ahead of it): whatever rises there is the snare's alone.
        const double t = o.bandTime[1], lead = o.time - t - 0.003;
        if (riseFromValley (fine[(size_t) snareBodyBand], t - 0.045, t, lead).ratio() >= 5.0f
            && wires.rise (t, lead).ratio() >= 2.0f)
            o.time = t;
    }
}
} // namespace

OnsetBandRange onsetBandBins (int band) noexcept
{
    return detectionBands[std::clamp (band, 0, numDetectionBands - 1)];
}

std::vector<float> localMeanEnvelope (const std::vector<float>& values)
{
    const int n = (int) values.size();
    std::vector<double> prefix ((size_t) n + 1, 0.0);
    for (int i = 0; i < n; ++i)
        prefix[(size_t) i + 1] = prefix[(size_t) i] + (double) values[(size_t) i];

    std::vector<float> mean ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const int a = std::max (0, i - 40);
        const int b = std::min (n, i + 41);
        mean[(size_t) i] = (float) ((prefix[(size_t) b] - prefix[(size_t) a]) / (double) (b - a));
    }
    return mean;
}

float onsetReferenceLevel (const std::vector<float>& values)
{
    const float maximum = maxValue (values);
    std::vector<float> peaks;
    for (size_t i = 1; i + 1 < values.size(); ++i)
    {
        const float v = values[i];
        if (v > values[i - 1] && v >= values[i + 1] && v > 0.25f * maximum)
            peaks.push_back (v);
    }
    const float level = peaks.empty() ? maximum : median (std::move (peaks));
    return std::max (level, 1.0e-9f);
}

std::vector<OnsetPeak> pickOnsetPeaks (const std::vector<float>& d, float floor, int minGapFrames, double rate)
{
    const int n = (int) d.size();
    const std::vector<float> localMean = localMeanEnvelope (d);
    std::vector<OnsetPeak> out;

    for (int i = 0; i < n; ++i)
    {
        const float v = d[(size_t) i];
        if (! (v >= std::max (1.35f * localMean[(size_t) i], floor)))
            continue;

        bool isMax = true;
        for (int j = std::max (0, i - 2); j <= std::min (i + 2, n - 1) && isMax; ++j)
            isMax = ! (d[(size_t) j] > v);
        if (! isMax)
            continue;

        if (out.empty())
        {
            out.push_back ({ i, v });
            continue;
        }

        OnsetPeak& last = out.back();
        const int gap = i - last.frame;
        if (gap < minGapFrames)
        {
            if (v > last.value)
                last = { i, v };
        }
        else
        {
            const float mask = (float) std::exp (-((double) gap / rate) / 0.06) * (0.5f * last.value);
            if (! (mask > v))
                out.push_back ({ i, v });
        }
    }
    return out;
}

double refineAttackStart (const std::vector<float>& env, double timeSec, double minTimeSec)
{
    const long n = (long) env.size();
    if (n == 0 || ! std::isfinite (timeSec))
        return timeSec;

    const long c = std::clamp (std::lround (std::clamp (timeSec * fineFrameRate, -1.0e9, 1.0e9)), 0L, n - 1);
    const long from = std::clamp (c - 72, 0L, n - 1);
    const long to = std::clamp (c + 22, 0L, n - 1);
    long g = from;
    float p = env[(size_t) from];
    for (long i = from + 1; i <= to; ++i)
    {
        if (env[(size_t) i] > p)
        {
            p = env[(size_t) i];
            g = i;
        }
    }
    if (! (p > 1.0e-7f))
        return timeSec;

    const double minFrame = std::isfinite (minTimeSec) ? std::clamp (minTimeSec * fineFrameRate, 0.0, 1.0e9) : 0.0;
    const long floorFrame = std::max (0L, std::lround (minFrame));

    // Before a stroke over the ringing tail of an earlier sound (a soft hat after a loud one,
    // a ride under its own wash) the band never falls to 18 % of the stroke's peak, and the
    // walk would run back through the tail to the guard. The quietest 5 ms over the 100 ms
    // before the peak is the valley between the two sounds; when the band was louder before it
    // (by 1 dB at least: a sound still decaying), the attack starts where the envelope is last
    // within 3 dB of that valley. An envelope already rising from the guard has no earlier
    // sound to leave.
    const long valleyFrom = std::max (floorFrame, g - 276);
    double windowSum = 0.0;
    float first = 0.0f, valley = std::numeric_limits<float>::max();
    for (long i = valleyFrom; i <= g; ++i)
    {
        windowSum += (double) env[(size_t) i];
        if (i - valleyFrom >= 14)
            windowSum -= (double) env[(size_t) (i - 14)];
        if (i - valleyFrom == 13)
            first = (float) (windowSum / 14.0);
        if (i - valleyFrom >= 13)
            valley = std::min (valley, (float) (windowSum / 14.0));
    }
    const bool tailBefore = valley < p && first > 1.12f * valley;
    const float threshold = std::max (0.18f * p, tailBefore ? 1.41f * valley : 0.0f);
    while (g > floorFrame && env[(size_t) g] > threshold)
        --g;
    return (double) g / fineFrameRate;
}

OnsetAnalysis detectOnsets (const float* x, int n, const OnsetParams& params)
{
    OnsetAnalysis result;
    if (x == nullptr || n < 2048)
        return result;

    // The fine envelopes depend on nothing but the input, so they are computed on a second
    // thread while this one works through the spectrum; the results are the same either way.
    std::future<FineEnvelopes> fineTask;
    try
    {
        fineTask = std::async (std::launch::async, computeFineEnvelopes, x, n);
    }
    catch (...) // no thread to be had: computed inline below
    {
    }

    result.frameRate = frameRate;
    DetectionFunctions detection (n / hopSize + 1);

    // The two halves of the spectrum are worked through side by side; each frame's values
    // depend only on the input, so the split does not change them.
    const int mid = detection.numFrames / 2;
    std::future<void> secondHalf;
    try
    {
        secondHalf = std::async (std::launch::async, [&detection, x, n, mid] { detection.compute (x, n, mid, detection.numFrames); });
    }
    catch (...)
    {
    }
    detection.compute (x, n, 0, mid);
    if (secondHalf.valid())
        secondHalf.get();
    else
        detection.compute (x, n, mid, detection.numFrames);

    const int numFrames = detection.numFrames;
    auto& bands = detection.bands;
    auto& hfcFlux = detection.hfcFlux;

    bool active[numDetectionBands];
    for (int band = 0; band < numDetectionBands; ++band)
        active[band] = maxValue (bands[band]) > activeThreshold;

    if (active[2])
    {
        const float bandRef = onsetReferenceLevel (bands[2]);
        const float fluxRef = onsetReferenceLevel (hfcFlux);
        for (int w = 0; w < numFrames; ++w)
            bands[2][(size_t) w] = bands[2][(size_t) w] * 0.75f / bandRef + hfcFlux[(size_t) w] * 0.25f / fluxRef;
    }
    for (int band = 0; band < 2; ++band)
    {
        if (! active[band])
            continue;
        const float ref = onsetReferenceLevel (bands[band]);
        for (float& v : bands[band])
            v /= ref;
    }

    result.envelope.assign ((size_t) numFrames, 0.0f);
    for (int band = 0; band < numDetectionBands; ++band)
        if (active[band])
            for (int w = 0; w < numFrames; ++w)
                result.envelope[(size_t) w] += bands[band][(size_t) w];

    const float sensitivity = std::isnan (params.sensitivity) ? 0.0f : std::clamp (params.sensitivity, 0.0f, 1.0f);
    const float floor = 0.42f - sensitivity * 0.32f;
    const double gapMs = std::isfinite (params.minGapMs) ? std::clamp ((double) params.minGapMs, 0.0, 60000.0) : 0.0;
    const int minGapFrames = std::max (2, (int) std::lround (gapMs * 0.001 * frameRate));

    const FineEnvelopes fineEnvelopes = fineTask.valid() ? fineTask.get() : computeFineEnvelopes (x, n);

    if (params.oneDrum)
    {
        float level[numDetectionBands];
        for (int band = 0; band < numDetectionBands; ++band)
            level[band] = maxValue (fineEnvelopes[(size_t) band]);
        const float loudest = *std::max_element (std::begin (level), std::end (level));
        for (int band = 0; band < numDetectionBands; ++band)
            if (level[band] < loudest * std::pow (10.0f, -oneDrumQuietBandDb / 20.0f))
                active[band] = false;
    }

    const WireBand wires { x, n };
    std::vector<BandOnset> bandOnsets;
    for (int band = 0; band < numDetectionBands; ++band)
    {
        if (! active[band])
            continue;
        auto peaks = maskRetriggers (pickOnsetPeaks (bands[band], floor, minGapFrames, frameRate),
                                     fineEnvelopes[(size_t) band], band);
        if (band == 1)
            addQuietMidPeaks (peaks, bands[1], floor, minGapFrames, fineEnvelopes[snareBodyBand], wires);
        if (band == 2)
            addQuietHighPeaks (peaks, bands[2], floor, minGapFrames, fineEnvelopes[2], params.oneDrum);
        for (const OnsetPeak& p : peaks)
            bandOnsets.push_back ({ p.frame / frameRate, band, p.value });
    }

    if (bandOnsets.empty())
        return result;

    // Stable sorts keep equal times in band order, so every platform gives the same list.
    std::stable_sort (bandOnsets.begin(), bandOnsets.end(), earlier);

    // The 12 ms guard keeps a band's refined onset from walking back into its predecessor's
    // attack. The first onset of a band has no predecessor, so it may refine down to 0 s
    // (a downbeat at the very start must not be reported late).
    double lastRefined[numDetectionBands] = {};
    bool seen[numDetectionBands] = {};
    for (BandOnset& b : bandOnsets)
    {
        const double minTime = seen[b.band] ? lastRefined[b.band] + 0.012 : 0.0;
        b.timeSec = refineAttackStart (fineEnvelopes[(size_t) b.band], b.timeSec, minTime);
        lastRefined[b.band] = b.timeSec;
        seen[b.band] = true;
    }
    std::stable_sort (bandOnsets.begin(), bandOnsets.end(), earlier);
    markSwellsOfOneSound (bandOnsets, fineEnvelopes);

    auto grouped = groupBandOnsets (bandOnsets);
    startAtEarlierSnareAttack (grouped, fineEnvelopes, wires);
    result.onsets = foldTrailingOnsets (grouped, fineEnvelopes);
    dropSteadyStart (result.onsets, fineEnvelopes);
    dropOnsetsAtTheEnd (result.onsets, n);
    return result;
}
