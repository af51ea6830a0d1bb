#pragma once

// The records the document, the analysis and the exports share, and the grid snap.

#include "model/FeatureVector.h"
#include "model/InstrumentTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

struct Hit
{
    int id = 0;
    double time = 0.0;              // seconds from the loop start, never negative
    float velocity = 0.0f;          // 0..1
    int inst = Inst::Other;         // assigned instrument; Other = not assigned
    int suggestion = Inst::Other;   // the classifier's (or the user's) instrument
    int runnerUp = Inst::Other;
    float confidence = 0.0f;
    float runnerUpScore = 0.0f;
    float onsetScore = 1.0f;
    float onsetStrength = 1.0f;
    bool flagged = false;           // low confidence, left unassigned by the analysis
    bool userEdited = false;
    FeatureVector features;

    // The instrument lanes, previews, exports and views use.
    int effectiveInst() const noexcept { return inst == Inst::Other ? suggestion : inst; }
};

struct AnalysisResult
{
    std::vector<Hit> hits;             // time order
    double durationSec = 0.0;
    double bpm = 120.0;
    double loopBeats = 4.0;
    double tempoConfidence = 0.0;
    int onsetCount = 0;
    bool separated = false;
    int templateSource[numInstruments] = {};   // -1 = from a reference sample, else candidate hits used
    bool hasReference[numInstruments] = {};
    std::vector<float> separatedStreams[numInstruments];
    std::vector<float> analysisAudio;  // the mono 44.1 kHz audio that was analysed
    juce::String summary;

    // The stretch of time the views map onto their width: the duration, else the length of the
    // analysed audio, else four seconds (a fresh document still shows a usable window).
    double getLoopLengthSeconds() const noexcept
    {
        if (durationSec > 0.0)
            return durationSec;
        if (! analysisAudio.empty())
            return (double) analysisAudio.size() / 44100.0;
        return 4.0;
    }

    AnalysisResult() = default;
    AnalysisResult (AnalysisResult&&) noexcept = default;
    AnalysisResult& operator= (AnalysisResult&&) noexcept = default;
    // Results carry megabytes of audio: they move between the worker, the pending slot
    // and the document, and are never copied.
    AnalysisResult (const AnalysisResult&) = delete;
    AnalysisResult& operator= (const AnalysisResult&) = delete;
};

struct Stem
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    juce::String name;               // file name with extension
    int inst = Inst::None;           // None = let the classifier decide
};

struct ReferenceSample
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    int inst = Inst::Other;
};

struct TrainingExample
{
    FeatureVector features;
    int label = Inst::Other;
    int from = Inst::Other; // a correction's: the name the analysis gave the hit; Other = not known
};

struct QuantizeSettings
{
    int division = 0;             // grid notes per whole note; 0 or below = no grid
    float strength = 1.0f;        // clamped to 0..1 when used
    bool swing = false;
    float swingAmount = 0.15f;    // grid steps, clamped to 0..0.5 when used
    bool includeOther = true;
    int ticksPerQuarter = 960;
    double humaniseMs = 0.0;
    int noteLow = 0;
    int noteHigh = 127;
    float noteLengthMs = 40.0f;
};

// Grid line nearest to t (0 without a grid).
std::int64_t getGridIndex (double t, double bpm, const QuantizeSettings& q) noexcept;

// t moved toward grid line gridIndex by the strength, plus the full swing delay when the
// index is odd. Callers clamp the result at 0.
double quantizeTime (double t, double bpm, const QuantizeSettings& q, std::int64_t gridIndex) noexcept;

// The one snap every caller uses. With swing on, a time is read against the swung grid: it
// belongs to the nearest swung line, its swing is taken off before quantizeTime and put back
// by it. A time already on a swung line therefore stays put, so quantizing twice changes
// nothing. Without swing this is quantizeTime at getGridIndex.
double snapToGrid (double t, double bpm, const QuantizeSettings& q) noexcept;
