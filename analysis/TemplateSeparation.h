#pragma once

// Template-informed separation of the analysed loop: one spectral template per instrument
// that is present (from a reference one-shot, or from the loop at its most confident onsets),
// a band-wise NMF started from them, one rebuilt time signal per template, and the rise of
// every template's activation at every onset.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <array>
#include <vector>

// Per instrument 0..18, up to six onset indices, best first (the entry of Inst::Other is unused).
using CandidateLists = std::array<std::vector<int>, numInstruments>;

struct TemplateSeparation
{
    int numBands = 0;
    int numFrames = 0;
    int componentIndex[numInstruments];           // per instrument its template, or -1
    std::vector<int> templateClasses;             // instruments with a template, ascending
    std::vector<std::vector<float>> templateSpectra; // numBands values each, unit length

    std::vector<float> bandSpectrogram;           // numBands x numFrames, band-major
    std::vector<float> basis;                     // numBands x (K + 1), band-major
    std::vector<float> activations;               // (K + 1) x numFrames
    std::vector<std::vector<float>> streams;      // one signal of the mono length per template
    std::vector<float> activationTable;           // K x numOnsets, activationRise around each onset's frame
    int numOnsets = 0;
    bool ran = false;                             // the NMF ran and the streams exist

    // Real and imaginary parts of the mix's STFT (2048 / 512), frame-major; kept only from
    // building the templates until the streams are rebuilt.
    std::vector<float> mixReal, mixImag;

    TemplateSeparation();

    int numTemplates() const noexcept { return (int) templateClasses.size(); }
    float activation (int k, int onset) const noexcept
    {
        return activationTable[(size_t) k * (size_t) numOnsets + (size_t) onset];
    }
};

// Band means of an STFT's magnitudes (2048 / 512) of x, band-major; also keeps the real and
// imaginary parts when asked.
std::vector<float> computeBandSpectrogram (const float* x, int n, int& numFrames, std::vector<float>* real,
                                           std::vector<float>* imag);

// What a hit at timeSec adds to the bands: the mean of up to five frames from the hit, less
// 0.7 of the frame three hops earlier, floored at 0.
std::vector<float> extractTemplateFrame (const std::vector<float>& bandSpectrogram, int numBands, int numFrames,
                                         double timeSec);

// Scales to unit Euclidean length (sum of squares in double, floored at 1e-18).
void normaliseL2 (std::vector<float>& values);

// Sample 88 before the first sample at or above 0.09 of a normalised one-shot (0 when that is
// before the start; the last index when no sample gets there).
int referenceAttackStart (const std::vector<float>& samples) noexcept;

// "Building templates": the mix spectrogram and every instrument's template. Writes
// templateSource of the result. A Tek or Doum template from fewer candidate onsets than
// minDarbukaOnsets (DarbukaStrokes.h) is a hat or a kick the k-NN took for a darbuka stroke,
// and its stream put a stroke on every kick and clap: it is not built. Measured: factory round
// trip micro-F 0.715 to 0.721, Tek named in loops without one 848 to 621 times, every real tek
// and doum still found; held-out recorded kits 0.621 to 0.624 (the same on two other seeds).
void buildTemplates (const std::vector<float>& mono, const std::vector<TemplateAudio>& references,
                     const OnsetAnalysis& onsets, const CandidateLists& candidates, AnalysisResult& result,
                     TemplateSeparation& separation);

// Two templates at least this alike (the cosine of their spectra) are one sound.
constexpr float twinTemplateSimilarity = 0.95f;

// One sound the k-NN split between two names (kicks named kick and Tom Mid, shakes named shaker
// and tambourine) gives two templates alike, and every stroke then a second hit from the other
// name's stream. Of each such pair the name with fewer candidate onsets loses its template (its
// own onsets keep their name); a template from a reference one-shot, and a pair with as many
// candidates each, stay. Measured: factory round trip micro-F 0.697 to 0.715 (each kit left
// out of the training: 0.693 to 0.710), held-out recorded kits 0.619 to 0.621, ride and toms up.
void dropTwinTemplates (TemplateSeparation& separation, const CandidateLists& candidates, AnalysisResult& result);

// "Separating instruments (NMF)": needs at least two templates.
void separateInstruments (TemplateSeparation& separation);

// How a template's activation h rises at an onset: the largest of frames [from, to] less 0.8 of
// frame `before`, never below 0 (nor NaN). The frames must lie within h.
float activationRise (const float* h, int from, int to, int before) noexcept;

// "Rebuilding streams": one masked inverse STFT per template (spread over numThreads), then the
// activation table; releases the mix spectrum and sets separated in the result.
void rebuildStreams (TemplateSeparation& separation, int numSamples, const OnsetAnalysis& onsets,
                     AnalysisResult& result, int numThreads);
