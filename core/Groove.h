#pragma once

// A drum groove: timed instrument hits over a loop of a given tempo and length. Carries the
// factory grooves and the user's saved grooves alike.

#include "model/InstrumentTable.h"

#include <juce_core/juce_core.h>

#include <vector>

struct GrooveHit
{
    double time = 0.0;      // seconds from the loop start
    int inst = Inst::Other;
    float velocity = 0.0f;  // 0..1
};

// Time in seconds of a sixteenth-note step (fractional steps allowed) at the tempo.
double stepToSeconds (double step, double bpm) noexcept;

struct Groove
{
    juce::String name;
    juce::String genre;     // a factory genre name, or "User"
    double bpm = 120.0;
    double loopBeats = 4.0;
    std::vector<GrooveHit> hits;

    Groove() = default;
    Groove (juce::String name, juce::String genre, double bpm, double loopBeats);

    // Appends one hit at a sixteenth-note step of this groove's tempo.
    void addStep (double step, int instrument, float velocity);

    // Appends count hits from firstStep every stepIncrement, their velocities ramping
    // linearly from firstVelocity to lastVelocity.
    void addStepRun (double firstStep, double stepIncrement, int count, int instrument,
                     float firstVelocity, float lastVelocity);

    // Orders the hits by time; hits at the same instant keep their order, which the hi-hat
    // choke makes audible (a closed and an open hat together).
    void sortHitsByTime();
};
