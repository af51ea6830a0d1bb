#pragma once

// Loudness of a hit around its onset, in dB (20 log10 of at least 1e-9, so never below
// -180 dB). Signals are mono at 44100 Hz.

struct OnsetLevels
{
    float peakDb = -180.0f;   // largest |x| from 1 ms before to 20 ms after the onset
    float rmsDb = -180.0f;    // RMS over the 30 ms from the onset
    float preRmsDb = -180.0f; // RMS from 30 ms to 3 ms before the onset
};

OnsetLevels measureOnsetLevels (const float* x, int n, int onsetSample);

// RMS over [max (0, begin), min (n, end)), summed in double; 0 for an empty range.
float rangeRms (const float* x, int n, int begin, int end);
