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

// A shaker shaken back and forth sounds twice: 120-180 ms after the stroke its grains hit the
// other end in a second, softer burst, which onset detection finds as a stroke of its own and
// the k-NN names a shaker or a tambourine. Where the shaker plays sparsely (in a steady stream
// the next stroke covers it) each stroke leaves one, always the same time after it.
constexpr double minSecondBurstSec = 0.12;
constexpr double maxSecondBurstSec = 0.18;
// Bursts that must follow their strokes equally late (within sameBurstDelaySec of the loop's
// typical delay) for the shaker to be one that sounds twice.
constexpr int minSecondBursts = 4;
constexpr double sameBurstDelaySec = 0.01;

// Per onset, whether it is the second burst of the shake before it: an onset named a shaker or
// tambourine, softer than the onset just before it, which is named a shaker and lies
// minSecondBurstSec to maxSecondBurstSec earlier, and not followed by a shaker or tambourine
// the same time later (a run of strokes). It counts where at least minSecondBursts such onsets
// follow their strokes equally late. The shakes' last grains must be gone from the onsets: the
// burst follows the shake. Measured on the recorded kits no rule was tuned on (held-out mean
// over FluidR3 and TimGM6mb), training seeds 2026/11/12: onset F .949/.949/.948 ->
// .950/.950/.949, micro-F .655/.649/.639 -> .656/.650/.639; the tuning kits (MuseScore, freepats,
// where the delays were read): onset F .940 -> .944, micro-F .661 -> .663. Their loops as stems,
// one file per drum: named, shaker F .91 -> .95, micro-F .954 -> .960 (every kit); unnamed,
// held-out micro-F .718 -> .725, onset F .944 -> .952. The factory round trip does not change
// (.747; its shaker sounds once).
// `names` holds each onset's k-NN name.
std::vector<bool> findSecondBursts (const std::vector<Onset>& onsets, const std::vector<int>& names);

// Removes every onset that ends a shake, then every second burst, with its features (kept in
// step with the onsets). A stem's hits go the same way, by endsAShake and then findSecondBursts.
void foldShakerGrains (OnsetAnalysis& onsets, std::vector<OnsetFeatures>& features);
