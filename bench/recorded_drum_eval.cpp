// Figures of the analysis on recorded drums: the set that scripts/make-drum-eval-set.sh builds
// from Debian's drum sound fonts and patches (one-shots and loops with exact ground truth).
//
//   recorded_drum_eval DIR [--threads N] [--threshold X] [--seed S] [--verbose]
//   (--threshold 0 scores the classifier's best guess of every hit; --seed trains a classifier
//   on another training seed instead of the shared one, to tell a change from the draw's luck)
//
// Prints, for the one-shots, the classifier's accuracy one hit at a time; for the loops, the
// onset F-measure (±50 ms), tempo Acc1/Acc2 (4 %), loop-length faults, per-class precision,
// recall and F of the hits' effective instrument (the assigned one, or the classifier's
// suggestion where the hit is flagged; the micro-F also of the assigned one alone), the
// confusion matrix, the flagged fraction and the velocity error. Where the set holds a loop's
// stems (one file per drum), they are analysed twice more, as a user loading stems would:
// named (each stem's instrument given) and unnamed (the classifier decides).

#include "analysis/AnalysisPipeline.h"
#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "training/SharedClassifier.h"
#include "training/SyntheticTrainingSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int missCol = numInstruments; // confusion column of a truth hit nothing matched

struct TruthHit
{
    double time;
    int inst;
    float velocity;
};

struct Truth
{
    double bpm = 0.0, beats = 0.0, duration = 0.0;
    std::vector<TruthHit> hits;
};

bool readTruth (const juce::File& file, Truth& t)
{
    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
    {
        juce::StringArray f;
        f.addTokens (line, " ", "");
        if (f.size() >= 4 && f[0] == "loop")
        {
            t.bpm = f[1].getDoubleValue();
            t.beats = f[2].getDoubleValue();
            t.duration = f[3].getDoubleValue();
        }
        else if (f.size() >= 4 && f[0] == "hit")
            t.hits.push_back ({ f[1].getDoubleValue(), instFromKey (f[2]), f[3].getFloatValue() });
    }
    return t.bpm > 0.0 && ! t.hits.empty();
}

bool decodeStems (juce::AudioFormatManager& formats, const juce::File& folder, bool named, AnalysisInput& input)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    files.sort();
    for (const auto& file : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return false;
        Stem stem;
        const int n = (int) reader->lengthInSamples;
        stem.audio.setSize ((int) reader->numChannels, n);
        stem.sampleRate = reader->sampleRate;
        stem.name = file.getFileName();
        stem.inst = named ? instFromKey (file.getFileNameWithoutExtension()) : (int) Inst::None;
        if (! reader->read (&stem.audio, 0, n, 0, true, true))
            return false;
        input.stems.push_back (std::move (stem));
    }
    return ! input.stems.empty();
}

bool decode (juce::AudioFormatManager& formats, const juce::File& file, AnalysisInput& input)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    const int n = (int) reader->lengthInSamples;
    input.mix.setSize ((int) reader->numChannels, n);
    input.sampleRate = reader->sampleRate;
    return reader->read (&input.mix, 0, n, 0, true, true);
}

// Times closer than 20 ms stand for one onset.
std::vector<double> distinctTimes (std::vector<double> t)
{
    std::sort (t.begin(), t.end());
    std::vector<double> out;
    for (double v : t)
        if (out.empty() || v - out.back() > 0.02)
            out.push_back (v);
    return out;
}

int matchCount (const std::vector<double>& truth, const std::vector<double>& found, double tol)
{
    std::vector<bool> used (found.size());
    int matched = 0;
    for (double t : truth)
    {
        int best = -1;
        for (size_t j = 0; j < found.size(); ++j)
            if (! used[j] && std::abs (found[j] - t) <= tol
                && (best < 0 || std::abs (found[j] - t) < std::abs (found[(size_t) best] - t)))
                best = (int) j;
        if (best >= 0)
        {
            used[(size_t) best] = true;
            ++matched;
        }
    }
    return matched;
}

double fMeasure (int tp, int fp, int fn)
{
    return tp == 0 ? 0.0 : 2.0 * tp / (2.0 * tp + fp + fn);
}

