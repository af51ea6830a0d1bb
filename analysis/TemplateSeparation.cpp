/*
 * Builds a spectral template per instrument, separates the mix with a template-seeded NMF on band
 * magnitudes, and rebuilds each instrument's audio by soft masking. buildTemplates computes the
 * mix's band spectrogram, keeping its complex bins, and one unit-length template per class, from
 * reference audio where there is some and from candidate onsets otherwise; dropTwinTemplates
 * removes the weaker of near-identical candidate templates; separateInstruments adds a free
 * component and runs the NMF; rebuildStreams masks and inverts each component and tabulates its
 * activation rise at each onset. The calls run in that order on one TemplateSeparation, each
 * reading what the one before stored; rebuildStreams frees the complex spectrum.
 */
#include "analysis/TemplateSeparation.h"

#include "analysis/DarbukaStrokes.h"
#include "analysis/Nmf.h"
#include "analysis/ParallelWork.h"
#include "dsp/RealFft.h"
#include "analysis/Spectrogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A 2048-point transform at hop 512 overlaps each frame four-fold; every conversion between time
// and frames here uses 44100 samples per second.
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;
constexpr int hopSize = 512;
constexpr int numBins = fftSize / 2 + 1;
constexpr double framesPerSample = 0.001953125; // 1 / hop

// Rounds a time to the nearest frame and clamps it into 0 .. numFrames - 1: 1.0 s gives 44100 /
// 512 = 86.13, frame 86.
int frameOfTime (double timeSec, int numFrames) noexcept
{
    const long f = std::lround (timeSec * 44100.0 * framesPerSample);
    return (int) std::clamp (f, 0L, (long) std::max (0, numFrames - 1));
}

// Overlap-add of masked frames, the same arithmetic as Spectrogram::inverseStft on a masked
// copy of the spectrum, without ever holding that copy: one frame's bins at a time.
class MaskedInverse
{
public:
    // Owns one transform and its buffers, so each thread needs its own instance.
    MaskedInverse() : fft (fftOrder), window (makeHannWindow (fftSize)), re (numBins), im (numBins), y (fftSize) {}

    // mask is band-major, B rows of T frames; each bin takes its band's value for the frame
    // through binToBand. windowSum must come from overlapWindowSum for the same frame count and
    // length, or the normalisation no longer matches the frames added.
    void run (const TemplateSeparation& s, const std::vector<int>& binToBand, const std::vector<float>& mask,
              const std::vector<float>& windowSum, int numSamples, std::vector<float>& out)
    {
        out.assign ((size_t) numSamples, 0.0f);
        const int T = s.numFrames;
        for (int f = 0; f < T; ++f)
        {
            const size_t row = (size_t) f * (size_t) numBins;
            for (int j = 0; j < numBins; ++j)
            {
                const float m = mask[(size_t) binToBand[(size_t) j] * (size_t) T + (size_t) f];
                re[(size_t) j] = s.mixReal[row + (size_t) j] * m;
                im[(size_t) j] = s.mixImag[row + (size_t) j] * m;
            }
            fft.inverse (re.data(), im.data(), y.data());
            const int start = f * hopSize - fftSize / 2;
            const int k0 = std::max (0, -start);
            const int k1 = std::min (fftSize, numSamples - start);
            for (int k = k0; k < k1; ++k)
                out[(size_t) (start + k)] += window[(size_t) k] * y[(size_t) k];
        }
        // The same normalisation as Spectrogram::inverseStft, with the sum computed once and
        // shared by all components.
        for (int i = 0; i < numSamples; ++i)
            if (windowSum[(size_t) i] > 1.0e-6f)
                out[(size_t) i] /= windowSum[(size_t) i];
    }

private:
    RealFft fft;
    std::vector<float> window, re, im, y;
};

// Summed squared window per sample over all frames; it depends only on the frame count and length,
// not on any mask.
std::vector<float> overlapWindowSum (int numFrames, int numSamples)
{
    const std::vector<float> window = makeHannWindow (fftSize);
    std::vector<float> sum ((size_t) numSamples, 0.0f);
    for (int f = 0; f < numFrames; ++f)
    {
        const int start = f * hopSize - fftSize / 2;
        const int k0 = std::max (0, -start);
        const int k1 = std::min (fftSize, numSamples - start);
        for (int k = k0; k < k1; ++k)
            sum[(size_t) (start + k)] += window[(size_t) k] * window[(size_t) k];
    }
    return sum;
}
} // namespace

