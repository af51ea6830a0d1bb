/*
 * Turns a loop, or a set of stems, into classified hits with tempo. The audio is made mono at
 * 44100 Hz (the mix, or the sum of the stems) and scaled to a 0.9 peak. Reference one-shots are
 * taught to a copy of the classifier, and onsets and tempo are taken from that mono signal. Stems
 * are then analysed one by one; a mix instead goes through per-onset features, the naming passes
 * and optional template/NMF separation before classification. Both paths end in user corrections
 * and finalising. Progress is reported between stages, and a false answer returns a cancelled
 * result at once.
 */
#include "analysis/AnalysisPipeline.h"

#include "dsp/DspRoutines.h"
#include "analysis/CutOffCymbal.h"
#include "analysis/CymbalWash.h"
#include "analysis/DarbukaStrokes.h"
#include "analysis/DrumsHeardByTheirClick.h"
#include "analysis/HighBandOnsets.h"
#include "analysis/HitClassification.h"
#include "analysis/HitFeatures.h"
#include "analysis/KickOverItsRing.h"
#include "analysis/LoopHat.h"
#include "analysis/LoopKick.h"
#include "analysis/LoopSnare.h"
#include "analysis/OnsetDetection.h"
#include "analysis/OnsetLevels.h"
#include "analysis/ParallelWork.h"
#include "analysis/ShakerGrains.h"
#include "analysis/SharesInTheVote.h"
#include "analysis/TempoEstimation.h"
#include "analysis/TemplateSeparation.h"
#include "analysis/SoundGroups.h"
#include "analysis/UserCorrections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
constexpr double analysisRate = analysisSampleRate;
constexpr int minAnalysisSamples = minAnalysisFrames;
constexpr int minReferenceSamples = minReferenceFrames;
// 11025 samples is a quarter second at 44100 Hz.
constexpr int defaultWindow = 11025;

// The stretch of audio a stroke's features are measured over, in samples at 44100 Hz.
struct OnsetWindow
{
    int start;
    int length; // may be short or negative; the feature extractor clamps it
};

// A stroke's window runs from its onset to 44 samples short of the next onset. For onsets at 1.0 s
// and 1.25 s that is start 44100 and length 11025 - 44 = 10981. A negative length results when two
// onsets lie within 1 ms.
OnsetWindow onsetWindow (const std::vector<Onset>& onsets, size_t j, int numSamples) noexcept
{
    const double t = onsets[j].time;
    const int start = (int) std::lround (t * analysisRate);
    if (j + 1 < onsets.size())
        return { start, (int) ((onsets[j + 1].time - t) * analysisRate) - 44 };
    // The last stroke's window ends with the audio, as a stroke's ends before the next one: read
    // past it, the silence after the end would pass for the stroke's own decay (a crash on a
    // loop's last sixteenth, cut off after 150 ms, would fall silent like a hat).
    return { start, std::min (defaultWindow, numSamples - start - 44) };
}

// The instrument a stem was given, or Inst::None when it is to be classified (also for values
// outside the table, which would otherwise index past the per-instrument tables).
int stemInstrument (int inst) noexcept
{
    return inst >= 0 && inst < numInstruments ? inst : Inst::None;
}

// Settings that are not finite would turn every velocity or flag into NaN; they fall back to
// the defaults. Tempo values are checked by the tempo estimate itself.
AnalysisOptions checkedOptions (const AnalysisOptions& given)
{
    const AnalysisOptions defaults;
    AnalysisOptions o = given;
    if (! std::isfinite (o.sensitivity))
        o.sensitivity = defaults.sensitivity;
    if (! std::isfinite (o.confidenceThreshold))
        o.confidenceThreshold = defaults.confidenceThreshold;
    if (! std::isfinite (o.velocityRangeDb))
        o.velocityRangeDb = defaults.velocityRangeDb;
    return o;
}

// NaN and both infinities become 0, in place.
void replaceNonFinite (std::vector<float>& x) noexcept
{
    for (float& v : x)
        if (! std::isfinite (v))
            v = 0.0f;
}

