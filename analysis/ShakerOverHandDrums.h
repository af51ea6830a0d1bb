#pragma once

// A shaker struck with a conga, bongo or cowbell. The hand drum leads the onset and the soft
// shaker under it gets no hit of its own: in the Afrobeat groove, a shaker on every sixteenth,
// half of them were lost under the drums. A hand drum has little above 6 kHz
// (hatOverKickHighPassHz), where the shaker's grains stand out: the mix high-passed there names
// them, as a shaker or, as often, as a tambourine (grains and jingles are alike up there).

#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"

#include <vector>

// How surely (the k-NN's confidence) the onset above 6 kHz must be a shaker, or a tambourine in a
// loop whose onsets the k-NN names a shaker more often than a tambourine.
constexpr float minShakerOverHandDrumConfidence = 0.2f;

// The k-NN-scale confidence of a shaker over a hand drum, from the vote on the mix above 6 kHz.
float shakerOverHandDrumConfidence (const KnnResult& aboveSixKHz, bool loopShakesMoreThanItJingles) noexcept;

// Per onset the k-NN names a conga, bongo or cowbell, in a loop that holds a shaker, the
// confidence of a shaker sounding with it; 0 at every other onset. The onsets are filtered on
// numThreads; the result does not depend on their number.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .682/.680/.668 unchanged; tuning kits .697/.682/.676 ->
// .698/.683/.676. Factory round trip: micro-F .817 -> .826, shaker recall .55 -> .64 (each kit
// left out of the training: .806 -> .816). The shaker's vote alone lifted the round trip only to
// .819, the same on the other figures. Taking the snare's and rim's onsets too cost the snare
// (tuning kits .617 -> .613, held out .532 -> .530); taking a tambourine vote over a kick for a
// shaker too lifted the round trip to .832 but cost .001 held out and on the tuning kits.
std::vector<float> findShakersOverHandDrums (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                             const KnnClassifier& classifier, int numThreads);
