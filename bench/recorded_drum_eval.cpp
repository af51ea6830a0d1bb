// Figures of the analysis on recorded drums: the set that scripts/make-drum-eval-set.sh builds
// from Debian's drum sound fonts and patches (one-shots and loops with exact ground truth).
//
//   recorded_drum_eval DIR [--threads N] [--threshold X] [--seed S] [--kit-examples N] [--no-stems]
//                          [--held-out-only] [--tempo-only] [--verbose] [--recorded-table FILE] [--recorded-weight W]
//                          [--recorded-table-without FAMILY] [--recorded-window N] [--recorded-skip KEY,...]
//   (--threshold 0 scores the classifier's best guess of every hit; --seed trains a classifier
//   on another training seed instead of the shared one, to tell a change from the draw's luck;
//   --kit-examples trains one on that many examples of each factory kit patch, 0 for none;
//   --no-stems skips the stems; --held-out-only scores only the kits no rule was tuned on;
//   --tempo-only runs only the onset detector and the tempo estimate, as the analysis does, and
//   prints the tempo figures: a quick check of a tempo change, loop by loop with --verbose;
//   the --recorded options train one on the recorded hits' table: another table file, another
//   weight (0 leaves the table out), without one family's hits (its kits are then held out
//   again: "fluid" is FluidR3 and MuseScore General, whose drums share samples), only the
//   hits measured with one window, without the hits of some instruments)
//
// Prints, for the one-shots, the classifier's accuracy one hit at a time; for the loops, the
// onset F-measure (±50 ms), tempo Acc1/Acc2 (4 %), loop-length faults, per-class precision,
// recall and F of the hits' effective instrument (the assigned one, or the classifier's
// suggestion where the hit is flagged; the micro-F also of the assigned one alone), the
// confusion matrix, the flagged fraction and the velocity error. Where the set holds a loop's
// stems (one file per drum), they are analysed twice more, as a user loading stems would:
// named (each stem's instrument given) and unnamed (the classifier decides). Then one row of
// figures per kit, the mean over the held-out kits and the mean over the kits some rule of the
// analysis was tuned on (marked *). The loops are analysed side by side, one per thread.

#include "LoopScoring.h"
#include "analysis/AnalysisPipeline.h"
#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "analysis/ParallelWork.h"
#include "training/RecordedHitTable.h"
#include "training/SharedClassifier.h"
#include "training/SyntheticTrainingSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace loop_scoring;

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