struct Totals
{
    int onsetTp = 0, onsetFp = 0, onsetFn = 0;
    int loops = 0, acc1 = 0, acc2 = 0, fractionalBeats = 0, tooLong = 0, beatsRight = 0;
    int tp[numInstruments] = {}, fp[numInstruments] = {}, fn[numInstruments] = {};
    int assignedTp = 0, assignedFp = 0, assignedFn = 0; // flagged hits left unassigned
    int confusion[numInstruments][numInstruments + 1] = {};
    int hits = 0, flagged = 0, unflaggedMatched = 0, unflaggedRight = 0, suggestionMatched = 0, suggestionRight = 0;
    double velErr = 0.0, velAbsErr = 0.0;
    int velCount = 0, velAtOne = 0;
    int maxHitsAtOneTime = 0;
    int confBin[10] = {}, confRight[10] = {}; // the classifier's guess by confidence tenth
    std::vector<double> runMs;
};

void scoreLoop (const Truth& truth, const AnalysisResult& r, Totals& tot, bool verbose, const juce::String& name)
{
    // Onsets
    std::vector<double> tt, ft;
    for (const auto& h : truth.hits)
        tt.push_back (h.time);
    for (const auto& h : r.hits)
        ft.push_back (h.time);
    const auto truthOnsets = distinctTimes (tt);
    const auto foundOnsets = distinctTimes (ft);
    const int m = matchCount (truthOnsets, foundOnsets, 0.05);
    tot.onsetTp += m;
    tot.onsetFp += (int) foundOnsets.size() - m;
    tot.onsetFn += (int) truthOnsets.size() - m;

    // Tempo and length
    ++tot.loops;
    const double ratio = r.bpm / truth.bpm;
    const bool a1 = std::abs (ratio - 1.0) <= 0.04;
    bool a2 = false;
    for (double k : { 1.0, 2.0, 0.5, 3.0, 1.0 / 3.0 })
        a2 = a2 || std::abs (ratio / k - 1.0) <= 0.04;
    tot.acc1 += a1;
    tot.acc2 += a2;
    const bool fractional = std::abs (r.loopBeats - std::round (r.loopBeats)) > 1.0e-6;
    tot.fractionalBeats += fractional;
    const bool longer = r.bpm > 0.0 && r.loopBeats * 60.0 / r.bpm > r.durationSec * 1.02 + 0.01;
    tot.tooLong += longer;
    tot.beatsRight += a1 && std::abs (r.loopBeats - truth.beats) < 1.0e-6;

    // Hits: same instrument within 50 ms first, then the nearest other hit for the confusion.
    std::vector<bool> used (r.hits.size()), sameMatched (r.hits.size()), truthDone (truth.hits.size());
    for (size_t i = 0; i < truth.hits.size(); ++i)
    {
        const auto& t = truth.hits[i];
        for (size_t j = 0; j < r.hits.size(); ++j)
            if (! used[j] && r.hits[j].effectiveInst() == t.inst && std::abs (r.hits[j].time - t.time) <= 0.05)
            {
                used[j] = sameMatched[j] = truthDone[i] = true;
                ++tot.tp[t.inst];
                ++tot.confusion[t.inst][t.inst];
                if (t.velocity >= 0.0f)
                {
                    const double e = r.hits[j].velocity - t.velocity;
                    tot.velErr += e;
                    tot.velAbsErr += std::abs (e);
                    ++tot.velCount;
                }
                break;
            }
    }
    for (size_t i = 0; i < truth.hits.size(); ++i)
    {
        if (truthDone[i])
            continue;
        const auto& t = truth.hits[i];
        ++tot.fn[t.inst];
        int best = -1;
        for (size_t j = 0; j < r.hits.size(); ++j)
            if (! used[j] && std::abs (r.hits[j].time - t.time) <= 0.05
                && (best < 0 || std::abs (r.hits[j].time - t.time) < std::abs (r.hits[(size_t) best].time - t.time)))
                best = (int) j;
        if (best >= 0)
        {
            used[(size_t) best] = true;
            ++tot.confusion[t.inst][r.hits[(size_t) best].effectiveInst()];
        }
        else
            ++tot.confusion[t.inst][missCol];
    }
    for (size_t j = 0; j < r.hits.size(); ++j)
        if (! sameMatched[j] && r.hits[j].effectiveInst() != Inst::Other)
            ++tot.fp[r.hits[j].effectiveInst()];

    // The same matching on the assigned instrument, where a flagged hit names none.
    {
        std::vector<bool> taken (r.hits.size());
        for (const auto& t : truth.hits)
        {
            bool found = false;
            for (size_t j = 0; j < r.hits.size() && ! found; ++j)
                if (! taken[j] && r.hits[j].inst == t.inst && std::abs (r.hits[j].time - t.time) <= 0.05)
                    taken[j] = found = true;
            ++(found ? tot.assignedTp : tot.assignedFn);
        }
        for (size_t j = 0; j < r.hits.size(); ++j)
            tot.assignedFp += ! taken[j] && r.hits[j].inst != Inst::Other;
    }

    // Flagging, the classifier's guesses and the velocity pile-up
    int atSameTime = 1;
    for (size_t j = 0; j < r.hits.size(); ++j)
    {
        const auto& h = r.hits[j];
        ++tot.hits;
        tot.flagged += h.flagged;
        tot.velAtOne += h.velocity >= 0.999f;
        bool right = false, near = false, sugRight = false;
        for (const auto& t : truth.hits)
            if (std::abs (t.time - h.time) <= 0.05)
            {
                near = true;
                right = right || t.inst == h.inst;
                sugRight = sugRight || t.inst == h.suggestion;
            }
        if (near)
        {
            ++tot.suggestionMatched;
            tot.suggestionRight += sugRight;
            const int bin = std::clamp ((int) (h.confidence * 10.0f), 0, 9);
            ++tot.confBin[bin];
            tot.confRight[bin] += sugRight;
            if (! h.flagged)
            {
                ++tot.unflaggedMatched;
                tot.unflaggedRight += right;
            }
        }
        if (j > 0 && std::abs (h.time - r.hits[j - 1].time) < 1.0e-9)
            tot.maxHitsAtOneTime = std::max (tot.maxHitsAtOneTime, ++atSameTime);
        else
            atSameTime = 1;
    }
    if (verbose)
        for (const auto& t : truth.hits)
        {
            bool found = false;
            for (double f : foundOnsets)
                found = found || std::abs (f - t.time) <= 0.05;
            if (! found)
                std::printf ("    missed %.3f %s v%.2f\n", t.time, getInstInfo (t.inst).key, t.velocity);
        }
    if (verbose)
        for (const auto& h : r.hits)
        {
            bool near = false;
            for (double t : truthOnsets)
                near = near || std::abs (h.time - t) <= 0.05;
            if (! near)
                std::printf ("    false %.3f %s\n", h.time, getInstInfo (h.suggestion).key);
        }
    if (verbose)
        std::printf ("  %-48s bpm %6.1f (true %5.1f) beats %6.2f (true %4.1f) onsets %d/%d found %d\n",
                     name.toRawUTF8(), r.bpm, truth.bpm, r.loopBeats, truth.beats, m, (int) truthOnsets.size(),
                     (int) foundOnsets.size());
}

