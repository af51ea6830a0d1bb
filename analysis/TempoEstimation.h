#pragma once

// Tempo, loop length in beats and a confidence from the onset detector's envelope and onset
// span: a prior-weighted autocorrelation of the envelope, refined by a parabola, then fitted
// to a whole number of beats.

#include "analysis/OnsetDetection.h"

#include <vector>

struct TempoEstimate
{
    double bpm = 120.0;
    double beats = 4.0;      // loop length in beats
    double confidence = 0.0; // 0..1
};

// manualBpm 0 = automatic; fixedBeats 0 = none.
TempoEstimate estimateTempo (const OnsetAnalysis& analysis, double durationSec, double manualBpm, double fixedBeats);

// The share of all onset strength that falls on a beat grid of the period (within 8 % of
// it), for the best-placed grid: 0..1.
double beatGridFit (const std::vector<Onset>& onsets, double period);

// Sum of squares, in double.
double envelopeEnergy (const std::vector<float>& values);

// Autocorrelation of a centred envelope at lag, normalised by its energy and overlap.
double normalisedAutocorrelation (const std::vector<float>& centred, double energy, int lag);