// Product of three terms in 0..1, so any zero term zeroes the score. The gap term rises from 0 at
// a 50 ms gap to 1 at 250 ms, and the first onset counts as a 1 s gap. The level term rises from 0
// at an 8 dB rise over the pre-onset RMS to 1 at 32 dB. For example, a 150 ms gap (0.5) and a 20
// dB rise (0.5) in two bands (0.65) score 0.1625.
float onsetScore (const std::vector<Onset>& onsets, size_t i, const OnsetLevels& levels) noexcept
{
    const double gap = i == 0 ? 1.0 : onsets[i].time - onsets[i - 1].time;
    const float gapTerm = std::clamp ((float) (gap - 0.05) / 0.2f, 0.0f, 1.0f);
    const float levelTerm = std::clamp ((levels.peakDb - levels.preRmsDb - 8.0f) / 24.0f, 0.0f, 1.0f);

    const float* strengths = onsets[i].bandStrength;
    // The 0 in the list keeps m from going negative when every band strength is negative.
    const float m = std::max ({ 0.0f, strengths[0], strengths[1], strengths[2] });
    // A band counts when its strength is positive and at least 30 % of the strongest one.
    int bands = 0;
    for (int b = 0; b < 3; ++b)
        if (strengths[b] > 0.0f && strengths[b] >= 0.3f * m)
            ++bands;
    const float bandTerm = bands <= 1 ? 1.0f : (bands == 2 ? 0.65f : 0.5f);
    return levelTerm * gapTerm * bandTerm;
}