void printClassTable (const Totals& t)
{
    int tp = 0, fp = 0, fn = 0;
    std::printf ("\n%-8s %6s %6s %6s %6s\n", "class", "P", "R", "F", "truth");
    for (int c = 0; c < Inst::Other; ++c)
    {
        if (t.tp[c] + t.fn[c] == 0 && t.fp[c] == 0)
            continue;
        tp += t.tp[c];
        fp += t.fp[c];
        fn += t.fn[c];
        const double p = t.tp[c] + t.fp[c] > 0 ? (double) t.tp[c] / (t.tp[c] + t.fp[c]) : 0.0;
        const double r = t.tp[c] + t.fn[c] > 0 ? (double) t.tp[c] / (t.tp[c] + t.fn[c]) : 0.0;
        std::printf ("%-8s %6.2f %6.2f %6.2f %6d\n", getInstInfo (c).key, p, r, fMeasure (t.tp[c], t.fp[c], t.fn[c]),
                     t.tp[c] + t.fn[c]);
    }
    std::printf ("micro-F of the effective instrument: %.3f (of the assigned one, flagged hits unassigned: %.3f)\n",
                 fMeasure (tp, fp, fn), fMeasure (t.assignedTp, t.assignedFp, t.assignedFn));

    std::printf ("\nconfusion (row: true, column: effective instrument, last: missed)\n%-8s", "");
    for (int j = 0; j <= numInstruments; ++j)
        std::printf ("%5.4s", j == missCol ? "miss" : getInstInfo (j).key);
    std::printf ("\n");
    for (int i = 0; i < Inst::Other; ++i)
    {
        int rowSum = 0;
        for (int j = 0; j <= numInstruments; ++j)
            rowSum += t.confusion[i][j];
        if (rowSum == 0)
            continue;
        std::printf ("%-8s", getInstInfo (i).key);
        for (int j = 0; j <= numInstruments; ++j)
            std::printf ("%5d", t.confusion[i][j]);
        std::printf ("\n");
    }
}

