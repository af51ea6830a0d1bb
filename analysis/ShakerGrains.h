#pragma once

// A shaker's grains swell into their last and loudest one 40-80 ms after the shake begins;
// that grain rises out of the gaps before it as a new stroke would, and onset detection finds
// it (Onset::bandSwell), where the k-NN, hearing a short bright burst, names it anything
// from a closed hat to a tek. In a loop that holds a shaker such an onset is a shake's end,
// not a stroke of its own, whatever sounds with the shake (the shake's own onset is often
// named after the kick or conga struck with it). Measured on every factory groove through
// every factory kit: micro-F 0.664 to 0.697, Tek named in loops without one 1438 to 849
// times; a stem of sixteen factory shakes gave 28 hits, now 16; the held-out recorded kits'
// figures do not move (their shaker stems: recall 0.98 to 0.97 unnamed, 0.99 named).

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// Onsets the k-NN must name a shaker for a loop to hold one: a stray vote is no shaker.
constexpr int minShakerOnsets = 4;

// Whether the k-NN names a shaker at enough onsets for the loop to hold one.
bool loopHoldsAShaker (const std::vector<OnsetFeatures>& features) noexcept;

// Whether an onset is the swell of one sound. In a mix every band that has an onset there must
// show it and the low band none: a kick or a stroke of another colour struck then keeps it. A
// stem holds one drum, so one band's swell is enough (its shaker leaks into the low band too).
bool isSwellOfOneSound (const Onset& onset, bool oneDrum) noexcept;

// Whether onset i ends the shake before it: a swell of one sound within 90 ms of the onset
// before it, in a loop (or stem) that holds a shaker.
bool endsAShake (const std::vector<Onset>& onsets, size_t i, bool loopHoldsShaker, bool oneDrum = false) noexcept;

// Removes every onset that ends a shake, with its features (kept in step with the onsets).
// A stem's hits are kept in step with its onsets the same way, by endsAShake.
void foldShakerGrains (OnsetAnalysis& onsets, std::vector<OnsetFeatures>& features);
