// The product's own sounds, round trip: every factory groove played through every factory kit
// with the resynth bounce (what "export audio" writes), quantised to the 24-bit PCM of the
// file a user would drop, analysed like a dropped loop and scored against the groove's hits.
//
//   factory_round_trip [--threads N] [--verbose] [--leave-one-kit-out] [--kit-examples N] [--tempo-only]
//                      [--recorded-table FILE] [--recorded-weight W] [--write DIR]
//
// Prints onset F, micro-F, per-class figures and the confusion over all loops, one row per
// kit, and how often Tek or Doum is named in loops whose groove has no darbuka. The shared
// classifier trains on the factory kits' own patches, so these figures are in-sample;
// --leave-one-kit-out scores each kit again with a classifier trained without that kit's
// patches (the held-out figure). --kit-examples trains on that many examples of each kit patch
// instead of the shipped number (0: none, the training before the kits' patches joined it).
// --tempo-only runs only the onset detector and the tempo estimate and prints the tempo
// figures (with --verbose, loop by loop).
// --recorded-table and --recorded-weight train on another recorded hits' table or weight (0:
// the synthesized hits alone).
// --write DIR writes every loop as the 24-bit file a user would drop, with its hits in the
// recorded set's text form beside it (kitKK-grooveGG.wav and .txt), and analyses nothing: a
// loop to look at with duvak_analyze, or a set for recorded_drum_eval.

#include "LoopScoring.h"
#include "analysis/AnalysisPipeline.h"
#include "analysis/KnnClassifier.h"
#include "analysis/ParallelWork.h"
#include "core/AudioExport.h"
#include "core/FactoryGrooves.h"
#include "engine/Engine.h"
#include "engine/Kit.h"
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

struct RoundTrip
{
    int kit = 0, groove = 0;
    Truth truth;
    AnalysisResult result;
    double ms = 0.0;
};

// The groove as the processor loads it, bounced through the kit at 44.1 kHz.
AnalysisInput renderGrooveThroughKit (const Groove& groove, const Kit& kit, Truth& truth)
{
    auto engine = std::make_unique<Engine>();
    applyKit (*engine, kit);

    const double duration = groove.loopBeats * 60.0 / std::max (groove.bpm, 1.0);
    std::vector<Hit> hits;
    int id = 1;
    truth = {};
    truth.bpm = groove.bpm;
    truth.beats = groove.loopBeats;
    truth.duration = duration;
    truth.kit = kit.name;
    for (const auto& g : groove.hits)
    {
        Hit h;
        h.id = id++;
        h.time = g.time;
        h.velocity = std::clamp (g.velocity, 0.0f, 1.0f);
        h.inst = h.suggestion = g.inst;
        h.confidence = 1.0f;
        h.userEdited = true;
        hits.push_back (h);
        if (g.time < duration)
            truth.hits.push_back ({ g.time, g.inst, h.velocity });
    }

    AnalysisInput input;
    input.sampleRate = 44100.0;
    input.mix = renderResynthBounce (*engine, hits, duration, input.sampleRate);
    // The file a user drops holds 24-bit integers.
    for (int c = 0; c < input.mix.getNumChannels(); ++c)
        for (int i = 0; i < input.mix.getNumSamples(); ++i)
            input.mix.setSample (c, i, (float) std::round ((double) input.mix.getSample (c, i) * 8388607.0) / 8388607.0f);
    return input;
}