void evaluateOneShots (const juce::File& dir, const KnnClassifier& classifier, juce::AudioFormatManager& formats)
{
    juce::StringArray lines;
    dir.getChildFile ("oneshots/oneshots.txt").readLines (lines);
    int count[numInstruments] = {}, right[numInstruments] = {};
    int confusion[numInstruments][numInstruments] = {};
    int total = 0, correct = 0, flagged = 0;
    double novelty = 0.0;
    for (const auto& line : lines)
    {
        juce::StringArray f;
        f.addTokens (line, " ", "");
        if (f.size() < 2)
            continue;
        AnalysisInput in;
        if (! decode (formats, dir.getChildFile ("oneshots/" + f[0]), in))
            continue;
        auto r = prepareMonoAudio (in.mix, in.sampleRate);
        const float p = peakAbs (r);
        if (r.size() < 512 || p < 1.0e-5f)
            continue;
        for (auto& v : r)
            v *= 0.9f / p;
        int i = 0;
        while (i + 1 < (int) r.size() && std::abs (r[(size_t) i]) < 0.09f)
            ++i;
        const int start = i >= 89 ? i - 88 : 0;
        r.resize (std::max (r.size(), (size_t) start + 16384));
        const auto features = computeHitFeatures (r.data(), (int) r.size(), start, 11025);
        const auto knn = classifier.classify (features);
        const int inst = instFromKey (f[1]);
        ++total;
        ++count[inst];
        correct += knn.best == inst;
        right[inst] += knn.best == inst;
        ++confusion[inst][std::clamp (knn.best, 0, numInstruments - 1)];
        flagged += knn.confidence < 0.55f;
        novelty += knn.novelty;
    }
    if (total == 0)
        return;
    std::printf ("one-shots: %d, best guess right %.1f %%, below the flag threshold %.1f %%, mean novelty %.2f\n  ",
                 total, 100.0 * correct / total, 100.0 * flagged / total, novelty / total);
    for (int c = 0; c < Inst::Other; ++c)
        if (count[c] > 0)
            std::printf ("%s %.0f  ", getInstInfo (c).key, 100.0 * right[c] / count[c]);
    std::printf ("\n  one-shot confusion (row: true, column: the classifier's best guess)\n  %-8s", "");
    for (int j = 0; j < Inst::Other; ++j)
        std::printf ("%5.4s", getInstInfo (j).key);
    std::printf ("\n");
    for (int i = 0; i < Inst::Other; ++i)
    {
        if (count[i] == 0)
            continue;
        std::printf ("  %-8s", getInstInfo (i).key);
        for (int j = 0; j < Inst::Other; ++j)
            std::printf ("%5d", confusion[i][j]);
        std::printf ("\n");
    }
}
void printLoopTotals (Totals& tot)
{
    std::sort (tot.runMs.begin(), tot.runMs.end());
    std::printf ("loops: %d, analysis median %.0f ms\n", tot.loops, tot.runMs[tot.runMs.size() / 2]);
    const double op = tot.onsetTp + tot.onsetFp > 0 ? (double) tot.onsetTp / (tot.onsetTp + tot.onsetFp) : 0.0;
    const double orc = tot.onsetTp + tot.onsetFn > 0 ? (double) tot.onsetTp / (tot.onsetTp + tot.onsetFn) : 0.0;
    std::printf ("onsets (±50 ms): P %.3f R %.3f F %.3f\n", op, orc, fMeasure (tot.onsetTp, tot.onsetFp, tot.onsetFn));
    std::printf ("tempo: Acc1 %.3f Acc2 %.3f\n", (double) tot.acc1 / tot.loops, (double) tot.acc2 / tot.loops);
    std::printf ("loop length: fractional beats %d, longer than the audio %d, right beats %d of %d\n",
                 tot.fractionalBeats, tot.tooLong, tot.beatsRight, tot.loops);
    std::printf ("hits: %d, flagged %.1f %%, unflagged hits right %.1f %%, classifier's guess right %.1f %%,"
                 " most hits at one instant %d\n",
                 tot.hits, 100.0 * tot.flagged / std::max (1, tot.hits),
                 100.0 * tot.unflaggedRight / std::max (1, tot.unflaggedMatched),
                 100.0 * tot.suggestionRight / std::max (1, tot.suggestionMatched), tot.maxHitsAtOneTime);
    std::printf ("velocity: mean error %+.3f, mean abs error %.3f (%d hits), at 1.0: %.1f %% of hits\n",
                 tot.velErr / std::max (1, tot.velCount), tot.velAbsErr / std::max (1, tot.velCount), tot.velCount,
                 100.0 * tot.velAtOne / std::max (1, tot.hits));
    std::printf ("guess right by confidence:");
    for (int b = 0; b < 10; ++b)
        if (tot.confBin[b] > 0)
            std::printf ("  %.1f-: %d%% of %d", b * 0.1, 100 * tot.confRight[b] / tot.confBin[b], tot.confBin[b]);
    std::printf ("\n");
    printClassTable (tot);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: recorded_drum_eval DIR [--threads N] [--threshold X] [--seed S] [--verbose]\n");
        return 2;
    }
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    int threads = 0;
    bool verbose = false;
    bool ownSeed = false;
    TrainingConfig training;
    AnalysisOptions options;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--threads" && i + 1 < argc)
            threads = std::atoi (argv[++i]);
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--threshold" && i + 1 < argc)
            options.confidenceThreshold = (float) std::atof (argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
        {
            training.seed = std::atoll (argv[++i]);
            ownSeed = true;
        }
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto t0 = Clock::now();
    std::shared_ptr<KnnClassifier> classifier;
    if (ownSeed)
    {
        classifier = std::make_shared<KnnClassifier>();
        trainClassifierOnSyntheticHits (*classifier, training, threads);
    }
    else
        classifier = getSharedClassifier();
    std::printf ("training: %.3f s wall\n", std::chrono::duration<double> (Clock::now() - t0).count());

    evaluateOneShots (dir, *classifier, formats);

    auto files = dir.getChildFile ("loops").findChildFiles (juce::File::findFiles, false, "*.txt");
    files.sort();
    Totals tot;
    for (const auto& file : files)
    {
        Truth truth;
        AnalysisInput input;
        if (! readTruth (file, truth) || ! decode (formats, file.withFileExtension ("wav"), input))
            continue;
        const auto start = Clock::now();
        const auto result = runAnalysisPipeline (input, options, *classifier, {}, {}, threads);
        tot.runMs.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        scoreLoop (truth, result, tot, verbose, file.getFileNameWithoutExtension());
    }
    if (tot.loops == 0)
    {
        std::fprintf (stderr, "no loops in %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }
    printLoopTotals (tot);

    for (const bool named : { true, false })
    {
        if (! dir.getChildFile ("stems").isDirectory())
            break;
        std::printf ("\n=== the same loops as stems, %s ===\n",
                     named ? "each named after its drum" : "unnamed (the classifier decides)");
        Totals stemTot;
        for (const auto& file : files)
        {
            Truth truth;
            AnalysisInput input;
            const auto folder = dir.getChildFile ("stems").getChildFile (file.getFileNameWithoutExtension());
            if (! folder.isDirectory() || ! readTruth (file, truth) || ! decodeStems (formats, folder, named, input))
                continue;
            const auto start = Clock::now();
            const auto result = runAnalysisPipeline (input, options, *classifier, {}, {}, threads);
            stemTot.runMs.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
            scoreLoop (truth, result, stemTot, verbose, file.getFileNameWithoutExtension() + " (stems)");
        }
        if (stemTot.loops == 0)
            break;
        printLoopTotals (stemTot);
    }
    return 0;
}