TemplateSeparation::TemplateSeparation()
{
    // -1 marks a class with no template.
    std::fill (std::begin (componentIndex), std::end (componentIndex), -1);
}

// Each band's value is the mean of its bins' magnitudes, stored band-major [band * T + frame] for
// the NMF, while the optional complex bins stay frame-major; null pointers skip storing them.
std::vector<float> computeBandSpectrogram (const float* x, int n, int& numFrames, std::vector<float>* real,
                                           std::vector<float>* imag)
{
    const NmfBandGrouping grouping (numBins);
    const int B = grouping.numBands;
    StftFrameAnalyser frames (x, n, fftSize, hopSize);
    const int T = frames.getNumFrames();
    numFrames = T;

    std::vector<float> bands ((size_t) B * (size_t) T, 0.0f);
    if (real != nullptr)
        real->resize ((size_t) T * (size_t) numBins);
    if (imag != nullptr)
        imag->resize ((size_t) T * (size_t) numBins);

    for (int t = 0; t < T; ++t)
    {
        frames.analyse (t);
        const size_t row = (size_t) t * (size_t) numBins;
        if (real != nullptr)
            std::memcpy (real->data() + row, frames.re.data(), sizeof (float) * (size_t) numBins);
        if (imag != nullptr)
            std::memcpy (imag->data() + row, frames.im.data(), sizeof (float) * (size_t) numBins);

        for (int b = 0; b < B; ++b)
        {
            const int first = grouping.bandFirstBin[(size_t) b];
            const int last = grouping.bandLastBin[(size_t) b];
            float sum = 0.0f;
            for (int j = first; j <= last; ++j)
                sum += frames.magnitude[(size_t) j];
            bands[(size_t) b * (size_t) T + (size_t) t] = sum / (float) (last - first + 1);
        }
    }
    return bands;
}

// Per band, the mean of frames f .. f + 4 less 0.7 times frame f - 3, floored at 0, so what
// already sounded before the attack is mostly subtracted. Near the end fewer frames are averaged;
// empty or too short input gives zeros.
std::vector<float> extractTemplateFrame (const std::vector<float>& V, int B, int T, double timeSec)
{
    std::vector<float> frame ((size_t) std::max (0, B), 0.0f);
    if (B <= 0 || T <= 0 || V.size() < (size_t) B * (size_t) T)
        return frame;

    const int f = frameOfTime (timeSec, T);
    const int end = std::min (f + 5, T);
    const int before = std::max (f - 3, 0);
    for (int b = 0; b < B; ++b)
    {
        const float* row = V.data() + (size_t) b * (size_t) T;
        float sum = 0.0f;
        for (int t = f; t < end; ++t)
            sum += row[t];
        const float mean = sum / (float) std::max (1, end - f);
        // A mean of 1.0 with 0.5 three frames before gives 1.0 - 0.35 = 0.65.
        frame[(size_t) b] = std::max (0.0f, mean - 0.7f * row[before]);
    }
    return frame;
}

void normaliseL2 (std::vector<float>& values)
{
    double sumSquares = 0.0;
    for (float v : values)
        sumSquares += (double) v * (double) v;
    // The 1e-18 floor leaves an all-zero vector at zero instead of dividing by zero.
    const double norm = std::sqrt (std::max (1.0e-18, sumSquares));
    for (float& v : values)
        v = (float) ((double) v / norm);
}

// The attack is the first sample of magnitude 0.09 or more, moved 88 samples earlier (2 ms at
// 44100 Hz) and clamped at 0; with none found the last index stands in. A crossing at sample 1000
// returns 912.
int referenceAttackStart (const std::vector<float>& samples) noexcept
{
    const int last = (int) samples.size() - 1;
    if (last < 0)
        return 0;
    int i = last;
    for (int j = 0; j < last; ++j)
        if (std::abs (samples[(size_t) j]) >= 0.09f)
        {
            i = j;
            break;
        }
    return i >= 89 ? i - 88 : 0;
}