void writeLoops (const juce::File& dir, const std::vector<Groove>& grooves, const std::vector<Kit>& kits)
{
    dir.createDirectory();
    for (int k = 0; k < (int) kits.size(); ++k)
        for (int g = 0; g < (int) grooves.size(); ++g)
        {
            Truth truth;
            const auto input = renderGrooveThroughKit (grooves[(size_t) g], kits[(size_t) k], truth);
            const auto name = juce::String::formatted ("kit%02d-groove%02d", k, g);
            const auto wavFile = dir.getChildFile (name + ".wav");
            wavFile.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
                new juce::FileOutputStream (wavFile), input.sampleRate, (unsigned) input.mix.getNumChannels(), 24, {}, 0));
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (input.mix, 0, input.mix.getNumSamples());
            juce::String text;
            text << "loop " << truth.bpm << " " << truth.beats << " " << truth.duration << " 44100 "
                 << input.mix.getNumChannels() << "\n"
                 << "kit " << kits[(size_t) k].name.removeCharacters (" ") << "\n"
                 << "# " << grooves[(size_t) g].name << "\n";
            for (const auto& h : truth.hits)
                text << "hit " << juce::String (h.time, 6) << " " << getInstInfo (h.inst).key << " "
                     << juce::String (h.velocity, 3) << "\n";
            dir.getChildFile (name + ".txt").replaceWithText (text);
        }
}

void analyse (std::vector<RoundTrip>& trips, const std::vector<Groove>& grooves, const std::vector<Kit>& kits,
              const std::vector<std::shared_ptr<KnnClassifier>>& classifierOfKit, int threads)
{
    parallelFor ((int) trips.size(), threads, [&] (int i) {
        auto& trip = trips[(size_t) i];
        const auto input = renderGrooveThroughKit (grooves[(size_t) trip.groove], kits[(size_t) trip.kit], trip.truth);
        const auto start = std::chrono::steady_clock::now();
        if (classifierOfKit.empty())
            estimateTempoOnly (input, AnalysisOptions {}, trip.result);
        else
            trip.result = runAnalysisPipeline (input, AnalysisOptions {}, *classifierOfKit[(size_t) trip.kit], {}, {}, 1);
        trip.ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    });
}

void report (const char* title, const std::vector<RoundTrip>& trips, const std::vector<Groove>& grooves,
             const std::vector<Kit>& kits, bool verbose)
{
    Totals all;
    std::vector<Totals> perKit (kits.size());
    for (const auto& trip : trips)
    {
        Totals one;
        one.runMs.push_back (trip.ms);
        scoreLoop (trip.truth, trip.result, one, verbose,
                   kits[(size_t) trip.kit].name + " / " + grooves[(size_t) trip.groove].name);
        all += one;
        perKit[(size_t) trip.kit] += one;
    }
    std::printf ("\n=== %s ===\n", title);
    printLoopTotals (all);
    std::printf ("\n");
    printFiguresHeader();
    for (size_t k = 0; k < kits.size(); ++k)
    {
        printFiguresRow (kits[k].name.substring (0, 14).toRawUTF8(), figuresOf (perKit[k]));
        if (perKit[k].strayTek + perKit[k].strayDoum > 0)
            std::printf ("%14s Tek %d, Doum %d where the groove has no darbuka\n", "", perKit[k].strayTek,
                         perKit[k].strayDoum);
    }
    const auto f = figuresOf (all);
    std::printf ("\n%s: micro-F %.3f, kick F %.3f, Tek %d and Doum %d in loops without a darbuka\n", title, f.microF,
                 f.kick, all.strayTek, all.strayDoum);
}
} // namespace