// For each class below Inst::Other, up to six onsets whose k-NN vote is at least 0.45 confident,
// strongest first. The rank is (score * 0.6 + 0.4) * confidence, so an onset scoring 0 still keeps
// 40 % of its confidence. Score 0.5 with confidence 0.8 ranks 0.7 * 0.8 = 0.56.
CandidateLists makeCandidateLists (const std::vector<OnsetFeatures>& onsetFeatures)
{
    std::vector<std::pair<float, int>> pairs[numInstruments];
    for (int i = 0; i < (int) onsetFeatures.size(); ++i)
    {
        const auto& of = onsetFeatures[(size_t) i];
        if (of.knn.confidence >= 0.45f && of.knn.best >= 0 && of.knn.best < numInstruments)
            pairs[of.knn.best].push_back ({ (of.score * 0.6f + 0.4f) * of.knn.confidence, i });
    }

    CandidateLists lists;
    for (int c = 0; c < Inst::Other; ++c)
    {
        auto& p = pairs[c];
        std::sort (p.begin(), p.end(), [] (const auto& a, const auto& b) {
            // Equal ranks put the later onset first, so the order never depends on the sort's
            // stability.
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        for (size_t j = 0; j < std::min<size_t> (6, p.size()); ++j)
            lists[(size_t) c].push_back (p[j].second);
    }
    return lists;
}

// Each onset is handled by a worker that writes only its own slot, so the result is the same for
// any thread count. The three-band split is built once and shared by every worker.
std::vector<OnsetFeatures> extractOnsetFeatures (const std::vector<float>& mono, const OnsetAnalysis& onsets,
                                                 const KnnClassifier& classifier, int numThreads)
{
    const auto split = std::make_unique<ThreeBandSplit> (mono.data(), (int) mono.size());
    const auto& list = onsets.onsets;
    std::vector<OnsetFeatures> features (list.size());
    parallelFor ((int) list.size(), numThreads, [&] (int i) {
        auto& of = features[(size_t) i];
        const OnsetWindow w = onsetWindow (list, (size_t) i, (int) mono.size());
        of.startSample = w.start;
        of.length = w.length;
        // An onset that rises only in the high band takes the features measured above a louder low
        // tail when that measure returns one. Otherwise it takes the split's features.
        const auto aboveTail = risesOnlyInTheHighBand (list[(size_t) i])
                                   ? featuresAboveALouderLowTail (mono, w.start, w.length)
                                   : std::nullopt;
        of.features = aboveTail ? *aboveTail : extractFeatures (*split, w.start, w.length);
        of.knn = classifier.classify (of.features);
        of.score = onsetScore (list, (size_t) i, measureOnsetLevels (mono.data(), (int) mono.size(), w.start));
    });
    return features;
}

// The hits of one stem, in onset order; the stem is already scaled by the mix's gain.
std::vector<AnalysisHit> analyseStem (const std::vector<float>& s, int stemInst, const OnsetParams& params,
                                      const KnnClassifier& classifier, int& onsetCount, int numThreads)
{
    const auto split = std::make_unique<ThreeBandSplit> (s.data(), (int) s.size());
    const OnsetAnalysis onsets = detectOnsets (s.data(), (int) s.size(), params);
    onsetCount += (int) onsets.onsets.size();

    // Every detected onset gets a hit here; hits are dropped only after the shaker checks below.
    std::vector<AnalysisHit> hits (onsets.onsets.size());
    std::vector<OnsetFeatures> votes (hits.size());
    parallelFor ((int) hits.size(), numThreads, [&] (int i) {
        const auto& onset = onsets.onsets[(size_t) i];
        const OnsetWindow w = onsetWindow (onsets.onsets, (size_t) i, (int) s.size());
        auto& hit = hits[(size_t) i];
        hit.time = onset.time;
        hit.onsetStrength = onset.strength;
        hit.features = extractFeatures (*split, w.start, w.length);
        const KnnResult knn = classifier.classify (hit.features);
        votes[(size_t) i].knn = knn;
        votes[(size_t) i].features = hit.features;
        // Unassigned stems take the k-NN's answer with calibrated confidence. A stem given an
        // instrument keeps it at 0.95, and its runner-up is the vote's best class other than that
        // instrument.
        if (stemInst == Inst::None)
        {
            hit.suggestion = knn.best;
            hit.confidence = calibratedConfidence (knn.confidence);
            hit.runnerUp = knn.second;
            hit.runnerUpScore = knn.secondScore;
        }
        else
        {
            hit.suggestion = stemInst;
            hit.confidence = 0.95f;
            hit.runnerUpScore = 0.0f;
            hit.runnerUp = knn.best == stemInst ? knn.second : knn.best;
        }
        // Stem hits skip the gap/level/band score and all count as 1.
        hit.onsetScore = 1.0f;
        hit.level = hitLevelFromLevels (measureOnsetLevels (s.data(), (int) s.size(), w.start));
    });

    if (stemInst == Inst::None)
    {
        // The darbuka pass may change a vote's best class. Only hits whose vote now differs take
        // the new class, confidence and runner-up.
        nameDarbukaStrokesOnlyInNumbers (votes, classifier);
        for (size_t i = 0; i < hits.size(); ++i)
        {
            const KnnResult& knn = votes[i].knn;
            if (knn.best != hits[i].suggestion)
            {
                hits[i].suggestion = knn.best;
                hits[i].confidence = calibratedConfidence (knn.confidence);
                hits[i].runnerUp = knn.second;
                hits[i].runnerUpScore = knn.secondScore;
            }
        }
    }

    // The stem's last stroke, cut off by the end of the audio while its high band still builds
    // up, is a crash, whatever the k-NN made of what is left of it.
    if (stemInst == Inst::None && ! hits.empty())
    {
        const size_t last = hits.size() - 1;
        auto& hit = hits[last];
        const bool cymbal = hit.suggestion == Inst::HatO || hit.suggestion == Inst::Ride || hit.suggestion == Inst::Crash;
        // Only a non-cymbal suggestion is tested. The old suggestion stays as runner-up with score
        // 0.
        if (! cymbal && isCutOffCymbal (measureCutOffBuildUpDb (s, onsetWindow (onsets.onsets, last, (int) s.size()).start)))
        {
            hit.runnerUp = hit.suggestion;
            hit.runnerUpScore = 0.0f;
            hit.suggestion = Inst::Crash;
            hit.confidence = calibratedConfidence (cutOffCymbalConfidence);
        }
    }

    // A stem of shakes: a shake's last grain, and the second burst of a shaker that sounds twice,
    // are no hits of their own.
    const bool holdsShaker = stemInst == Inst::Shaker
                             || (stemInst == Inst::None
                                 && std::count_if (hits.begin(), hits.end(),
                                                   [] (const AnalysisHit& h) { return h.suggestion == Inst::Shaker; })
                                        >= minShakerOnsets);
    // kept and keptOnsets stay index for index, so the second-burst search sees exactly the onsets
    // of the hits kept.
    std::vector<AnalysisHit> kept;
    std::vector<Onset> keptOnsets;
    kept.reserve (hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        if (! endsAShake (onsets.onsets, i, holdsShaker, params.oneDrum))
        {
            keptOnsets.push_back (onsets.onsets[i]);
            kept.push_back (std::move (hits[i]));
        }
    if (holdsShaker)
    {
        // A second burst follows its shake, not the shake's last grain. A stem that holds a
        // shaker holds nothing else: every stroke is the shaker's.
        const std::vector<bool> secondBurst = findSecondBursts (keptOnsets, std::vector<int> (kept.size(), Inst::Shaker));
        // Compacts in place and keeps onset order.
        size_t to = 0;
        for (size_t i = 0; i < kept.size(); ++i)
            if (! secondBurst[i])
                kept[to++] = std::move (kept[i]);
        kept.resize (to);
    }
    // The count was raised by every detected onset, so removing the dropped ones leaves the hits
    // kept. Twenty detected and three dropped adds 17.
    onsetCount -= (int) (hits.size() - kept.size());
    return kept;
}

// References with no valid instrument, fewer than 512 frames, or a peak below 1e-5 are skipped;
// the negated comparison also rejects a NaN peak. Each one kept is scaled to a 0.9 peak and
// learned by the classifier. Its audio is kept for templates and its instrument is marked in
// hasReference.
void addReferenceSamples (const std::vector<ReferenceSample>& references, KnnClassifier& classifier,
                          std::vector<TemplateAudio>& referenceAudio, AnalysisResult& result)
{
    for (const auto& ref : references)
    {
        if (ref.inst < 0 || ref.inst >= numInstruments)
            continue; // no instrument to learn or to build a template for
        std::vector<float> r = prepareMonoAudio (ref.audio, ref.sampleRate);
        const float p = peakAbs (r);
        if ((int) r.size() < minReferenceSamples || ! (p >= 1.0e-5f))
            continue;

        const float gain = 0.9f / p;
        for (float& v : r)
            v *= gain;
        const int start = referenceAttackStart (r);
        // Zero padding guarantees 16384 samples from the attack on. A 3000-sample one-shot
        // attacking at 200 grows to 16584, while longer ones stay as they are.
        r.resize (std::max (r.size(), (size_t) start + 16384), 0.0f);

        const FeatureVector features = computeHitFeatures (r.data(), (int) r.size(), start, defaultWindow);
        classifier.addExample (features, ref.inst, 4.0f);
        referenceAudio.push_back ({ ref.inst, std::move (r) });
        result.hasReference[ref.inst] = true;
    }
}
} // namespace

bool reportPipelineProgress (const ProgressCallback& progress, float fraction, const char* stage)
{
    if (! progress)
        return true;
    return progress (fraction, juce::String (stage));
}

// The working result is cleared too, so nothing half-built in it outlives the cancel.
AnalysisResult makeCancelledAnalysisResult (AnalysisResult& working)
{
    working = AnalysisResult();
    working.summary = "Analysis cancelled";
    AnalysisResult copy;
    copy.summary = working.summary;
    return copy;
}

// Mirrors the frame count the resampler produces. 48000 frames at 48000 Hz give floor(48000 *
// 44100 / 48000) = 44100. The clamp keeps any non-empty input at one frame or more and within int
// range.
int preparedLength (int numFrames, double sampleRate) noexcept
{
    if (numFrames <= 0)
        return 0;
    // As the resampler counts: no conversion within half a hertz or at a rate it cannot use.
    if (std::abs (sampleRate - analysisRate) < 0.5 || ! (sampleRate > 0.0 && std::isfinite (sampleRate)))
        return numFrames;
    const double length = std::floor ((double) numFrames * analysisRate / sampleRate);
    return (int) std::clamp (length, 1.0, 2147483647.0);
}

std::vector<float> prepareMonoAudio (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (buffer.getNumSamples() <= 0)
        return {};
    // One NaN or infinity would poison every filter, feature and distance downstream.
    std::vector<float> mono = mixToMono (buffer);
    replaceNonFinite (mono);
    // Same half-hertz threshold as preparedLength, so its count matches the vector built here.
    if (std::abs (sampleRate - analysisRate) >= 0.5)
    {
        mono = resample (mono.data(), (int) mono.size(), sampleRate, analysisRate);
        // Cleaned again because the resampler's output is not covered by the first pass.
        replaceNonFinite (mono);
    }
    return mono;
}

double lowestSourceRate (const AnalysisInput& input) noexcept
{
    // Starts at infinity so that any source holding samples lowers it; empty stems are ignored.
    double lowest = std::numeric_limits<double>::infinity();
    if (input.mix.getNumSamples() > 0)
        lowest = input.sampleRate;
    for (const auto& stem : input.stems)
        if (stem.audio.getNumSamples() > 0)
            lowest = std::min (lowest, stem.sampleRate);
    return std::isfinite (lowest) ? lowest : analysisRate;
}

float peakAbs (const std::vector<float>& samples) noexcept
{
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max (peak, std::abs (v));
    return peak;
}

AnalysisResult runAnalysisPipeline (const AnalysisInput& input, const AnalysisOptions& givenOptions,
                                    const KnnClassifier& base, const std::vector<TrainingExample>& userExamples,
                                    const ProgressCallback& progress, int numThreads)
{
    // The recursive filters decay into subnormals, which are slow and handled per thread; every
    // thread of a run flushes them so that results never depend on the caller's mode.
    const juce::ScopedNoDenormals noDenormals;
    const AnalysisOptions options = checkedOptions (givenOptions);
    const bool stemsLoaded = ! input.stems.empty();
    AnalysisResult result;

    if (! reportPipelineProgress (progress, 0.02f, "Preparing audio"))
        return makeCancelledAnalysisResult (result);

    std::vector<float> mono;
    // The mix is used when it holds samples, or when there are no stems. An empty mix then gives
    // an empty vector, which fails the length check below.
    if (input.mix.getNumSamples() > 0 || ! stemsLoaded)
    {
        mono = prepareMonoAudio (input.mix, input.sampleRate);
    }
    else
    {
        // Otherwise the stems are summed sample by sample, padded with zeros to the longest one.
        for (const auto& stem : input.stems)
        {
            const std::vector<float> s = prepareMonoAudio (stem.audio, stem.sampleRate);
            if (s.size() > mono.size())
                mono.resize (s.size(), 0.0f);
            for (size_t i = 0; i < s.size(); ++i)
                mono[i] += s[i];
        }
        replaceNonFinite (mono); // a sum of huge stems may overflow
    }

    // A fresh result is returned, so references already learned leave no trace in it.
    if ((int) mono.size() < minAnalysisSamples)
    {
        result = AnalysisResult();
        result.summary = "Audio too short to analyse";
        return result;
    }

    // Scales the peak to 0.9; a peak of 0.45 gives gain 2. The 1e-6 floor avoids dividing by zero
    // on silence, where the samples stay 0.
    const float gain = 0.9f / std::max (1.0e-6f, peakAbs (mono));
    for (float& v : mono)
        v *= gain;
    const int n = (int) mono.size();
    result.durationSec = n / analysisRate;

    // A copy, so reference examples never reach the caller's classifier.
    KnnClassifier classifier = base;
    std::vector<TemplateAudio> referenceAudio;
    addReferenceSamples (input.references, classifier, referenceAudio, result);

    if (! reportPipelineProgress (progress, 0.08f, "Detecting onsets"))
        return makeCancelledAnalysisResult (result);

    OnsetParams onsetParams;
    onsetParams.sensitivity = options.sensitivity;
    onsetParams.minGapMs = 40.0f;
    // Onsets and tempo come from the mono signal on both paths; the stem path uses these onsets
    // only for the tempo.
    OnsetAnalysis onsets = detectOnsets (mono.data(), n, onsetParams);
    const TempoEstimate tempo = estimateTempo (onsets, result.durationSec, options.manualBpm, options.fixedBeats);
    result.bpm = tempo.bpm;
    result.loopBeats = tempo.beats;
    result.tempoConfidence = tempo.confidence;

    std::vector<AnalysisHit> hits;
    if (stemsLoaded)
    {
        result.onsetCount = 0;
        const int numStems = (int) input.stems.size();
        for (int i = 0; i < numStems; ++i)
        {
            // Stems share the range 0.1 to 0.85; with four stems, stem 2 reports 0.1 + 2 * 0.1875
            // = 0.475.
            if (! reportPipelineProgress (progress, (float) i * 0.75f / (float) numStems + 0.1f, "Analysing stems"))
                return makeCancelledAnalysisResult (result);

            const Stem& stem = input.stems[(size_t) i];
            std::vector<float> s = prepareMonoAudio (stem.audio, stem.sampleRate);
            // A stem too short to analyse is skipped without failing the run.
            if ((int) s.size() < minAnalysisSamples)
                continue;
            // The mix's gain, not the stem's own peak, keeps the stems' levels comparable.
            for (float& v : s)
                v *= gain;
            OnsetParams stemParams = onsetParams;
            // Stems are analysed as one drum each, which the shake checks in analyseStem also
            // receive.
            stemParams.oneDrum = true;
            auto stemHits = analyseStem (s, stemInstrument (stem.inst), stemParams, classifier, result.onsetCount,
                                         numThreads);
            hits.insert (hits.end(), stemHits.begin(), stemHits.end());
        }
        result.separated = false;
    }
    else
    {
        if (! reportPipelineProgress (progress, 0.2f, "Extracting features"))
            return makeCancelledAnalysisResult (result);

        std::vector<OnsetFeatures> onsetFeatures = extractOnsetFeatures (mono, onsets, classifier, numThreads);
        // These passes take the onsets and features in this order. The onset count is read only
        // after them, so it counts what they leave.
        foldShakerGrains (onsets, onsetFeatures);
        nameHighOnlyOnsetsAsHighDrums (onsets.onsets, onsetFeatures);
        nameKicksOverTheirRing (mono, onsets.onsets, onsetFeatures, classifier, numThreads);
        result.onsetCount = (int) onsets.onsets.size();
        // Candidates are ranked on the features as the naming passes above left them.
        const CandidateLists candidates = makeCandidateLists (onsetFeatures);

        TemplateSeparation separation;
        // Templates need at least two onsets, and the NMF runs only when two or more templates
        // survive the twin check.
        if (options.separate && onsets.onsets.size() >= 2)
        {
            if (! reportPipelineProgress (progress, 0.35f, "Building templates"))
                return makeCancelledAnalysisResult (result);
            buildTemplates (mono, referenceAudio, onsets, candidates, result, separation);
            dropTwinTemplates (separation, candidates, result);

            if (separation.numTemplates() >= 2)
            {
                if (! reportPipelineProgress (progress, 0.42f, "Separating instruments (NMF)"))
                    return makeCancelledAnalysisResult (result);
                separateInstruments (separation);

                if (! reportPipelineProgress (progress, 0.72f, "Rebuilding streams"))
                    return makeCancelledAnalysisResult (result);
                rebuildStreams (separation, n, onsets, result, numThreads);
            }
            // Swapping with empty vectors releases the spectra's memory before classification; the
            // separation itself is still passed on.
            std::vector<float>().swap (separation.mixReal);
            std::vector<float>().swap (separation.mixImag);
        }
        std::vector<TemplateAudio>().swap (referenceAudio);

        if (! reportPipelineProgress (progress, 0.8f, "Classifying"))
            return makeCancelledAnalysisResult (result);
        // After the templates: they are built from each onset's own vote, the hits from the group's.
        nameSoundGroups (onsetFeatures, classifier);
        nameDarbukaStrokesOnlyInNumbers (onsetFeatures, classifier);
        nameTheLoopsKick (onsetFeatures);
        nameTheLoopsSnare (onsetFeatures);
        nameWiredCongasTheSnare (mono, onsetFeatures);
        nameTheLoopsHat (onsetFeatures);
        nameCymbalsByTheirWash (mono, onsets.onsets, onsetFeatures);
        nameDrumsHeardByTheirClick (onsetFeatures);
        nameDrumsByTheSharesInTheirVote (onsetFeatures);
        hits = classifyOnsets (mono, onsets, onsetFeatures, classifier, separation, result, numThreads);
    }
    // Runs on both paths, after every automatic naming step.
    applyUserCorrections (hits, classifier, userExamples);

    if (! reportPipelineProgress (progress, 0.92f, "Finalising"))
        return makeCancelledAnalysisResult (result);
    finaliseHits (hits, options, stemsLoaded, result);
    // Moved only here, after the last use of mono.
    result.analysisAudio = std::move (mono);

    // The answer to the final report is ignored; a cancel at this point no longer stops the run.
    if (progress)
        progress (1.0f, "Done");
    return result;
}
