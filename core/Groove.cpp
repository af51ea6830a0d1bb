/*
 * Keeps a groove's hits in seconds. Steps, each a quarter of a beat, are converted at the groove's
 * tempo as they are added, and sortHitsByTime orders the hits afterwards.
 */
#include "core/Groove.h"

#include <algorithm>
#include <utility>

double stepToSeconds (double step, double bpm) noexcept
{
    // At 120 bpm, step 4 is 4 × 60 / 120 × 0.25 = 0.5 s, one beat.
    return step * 60.0 / bpm * 0.25;
}

Groove::Groove (juce::String grooveName, juce::String grooveGenre, double tempo, double beats)
    : name (std::move (grooveName)), genre (std::move (grooveGenre)), bpm (tempo), loopBeats (beats)
{
}

void Groove::addStep (double step, int instrument, float velocity)
{
    // Uses bpm as it stands at the time of the call; hits already added stay at their times if the
    // tempo later changes.
    hits.push_back ({ stepToSeconds (step, bpm), instrument, velocity });
}

void Groove::addStepRun (double firstStep, double stepIncrement, int count, int instrument,
                         float firstVelocity, float lastVelocity)
{
    // A run of one has no ramp: it takes the first velocity rather than 0 / 0.
    if (count == 1)
    {
        addStep (firstStep, instrument, firstVelocity);
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        // For count 5 from 0.75 to 1.0 the velocities are 0.75, 0.8125, 0.875, 0.9375 and 1.0; a
        // count of zero or less adds nothing.
        const float velocity = firstVelocity
                               + (float) i / (float) (count - 1) * (lastVelocity - firstVelocity);
        addStep (firstStep + i * stepIncrement, instrument, velocity);
    }
}

void Groove::sortHitsByTime()
{
    std::stable_sort (hits.begin(), hits.end(),
                      [] (const GrooveHit& a, const GrooveHit& b) { return a.time < b.time; });
}