void buildTemplates (const std::vector<float>& mono, const std::vector<TemplateAudio>& references,
                     const OnsetAnalysis& onsets, const CandidateLists& candidates, AnalysisResult& result,
                     TemplateSeparation& s)
{
    // The mix's complex bins are kept for the masked inverse in rebuildStreams.
    s.bandSpectrogram = computeBandSpectrogram (mono.data(), (int) mono.size(), s.numFrames, &s.mixReal, &s.mixImag);
    s.numBands = NmfBandGrouping (numBins).numBands;
    const int B = s.numBands;

    for (int c = 0; c < Inst::Other; ++c)
    {
        std::vector<float> sum ((size_t) B, 0.0f);
        bool fromReference = false;
        // Every reference of the class adds its attack frame; once a class has any reference, its
        // candidate onsets are not used.
        for (const auto& ref : references)
        {
            if (ref.inst != c)
                continue;
            fromReference = true;
            int refFrames = 0;
            const auto refBands = computeBandSpectrogram (ref.samples.data(), (int) ref.samples.size(), refFrames,
                                                          nullptr, nullptr);
            const double attack = referenceAttackStart (ref.samples) / 44100.0;
            const auto frame = extractTemplateFrame (refBands, B, refFrames, attack);
            for (int b = 0; b < B; ++b)
                sum[(size_t) b] += frame[(size_t) b];
        }
        if (! fromReference)
        {
            // A darbuka stroke class needs at least minDarbukaOnsets candidates before a template
            // is taken from the mix.
            if (isDarbukaStroke (c) && (int) candidates[(size_t) c].size() < minDarbukaOnsets)
                continue;
            for (int index : candidates[(size_t) c])
            {
                const auto frame = extractTemplateFrame (s.bandSpectrogram, B, s.numFrames,
                                                         onsets.onsets[(size_t) index].time);
                for (int b = 0; b < B; ++b)
                    sum[(size_t) b] += frame[(size_t) b];
            }
        }

        double total = 0.0;
        for (float v : sum)
            total += v;
        // A class whose summed frames are all near zero gets no template and keeps componentIndex
        // -1.
        if (total < 1.0e-9)
            continue;

        normaliseL2 (sum);
        s.componentIndex[c] = s.numTemplates();
        s.templateClasses.push_back (c);
        s.templateSpectra.push_back (std::move (sum));
        // templateSource follows result.hasReference: -1 for a class with a reference, otherwise
        // its number of candidates.
        result.templateSource[c] = result.hasReference[c] ? -1 : (int) candidates[(size_t) c].size();
    }
}

// Of each pair of candidate-built templates whose cosine reaches twinTemplateSimilarity, the one
// with fewer candidates is dropped; pairs with equal counts, a reference or an already dropped
// member are skipped. The kept templates are then compacted and componentIndex rebuilt to their
// new positions.
void dropTwinTemplates (TemplateSeparation& s, const CandidateLists& candidates, AnalysisResult& result)
{
    const int K = s.numTemplates();
    std::vector<bool> drop ((size_t) K, false);
    for (int a = 0; a < K; ++a)
        for (int b = a + 1; b < K; ++b)
        {
            const int ca = s.templateClasses[(size_t) a], cb = s.templateClasses[(size_t) b];
            if (drop[(size_t) a] || drop[(size_t) b] || result.hasReference[ca] || result.hasReference[cb])
                continue;
            const size_t na = candidates[(size_t) ca].size(), nb = candidates[(size_t) cb].size();
            if (na == nb)
                continue;
            double cosine = 0.0; // the spectra have unit length
            for (int band = 0; band < s.numBands; ++band)
                cosine += (double) s.templateSpectra[(size_t) a][(size_t) band] * s.templateSpectra[(size_t) b][(size_t) band];
            if (cosine >= twinTemplateSimilarity)
                drop[(size_t) (na < nb ? a : b)] = true;
        }

    std::vector<int> classes;
    std::vector<std::vector<float>> spectra;
    std::fill (std::begin (s.componentIndex), std::end (s.componentIndex), -1);
    for (int k = 0; k < K; ++k)
    {
        const int c = s.templateClasses[(size_t) k];
        if (drop[(size_t) k])
        {
            // A dropped class reports template source 0 and keeps componentIndex -1.
            result.templateSource[c] = 0;
            continue;
        }
        s.componentIndex[c] = (int) classes.size();
        classes.push_back (c);
        spectra.push_back (std::move (s.templateSpectra[(size_t) k]));
    }
    s.templateClasses = std::move (classes);
    s.templateSpectra = std::move (spectra);
}

