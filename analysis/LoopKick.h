#pragma once

// Nearly every drum loop has a kick. Where the k-NN names none, a deep or long kick it heard as
// a low tom is the loop's kick: every stroke of it reads as that one tom, with no other tom
// anywhere in the loop (a tom part has several), and some of its neighbours are kicks.

#include "analysis/AnalysisTypes.h"

#include <vector>

// Onsets one tom must lead for the loop's lone tom to be its kick: a few tom strokes in a
// kickless fill stay toms.
constexpr int minLoopKickOnsets = 4;

// Renames the loop's kick: in a loop whose onsets the k-NN names no kick, no Tom High and only
// one of Tom Low and Tom Mid, at minLoopKickOnsets onsets or more with some share of a kick in
// their votes, those onsets become kicks (the tom the runner-up, the confidence kept). Measured
// on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb), training
// seeds 2026/11/12: micro-F .641/.634/.624 -> .645/.638/.624, kick .871/.810/.882 ->
// .897/.838/.885, any tom named a tom .339/.293/.369 -> .341/.294/.372. Factory round trip: micro-F
// .736 -> .738, kick .858 -> .867 (each kit left out of the training: .731 -> .733, kick .840 ->
// .853). The 4 onsets and "no other tom" were chosen on the tuning kits (MuseScore, freepats).
void nameTheLoopsKick (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
