#pragma once

// One complete analysis of a loop or a set of stems: mono 44.1 kHz preparation, onsets and
// tempo, per-onset features and k-NN classes, templates and NMF separation, classification and
// finalising. Runs on the analysis worker thread, reports its progress stage by stage and stops
// when the callback says so. It only reads its arguments, so it may run on an immutable copy
// of them while the processor carries on.

#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"

#include <vector>

// numThreads: workers for the independent per-onset and per-stream work (0 = a few); the
// result is the same for every count.
AnalysisResult runAnalysisPipeline (const AnalysisInput& input, const AnalysisOptions& options,
                                    const KnnClassifier& base, const std::vector<TrainingExample>& userExamples,
                                    const ProgressCallback& progress, int numThreads = 0);

// True when the callback is empty, else the callback's answer.
bool reportPipelineProgress (const ProgressCallback& progress, float fraction, const char* stage);

// Replaces the working result by a fresh one whose summary is "Analysis cancelled"; returns it.
AnalysisResult makeCancelledAnalysisResult (AnalysisResult& working);

// The analysis works at 44100 Hz. A loop or a stem shorter than minAnalysisFrames there is
// "Audio too short to analyse"; a reference one-shot shorter than minReferenceFrames is left out.
inline constexpr double analysisSampleRate = 44100.0;
inline constexpr int minAnalysisFrames = 4096;
inline constexpr int minReferenceFrames = 512;

// How many frames prepareMonoAudio makes of numFrames at sampleRate.
int preparedLength (int numFrames, double sampleRate) noexcept;

// Mono at 44100 Hz (resampled when the rate is 0.5 Hz or more away); samples that are not
// finite become 0. An empty buffer gives an empty vector.
std::vector<float> prepareMonoAudio (const juce::AudioBuffer<float>& buffer, double sampleRate);

// The lowest rate among the audio a run measures (the mix when it holds samples, every stem);
// 44100 when there is none.
double lowestSourceRate (const AnalysisInput& input) noexcept;

// Largest absolute sample, 0 for an empty vector.
float peakAbs (const std::vector<float>& samples) noexcept;
