#pragma once

// A shaker's grains swell into their last and loudest one 45-80 ms after the shake begins;
// that grain rises out of the gaps before it as a new stroke would, and onset detection finds
// it (Onset::swellOfOneSound), where the k-NN, hearing a short bright burst, names it anything
// from a closed hat to a tek. In a loop that holds a shaker such an onset is a shake's end,
// not a stroke of its own, whatever sounds with the shake (the shake's own onset is often
// named after the kick or conga struck with it). Measured on every factory groove through
// every factory kit: micro-F 0.664 to 0.697, Tek named in loops without one 1438 to 853
// times; the held-out recorded kits' figures do not move.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// Whether the k-NN names a shaker at enough onsets (four) for the loop to hold one.
bool loopHoldsAShaker (const std::vector<OnsetFeatures>& features) noexcept;

// Whether onset i ends the shake before it: a swell of one sound within 90 ms of the onset
// before it, in a loop that holds a shaker.
bool endsAShake (const std::vector<Onset>& onsets, size_t i, bool loopHoldsShaker) noexcept;

// Removes every onset that ends a shake, with its features (kept in step with the onsets).
void foldShakerGrains (OnsetAnalysis& onsets, std::vector<OnsetFeatures>& features);
