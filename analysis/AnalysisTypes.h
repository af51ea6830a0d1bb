#pragma once

// The records an analysis run is given and the working records it passes between its stages.
// All audio inside a run is mono float at 44100 Hz.

#include "model/FeatureVector.h"
#include "analysis/KnnClassifier.h"
#include "model/DocumentRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The analysis settings; the defaults are the processor's.
struct AnalysisOptions
{
    float sensitivity = 0.6f;          // onset sensitivity 0..1
    bool separate = true;              // build templates and run the NMF separation
    float confidenceThreshold = 0.55f; // below it a hit is flagged and left unassigned
    float velocityRangeDb = 30.0f;     // level range mapped onto the velocity range
    bool perInstrumentLevels = true;   // velocity reference per instrument, else one for all hits
    double manualBpm = 0.0;            // 0 = estimate
    double fixedBeats = 0.0;           // 0 = none
};

// What is analysed. A run only reads it, so it may be an immutable copy.
struct AnalysisInput
{
    juce::AudioBuffer<float> mix; // any channel count; may be empty when only stems are loaded
    double sampleRate = 44100.0;
    std::vector<Stem> stems;
    std::vector<ReferenceSample> references;
};

// (fraction 0..1, stage text) -> false to cancel. May be empty.
using ProgressCallback = std::function<bool (float, const juce::String&)>;

// A working hit: the Hit that reaches the result plus the loudness used for de-duplication
// and velocity.
struct AnalysisHit : Hit
{
    AnalysisHit() noexcept { velocity = 0.8f; }

    float level = -120.0f; // dB
};

// The k-NN view of one onset of the mix, made once and reused by every later stage.
struct OnsetFeatures
{
    KnnResult knn;
    FeatureVector features;
    float score = 0.0f;   // 0..1: gap, rise and band-count terms
    int startSample = 0;  // at 44100 Hz
    int length = 0;       // analysis window in samples
};

// The prepared audio of one reference one-shot, kept to build its instrument's template.
struct TemplateAudio
{
    int inst = Inst::Other;
    std::vector<float> samples;
};