void separateInstruments (TemplateSeparation& s)
{
    // basis is band-major with K + 1 columns, the templates in 0 .. K - 1 and the free component
    // in column K, weighted 1 at band 0 and 0.5 at band 3.
    const int B = s.numBands;
    const int K = s.numTemplates();
    const int columns = K + 1;
    s.basis.assign ((size_t) B * (size_t) columns, 0.0f);
    for (int b = 0; b < B; ++b)
    {
        for (int k = 0; k < K; ++k)
            s.basis[(size_t) b * (size_t) columns + (size_t) k] = s.templateSpectra[(size_t) k][(size_t) b];
        // The free component takes whatever no template explains; it leans towards the lows.
        s.basis[(size_t) b * (size_t) columns + (size_t) K] = 1.0f / std::sqrt ((float) (b + 1));
    }

    NmfParams params;
    params.iterations = 70;
    params.templateBlend = 0.7f;
    params.basisUpdateStart = 15;
    params.activationPenalty = 0.02f;
    runNmf (s.bandSpectrogram.data(), B, s.numFrames, s.basis, columns, s.activations, params);
}

// The peak over frames from .. to inclusive less 0.8 times the value at before, floored at 0: a
// peak of 1.0 with 0.5 before gives 0.6.
float activationRise (const float* h, int from, int to, int before) noexcept
{
    float peak = 0.0f;
    for (int t = from; t <= to; ++t)
        peak = std::max (peak, h[t]);
    return std::max (0.0f, peak - 0.8f * h[before]);
}

void rebuildStreams (TemplateSeparation& s, int numSamples, const OnsetAnalysis& onsets, AnalysisResult& result,
                     int numThreads)
{
    const int B = s.numBands;
    const int T = s.numFrames;
    const int K = s.numTemplates();
    const int columns = K + 1;
    const NmfBandGrouping grouping (numBins);
    // One window sum serves every stream.
    const std::vector<float> windowSum = overlapWindowSum (T, numSamples);

    s.streams.assign ((size_t) K, {});
    // Each call reads s and writes only its own stream, with its own mask and MaskedInverse.
    parallelFor (K, numThreads, [&] (int k) {
        std::vector<float> mask; // band-wise, small: the bins are masked while each frame is inverted
        nmfSoftMask (s.basis.data(), s.activations.data(), B, T, columns, k, mask);
        MaskedInverse inverse;
        inverse.run (s, grouping.binToBand, mask, windowSum, numSamples, s.streams[(size_t) k]);
    });

    // The spectrum is large and nothing after this needs it.
    std::vector<float>().swap (s.mixReal);
    std::vector<float>().swap (s.mixImag);

    // activationTable is component-major [k * numOnsets + onset]; an onset at frame f takes the
    // peak over frames f - 1 .. f + 2 against frame f - 3, all clamped into the frames.
    s.numOnsets = (int) onsets.onsets.size();
    s.activationTable.assign ((size_t) K * (size_t) s.numOnsets, 0.0f);
    for (int i = 0; i < s.numOnsets; ++i)
    {
        const int f = frameOfTime (onsets.onsets[(size_t) i].time, T);
        const int lo = std::max (f - 1, 0);
        const int hi = std::min (f + 2, T - 1);
        const int before = std::max (f - 3, 0);
        for (int k = 0; k < K; ++k)
            s.activationTable[(size_t) k * (size_t) s.numOnsets + (size_t) i]
                = activationRise (s.activations.data() + (size_t) k * (size_t) T, lo, hi, before);
    }

    // Both flags are set only after the streams and the table are filled.
    s.ran = true;
    result.separated = true;
}
