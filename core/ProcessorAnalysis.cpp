// The analysis hand-off: one worker thread at a time runs the pipeline on its own copy of the
// inputs and leaves its result in the hand-over slot, which the 33 ms timer adopts.

#include "core/DuvaKAudioProcessor.h"

#include "analysis/AnalysisPipeline.h"
#include "training/SharedClassifier.h"

#include <system_error>

void DuvaKAudioProcessor::stopAnalysis()
{
    cancelRequested.store (true);
    if (analysisThread.joinable())
        analysisThread.join();
    cancelRequested.store (false);
    analysing.store (false);
    // A result finished but not yet adopted belongs to inputs that are about to change.
    resultReady.store (false);
}

void DuvaKAudioProcessor::startAnalysis()
{
    stopAnalysis();
    analysing.store (true);
    progress.store (0.0f);
    startTimer (busyTickMs); // the run's progress and its result are picked up at once

    auto job = std::make_shared<AnalysisJob>();
    job->input.mix.makeCopyOf (analysisInput.mix);
    job->input.sampleRate = analysisInput.sampleRate;
    for (const auto& stem : analysisInput.stems)
    {
        Stem copy;
        copy.audio.makeCopyOf (stem.audio);
        copy.sampleRate = stem.sampleRate;
        copy.name = stem.name;
        copy.inst = stem.inst;
        job->input.stems.push_back (std::move (copy));
    }
    for (const auto& ref : analysisInput.references)
    {
        ReferenceSample copy;
        copy.audio.makeCopyOf (ref.audio);
        copy.sampleRate = ref.sampleRate;
        copy.inst = ref.inst;
        job->input.references.push_back (std::move (copy));
    }
    job->options = analysisOptions;
    job->examples = userExamples;

    try
    {
        analysisThread = std::thread ([this, job = std::shared_ptr<const AnalysisJob> (std::move (job))] {
            runAnalysisWorker (job);
        });
    }
    catch (const std::system_error&)
    {
        // No thread could be started: report it instead of staying "analysing" for ever.
        analysing.store (false);
        const platform::ScopedLock sl (statusLock);
        statusText = "Analysis could not start";
    }
}

void DuvaKAudioProcessor::runAnalysisWorker (std::shared_ptr<const AnalysisJob> job)
{
    AnalysisResult r;
    try
    {
        if (classifier == nullptr)
            classifier = getSharedClassifier();
        // A loop below 44.1 kHz is named by hits band-limited as its own audio is.
        const double sourceRate = lowestSourceRate (job->input);
        const std::shared_ptr<KnnClassifier> runClassifier =
            classifierBandRate (sourceRate) > 0.0 ? getSharedClassifierForRate (sourceRate) : classifier;

        auto callback = [this] (float fraction, const juce::String& stage) { return reportAnalysisProgress (fraction, stage); };
        r = runAnalysisPipeline (job->input, job->options, *runClassifier, job->examples, callback);
    }
    catch (const std::exception&)
    {
        // Out of memory on a huge input: the run fails, the host and the document stay.
        const platform::ScopedLock sl (statusLock);
        statusText = "Analysis failed";
        analysing.exchange (false);
        return;
    }

    if (! cancelRequested.load())
    {
        {
            const std::lock_guard<std::mutex> guard (pendingLock);
            pendingResult = std::move (r);
        }
        resultReady.exchange (true);
    }
    analysing.exchange (false);
}

bool DuvaKAudioProcessor::reportAnalysisProgress (float fraction, const juce::String& stage)
{
    progress.store (fraction);
    {
        const platform::ScopedLock sl (statusLock);
        statusText = stage;
    }
    return ! cancelRequested.load();
}

juce::String DuvaKAudioProcessor::getStatusText() const
{
    const platform::ScopedLock sl (statusLock);
    return statusText;
}

void DuvaKAudioProcessor::adoptPendingResult()
{
    if (! resultReady.exchange (false))
        return;
    {
        const std::lock_guard<std::mutex> guard (pendingLock);
        result = std::move (pendingResult);
        pendingResult = AnalysisResult();
    }
    for (auto& h : result.hits)
        h.id = nextHitId++;

    updateLanes();
    viewOffset = 0.0;
    viewZoom = 1.0;
    rebuildPreviewAudioSet();

    if (loadNote.isNotEmpty())
        result.summary += juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + loadNote;

    const bool quantizes = autoQuantize && result.bpm > 0.0 && quantize.division >= 1;
    if (autoQuantize)
        quantizeAllHits();
    hitsEditedByHand = false; // a fresh result: the automatic snap above is no edit
    if (! quantizes)
    {
        rebuildPreviewSet();
        notifyListeners();
    }
}
