#pragma once

// A closed hat struck with the ride. Where the ride's wash leads the onset the k-NN names the ride,
// and a hat that never sounds apart from it (the Techno groove's off-beats) gets no template and
// is lost. Above 6 kHz (hatOverKickHighPassHz) the hat's sizzle stands out of the wash: the mix
// high-passed there, and classified, names it.

#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"

#include <vector>

// How surely (the k-NN's confidence) the onset above 6 kHz must be a closed hat.
constexpr float minHatOverRideConfidence = 0.2f;

// Per onset the k-NN names a ride, the confidence of a closed hat over it (its vote above 6 kHz,
// where that vote names the hat at minHatOverRideConfidence or more); 0 at every other onset. The
// onsets are filtered on numThreads; the result does not depend on their number.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .680/.677/.664 -> .681/.680/.667, closed hat .702/.709/.662 ->
// .706/.722/.677, ride .351/.375/.292 -> .348/.375/.292, flagged 17.0/19.4/15.5 % ->
// 16.8/19.2/15.3 %; tuning kits .691/.681/.668 -> .694/.683/.676. Factory round trip: micro-F .810
// -> .814, closed hat .78 -> .79 (each kit left out of the training: .800 -> .804). Chosen on the
// tuning kits: 6 kHz against 3, 4.5 or 8 kHz; any confidence up to 0.2 did as well there, 0.3 a
// little and 0.45 half as well.
std::vector<float> findHatsOverRides (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                      const KnnClassifier& classifier, int numThreads);