int main (int argc, char** argv)
{
    int threads = 0;
    bool verbose = false, leaveOneOut = false, ownTraining = false, tempoOnly = false;
    TrainingConfig training;
    RecordedHitTable table;
    juce::File writeDir;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--threads" && i + 1 < argc)
            threads = std::atoi (argv[++i]);
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--leave-one-kit-out")
            leaveOneOut = true;
        else if (a == "--tempo-only")
            tempoOnly = true;
        else if (a == "--write" && i + 1 < argc)
            writeDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (a == "--kit-examples" && i + 1 < argc)
        {
            training.kitExamplesPerPatch = std::atoi (argv[++i]);
            ownTraining = true;
        }
        else if (a == "--recorded-table" && i + 1 < argc)
        {
            juce::MemoryBlock data;
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            table = RecordedHitTable { {}, 0, "the file cannot be read" };
            if (file.loadFileAsData (data))
                table = parseRecordedHitTable (static_cast<const char*> (data.getData()), data.getSize());
            if (! table.refusal.empty() || table.hits.empty())
            {
                std::fprintf (stderr, "%s: no recorded hits (%s)\n", argv[i], table.refusal.c_str());
                return 1;
            }
            training.recordedHits = &table;
            ownTraining = true;
        }
        else if (a == "--recorded-weight" && i + 1 < argc)
        {
            training.recordedHitWeight = (float) std::atof (argv[++i]);
            ownTraining = true;
        }
        else
        {
            std::fprintf (stderr, "usage: factory_round_trip [--threads N] [--verbose] [--leave-one-kit-out]"
                                  " [--kit-examples N] [--tempo-only] [--recorded-table FILE] [--recorded-weight W] [--write DIR]\n");
            return 2;
        }
    }
    if (threads <= 0)
        threads = (int) std::clamp (std::thread::hardware_concurrency(), 1u, 8u);

    const auto grooves = createFactoryGrooves();
    const auto kits = createFactoryKits();
    if (writeDir != juce::File())
    {
        writeLoops (writeDir, grooves, kits);
        return 0;
    }
    std::vector<RoundTrip> trips;
    for (int k = 0; k < (int) kits.size(); ++k)
        for (int g = 0; g < (int) grooves.size(); ++g)
            trips.push_back ({ k, g, {}, {}, 0.0 });

    if (tempoOnly)
    {
        analyse (trips, grooves, kits, {}, threads);
        Totals all;
        for (const auto& trip : trips)
        {
            Totals one;
            scoreLoop (trip.truth, trip.result, one, false, {});
            if (verbose)
                std::printf ("  %-40s bpm %6.1f (true %5.1f, %s, confidence %.2f) beats %6.2f (true %4.1f)\n",
                             (kits[(size_t) trip.kit].name + " / " + grooves[(size_t) trip.groove].name).toRawUTF8(),
                             trip.result.bpm, trip.truth.bpm, one.acc1 > 0 ? "right" : one.acc2 > 0 ? "octave" : "wrong",
                             trip.result.tempoConfidence, trip.result.loopBeats, trip.truth.beats);
            all += one;
        }
        std::printf ("\n=== round trip, tempo only (%d loops) ===\ntempo: Acc1 %.3f Acc2 %.3f\n", all.loops,
                     (double) all.acc1 / all.loops, (double) all.acc2 / all.loops);
        printTempoConfidence (all);
        return 0;
    }

    const auto t0 = std::chrono::steady_clock::now();
    std::shared_ptr<KnnClassifier> classifier;
    if (ownTraining)
    {
        classifier = std::make_shared<KnnClassifier>();
        trainClassifierOnSyntheticHits (*classifier, training, threads);
    }
    else
        classifier = getSharedClassifier();
    const std::vector<std::shared_ptr<KnnClassifier>> shared (kits.size(), classifier);
    std::printf ("training: %.3f s wall\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());

    const auto t1 = std::chrono::steady_clock::now();
    analyse (trips, grooves, kits, shared, threads);
    std::printf ("%d grooves x %d kits analysed on %d threads in %.1f s\n", (int) grooves.size(), (int) kits.size(),
                 threads, std::chrono::duration<double> (std::chrono::steady_clock::now() - t1).count());
    report (ownTraining ? "round trip, the classifier of the options" : "round trip, the shared classifier", trips, grooves, kits, verbose);

    if (leaveOneOut)
    {
        // Each kit scored by a classifier that never saw that kit's patches.
        std::vector<std::shared_ptr<KnnClassifier>> without;
        for (int k = 0; k < (int) kits.size(); ++k)
        {
            TrainingConfig config = training;
            config.leftOutFactoryKit = k;
            auto c = std::make_shared<KnnClassifier>();
            trainClassifierOnSyntheticHits (*c, config, threads);
            without.push_back (std::move (c));
        }
        analyse (trips, grooves, kits, without, threads);
        report ("round trip, each kit left out of the training", trips, grooves, kits, verbose);
    }
    return 0;
}