void evaluateOneShots (const juce::File& dir, const KnnClassifier& classifier, juce::AudioFormatManager& formats)
{
    // One list per kit (oneshots/<kit>.txt); older sets hold one list of all (oneshots.txt).
    juce::StringArray lines;
    auto lists = dir.getChildFile ("oneshots").findChildFiles (juce::File::findFiles, false, "*.txt");
    lists.sort();
    for (const auto& list : lists)
    {
        juce::StringArray some;
        list.readLines (some);
        lines.addArray (some);
    }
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
// The kit of a loop: named by its truth, or, in older sets, the start of its name.
juce::String kitOf (const Truth& truth, const juce::File& file)
{
    if (truth.kit.isNotEmpty())
        return truth.kit;
    return file.getFileNameWithoutExtension().upToFirstOccurrenceOf ("-", false, false);
}

// Kits whose sounds some rule of the analysis was tuned on: figures on them are not held out.
bool isTuningKit (const juce::String& kit)
{
    return kit.startsWith ("msg") || kit.startsWith ("sf") || kit.startsWith ("freepats");
}

// The letters a kit's name starts with: a set's kits share them (msg0, msg1, ...).
juce::String kitSetOf (const juce::String& kit)
{
    return kit.initialSectionNotContaining ("0123456789");
}

// The sets whose recorded hits the classifier learnt from: every set of a family that joined
// (a family's sets share samples, so a kit of it is no longer held out even where the table
// kept none of its own hits).
std::vector<juce::String> learntSets (const RecordedHitTable& table, const TrainingConfig& config)
{
    std::vector<juce::String> sets;
    if (! (config.recordedHitWeight > 0.0f))
        return sets;
    for (const auto& hit : table.hits)
    {
        const auto set = kitSetOf (hit.kit);
        if (hit.family != config.recordedHitsLeftOutFamily && std::find (sets.begin(), sets.end(), set) == sets.end())
            sets.push_back (set);
    }
    return sets;
}

struct LoopJob
{
    juce::File truthFile;
    Truth truth;
    juce::String kit;
    AnalysisResult result, namedStems, unnamedStems;
    bool hasStems = false;
    double ms = 0.0, namedMs = 0.0, unnamedMs = 0.0;
};

void printTempoTable (const std::vector<juce::String>& kits, const std::vector<Totals>& perKit)
{
    std::printf ("\n=== tempo per kit (* = a kit some rule was tuned on, not held out) ===\n%-14s %5s %6s %6s\n",
                 "kit", "loops", "Acc1", "Acc2");
    double sum[2][2] = {};
    int count[2] = {};
    for (size_t k = 0; k < kits.size(); ++k)
    {
        const bool tuned = isTuningKit (kits[k]);
        const double a1 = (double) perKit[k].acc1 / std::max (1, perKit[k].loops);
        const double a2 = (double) perKit[k].acc2 / std::max (1, perKit[k].loops);
        std::printf ("%-14s %5d %6.3f %6.3f\n", (kits[k] + (tuned ? "*" : "")).toRawUTF8(), perKit[k].loops, a1, a2);
        sum[tuned][0] += a1;
        sum[tuned][1] += a2;
        ++count[tuned];
    }
    for (const int tuned : { 0, 1 })
        if (count[tuned] > 0)
            std::printf ("%-14s %5s %6.3f %6.3f\n", tuned ? "tuning mean" : "HELD-OUT mean", "",
                         sum[tuned][0] / count[tuned], sum[tuned][1] / count[tuned]);
}

void printKitTable (const char* title, const std::vector<juce::String>& kits, const std::vector<Totals>& perKit,
                    const std::vector<juce::String>& learnt)
{
    std::printf ("\n=== %s, per kit (* = a kit some rule was tuned on, + = one whose set's recorded hits the "
                 "classifier learnt from; either is not held out) ===\n", title);
    printFiguresHeader();
    std::vector<Figures> heldOut, tuning, unlearnt, seen;
    for (size_t k = 0; k < kits.size(); ++k)
    {
        const auto f = figuresOf (perKit[k]);
        const bool tuned = isTuningKit (kits[k]);
        const bool learnedFrom = std::find (learnt.begin(), learnt.end(), kitSetOf (kits[k])) != learnt.end();
        printFiguresRow ((kits[k] + (tuned ? "*" : "") + (learnedFrom ? "+" : "")).toRawUTF8(), f);
        (tuned || learnedFrom ? tuning : heldOut).push_back (f);
        (learnedFrom ? seen : unlearnt).push_back (f);
    }
    if (! heldOut.empty())
        printFiguresRow ("HELD-OUT mean", meanOf (heldOut));
    if (! tuning.empty())
        printFiguresRow ("tuning mean", meanOf (tuning));
    if (! learnt.empty())
    {
        if (! unlearnt.empty())
            printFiguresRow ("not-learnt mean", meanOf (unlearnt));
        if (! seen.empty())
            printFiguresRow ("learnt-from mean", meanOf (seen));
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: recorded_drum_eval DIR [--threads N] [--threshold X] [--seed S] [--kit-examples N] [--verbose]"
                              " [--no-stems] [--held-out-only] [--tempo-only] [--recorded-table FILE] [--recorded-weight W]"
                              " [--recorded-table-without FAMILY] [--recorded-window N] [--recorded-skip KEY,...]\n");
        return 2;
    }
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    int threads = 0;
    bool verbose = false;
    bool ownSeed = false;
    bool stems = true;
    bool heldOutOnly = false;
    bool tempoOnly = false;
    TrainingConfig training;
    AnalysisOptions options;
    juce::File tableFile;
    int window = 0;
    juce::StringArray skipped;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--threads" && i + 1 < argc)
            threads = std::atoi (argv[++i]);
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--no-stems")
            stems = false;
        else if (a == "--held-out-only")
            heldOutOnly = true;
        else if (a == "--tempo-only")
            tempoOnly = true;
        else if (a == "--threshold" && i + 1 < argc)
            options.confidenceThreshold = (float) std::atof (argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
        {
            training.seed = std::atoll (argv[++i]);
            ownSeed = true;
        }
        else if (a == "--kit-examples" && i + 1 < argc)
        {
            training.kitExamplesPerPatch = std::atoi (argv[++i]);
            ownSeed = true;
        }
        else if (a == "--recorded-table" && i + 1 < argc)
        {
            tableFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            ownSeed = true;
        }
        else if (a == "--recorded-weight" && i + 1 < argc)
        {
            training.recordedHitWeight = (float) std::atof (argv[++i]);
            ownSeed = true;
        }
        else if (a == "--recorded-table-without" && i + 1 < argc)
        {
            training.recordedHitsLeftOutFamily = argv[++i];
            ownSeed = true;
        }
        else if (a == "--recorded-skip" && i + 1 < argc)
        {
            skipped.addTokens (argv[++i], ",", "");
            ownSeed = true;
        }
        else if (a == "--recorded-window" && i + 1 < argc)
        {
            window = std::atoi (argv[++i]);
            ownSeed = true;
        }
    }

    RecordedHitTable table = getShippedRecordedHitTable();
    if (tableFile != juce::File())
    {
        juce::MemoryBlock data;
        if (! tableFile.loadFileAsData (data))
        {
            std::fprintf (stderr, "cannot read %s\n", tableFile.getFullPathName().toRawUTF8());
            return 1;
        }
        table = parseRecordedHitTable (static_cast<const char*> (data.getData()), data.getSize());
    }
    if (! table.refusal.empty() && training.recordedHitWeight > 0.0f)
    {
        std::fprintf (stderr, "recorded hit table refused: %s\n", table.refusal.c_str());
        return 1;
    }
    if (window > 0)
        table.hits.erase (std::remove_if (table.hits.begin(), table.hits.end(),
                                          [window] (const RecordedHit& h) { return h.windowLength != window; }),
                          table.hits.end());
    const auto isSkipped = [&skipped] (const RecordedHit& h) { return skipped.contains (getInstInfo (h.label).key); };
    table.hits.erase (std::remove_if (table.hits.begin(), table.hits.end(), isSkipped), table.hits.end());
    training.recordedHits = &table;
    const auto learnt = learntSets (table, training);
    std::printf ("recorded hits: %d in the table, weight %.2f, learnt from:", (int) table.hits.size(),
                 (double) training.recordedHitWeight);
    for (const auto& set : learnt)
        std::printf (" %s", set.toRawUTF8());
    std::printf ("%s\n", learnt.empty() ? " none" : "");
    if (threads <= 0)
        threads = (int) std::clamp (std::thread::hardware_concurrency(), 1u, 8u);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto t0 = Clock::now();
    std::shared_ptr<KnnClassifier> classifier;
    if (tempoOnly)
        stems = false;
    else if (ownSeed)
    {
        classifier = std::make_shared<KnnClassifier>();
        trainClassifierOnSyntheticHits (*classifier, training, threads);
    }
    else
        classifier = getSharedClassifier();
    if (classifier != nullptr)
    {
        std::printf ("training: %.3f s wall\n", std::chrono::duration<double> (Clock::now() - t0).count());
        evaluateOneShots (dir, *classifier, formats);
    }

    auto files = dir.getChildFile ("loops").findChildFiles (juce::File::findFiles, false, "*.txt");
    files.sort();
    std::vector<LoopJob> jobs;
    for (const auto& file : files)
    {
        LoopJob job;
        job.truthFile = file;
        if (! readTruth (file, job.truth))
            continue;
        job.kit = kitOf (job.truth, file);
        const bool learnedFrom = std::find (learnt.begin(), learnt.end(), kitSetOf (job.kit)) != learnt.end();
        if (! (heldOutOnly && (isTuningKit (job.kit) || learnedFrom)))
            jobs.push_back (std::move (job));
    }

    // Loops are analysed side by side, each on one thread (the analysis gives the same result
    // on any thread count), and scored afterwards in file order.
    const auto wall = Clock::now();
    parallelFor ((int) jobs.size(), threads, [&] (int i) {
        auto& job = jobs[(size_t) i];
        juce::AudioFormatManager localFormats;
        localFormats.registerBasicFormats();
        AnalysisInput input;
        if (decode (localFormats, job.truthFile.withFileExtension ("wav"), input))
        {
            const auto start = Clock::now();
            if (tempoOnly)
                estimateTempoOnly (input, options, job.result);
            else
                job.result = runAnalysisPipeline (input, options, *classifier, {}, {}, 1);
            job.ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        }
        const auto folder = dir.getChildFile ("stems").getChildFile (job.truthFile.getFileNameWithoutExtension());
        if (! stems || ! folder.isDirectory())
            return;
        for (const bool named : { true, false })
        {
            AnalysisInput stemInput;
            if (! decodeStems (localFormats, folder, named, stemInput))
                return;
            const auto start = Clock::now();
            (named ? job.namedStems : job.unnamedStems) = runAnalysisPipeline (stemInput, options, *classifier, {}, {}, 1);
            (named ? job.namedMs : job.unnamedMs) = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            job.hasStems = true;
        }
    });
    std::printf ("analysed %d loops on %d threads in %.1f s\n", (int) jobs.size(), threads,
                 std::chrono::duration<double> (Clock::now() - wall).count());

    std::vector<juce::String> kits;
    for (const auto& job : jobs)
        if (std::find (kits.begin(), kits.end(), job.kit) == kits.end())
            kits.push_back (job.kit);
    std::sort (kits.begin(), kits.end(), [] (const juce::String& a, const juce::String& b) {
        return a.compareNatural (b) < 0;
    });

    Totals tot, namedTot, unnamedTot;
    std::vector<Totals> perKit (kits.size()), perKitUnnamed (kits.size());
    for (const auto& job : jobs)
    {
        const size_t k = (size_t) (std::find (kits.begin(), kits.end(), job.kit) - kits.begin());
        const auto name = job.truthFile.getFileNameWithoutExtension();
        Totals one;
        one.runMs.push_back (job.ms);
        scoreLoop (job.truth, job.result, one, verbose && ! tempoOnly, name);
        if (verbose && tempoOnly)
            std::printf ("  %-48s bpm %6.1f (true %5.1f, %s, confidence %.2f) beats %6.2f (true %4.1f)\n",
                         name.toRawUTF8(), job.result.bpm, job.truth.bpm,
                         one.acc1 > 0 ? "right" : one.acc2 > 0 ? "octave" : "wrong", job.result.tempoConfidence,
                         job.result.loopBeats, job.truth.beats);
        tot += one;
        perKit[k] += one;
        if (job.hasStems)
        {
            Totals named, unnamed;
            named.runMs.push_back (job.namedMs);
            unnamed.runMs.push_back (job.unnamedMs);
            scoreLoop (job.truth, job.namedStems, named, verbose, name + " (stems)");
            scoreLoop (job.truth, job.unnamedStems, unnamed, verbose, name + " (stems, unnamed)");
            namedTot += named;
            unnamedTot += unnamed;
            perKitUnnamed[k] += unnamed;
        }
    }
    if (tot.loops == 0)
    {
        std::fprintf (stderr, "no loops in %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }
    if (tempoOnly)
    {
        std::printf ("\n=== tempo of all loops of all kits together (%d loops) ===\n", tot.loops);
        std::printf ("tempo: Acc1 %.3f Acc2 %.3f\n", (double) tot.acc1 / tot.loops, (double) tot.acc2 / tot.loops);
        printTempoConfidence (tot);
        printTempoTable (kits, perKit);
        return 0;
    }
    std::printf ("\n=== all loops of all kits together ===\n");
    printLoopTotals (tot);

    for (const bool named : { true, false })
    {
        auto& stemTot = named ? namedTot : unnamedTot;
        if (stemTot.loops == 0)
            break;
        std::printf ("\n=== the mono loops as stems, %s ===\n",
                     named ? "each named after its drum" : "unnamed (the classifier decides)");
        printLoopTotals (stemTot);
    }

    printKitTable ("loops", kits, perKit, learnt);
    if (unnamedTot.loops > 0)
    {
        std::vector<juce::String> stemKits;
        std::vector<Totals> stemPerKit;
        for (size_t k = 0; k < kits.size(); ++k)
            if (perKitUnnamed[k].loops > 0)
            {
                stemKits.push_back (kits[k]);
                stemPerKit.push_back (perKitUnnamed[k]);
            }
        printKitTable ("mono loops as unnamed stems", stemKits, stemPerKit, learnt);
    }
    return 0;
}
