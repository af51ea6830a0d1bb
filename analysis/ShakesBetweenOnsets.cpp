#include "analysis/ShakesBetweenOnsets.h"

#include "analysis/DrumsOverKick.h"
#include "analysis/HitClassification.h"
#include "analysis/HitFeatures.h"
#include "model/InstrumentTable.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int hopSamples = 512;         // the separation's frame hop
constexpr int peakReachFrames = 4;      // a shake's frame rises most within this many on either side
constexpr int maxWindowSamples = 11025; // what a hit's features read at most
constexpr int minWindowSamples = 882;
} // namespace

std::vector<float> activationRises (const TemplateSeparation& s, int k)
{
    const int frames = s.numFrames;
    std::vector<float> rises ((size_t) std::max (0, frames), 0.0f);
    if (k < 0 || k >= s.numTemplates() || s.activations.size() < (size_t) (k + 1) * (size_t) std::max (0, frames))
        return rises;
    const float* h = s.activations.data() + (size_t) k * (size_t) frames;
    for (int f = 3; f + 2 < frames; ++f)
        rises[(size_t) f] = activationRise (h, f - 1, f + 2, f - 3);
    return rises;
}

std::vector<AnalysisHit> findShakesBetweenOnsets (const TemplateSeparation& s, const std::vector<Onset>& onsets,
                                                  const KnnClassifier& classifier)
{
    std::vector<AnalysisHit> shakes;
    const int k = s.componentIndex[Inst::Shaker];
    if (! s.ran || k < 0 || k >= s.numTemplates() || (size_t) k >= s.streams.size() || s.streams[(size_t) k].empty()
        || onsets.size() < 4 || s.numOnsets != (int) onsets.size() || ! classifier.isFinalised())
        return shakes;

    // The rise at the template's own strongest onsets sets the scale; the third strongest, so
    // that one loud stroke alone does not.
    std::vector<float> atOnsets;
    for (int i = 0; i < s.numOnsets; ++i)
        atOnsets.push_back (s.activation (k, i));
    std::sort (atOnsets.begin(), atOnsets.end(), std::greater<float>());
    const float minRise = minShakeRiseShare * atOnsets[2];
    if (! (minRise > 0.0f))
        return shakes;

    const auto rises = activationRises (s, k);
    const auto& stream = s.streams[(size_t) k];
    std::unique_ptr<ThreeBandSplit> split; // the stream's, built for the first shake found
    const int frames = (int) rises.size();
    for (int f = 0; f < frames; ++f)
    {
        const float rise = rises[(size_t) f];
        if (! (rise >= minRise))
            continue;
        bool highest = true; // the first frame of a plateau
        for (int g = std::max (0, f - peakReachFrames); g <= std::min (frames - 1, f + peakReachFrames) && highest; ++g)
            highest = ! (rises[(size_t) g] > rise || (g < f && rises[(size_t) g] == rise));
        if (! highest)
            continue;

        const double at = f * (double) hopSamples / sampleRate;
        const auto next = std::find_if (onsets.begin(), onsets.end(), [at] (const Onset& o) { return o.time > at; });
        const double before = next == onsets.begin() ? 0.0 : std::prev (next)->time;
        if ((next != onsets.end() && next->time - at < minShakeGapToAnOnsetSec)
            || (next != onsets.begin() && at - before < minShakeGapToAnOnsetSec))
            continue;

        OnsetFeatures window;
        window.startSample = (int) std::lround (at * sampleRate);
        // The window ends before the next onset, or with the audio: silence read past its end
        // would pass for the shake's own decay.
        const int end = next == onsets.end() ? (int) stream.size() : (int) std::lround (next->time * sampleRate);
        window.length = std::clamp (end - window.startSample - 44, minWindowSamples, maxWindowSamples);
        const KnnResult vote = classifyOnsetAbove (stream, window, shakeStreamCutOffHz, classifier);
        if (vote.best != Inst::Shaker || ! std::isfinite (vote.confidence))
            continue;

        AnalysisHit hit;
        hit.time = at;
        hit.suggestion = Inst::Shaker;
        hit.confidence = calibratedConfidence (0.8f * vote.confidence);
        hit.runnerUp = vote.second;
        hit.runnerUpScore = vote.secondScore;
        hit.level = measureHitLevel (Inst::Shaker, stream, window.startSample);
        if (split == nullptr)
            split = std::make_unique<ThreeBandSplit> (stream.data(), (int) stream.size());
        hit.features = extractFeatures (*split, window.startSample, window.length);
        shakes.push_back (hit);
    }
    return shakes;
}
