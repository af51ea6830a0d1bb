#pragma once

// Nearly every drum loop has a kick. Where the k-NN names none, a deep or long kick it heard as
// a low tom is the loop's kick: every stroke of it reads as that one tom, with no other tom
// anywhere in the loop (a tom part has several), and some of its neighbours are kicks. Where it
// names the kick, that one tom's strokes that come next to a kick in the vote are kicks too.

#include "analysis/AnalysisTypes.h"

#include <vector>

// Onsets one tom must lead for the loop's lone tom to be its kick: a few tom strokes in a
// kickless fill stay toms.
constexpr int minLoopKickOnsets = 4;

// Onsets the low and mid tom together must lead for both to be the kick of a loop that names
// it less than minNamedKickOnsets times: a deep kick struck at two strengths, or now with a hat
// or a clap over it, reads as either. Each must share some of its votes with a kick; a fill's
// toms, a few strokes of each, stay toms.
// Measured on the factory round trip: micro-F .858 -> .860, kick .944 -> .949 (the Sub Bass kit's
// kick, under the Trap Variation's hats every stroke a low or mid tom: kick .826 -> .883; the
// Jungle kit's under the House groove's open hats and claps, all but the first: .879 -> .889,
// its toms .516 -> .615); each kit left out of the training: micro-F .848 -> .851, kick .928 ->
// .936. On the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .709/.706/.697 -> .709/.707/.697, kick .920/.858/.907 ->
// .920/.862/.907 (two Techno loops on seed 11 whose kick was heard as both toms); the tuning kits
// .721/.710/.703 -> .721/.711/.703. Chosen on the round trip and the tuning kits: at 4 onsets
// together the Timbale and Boom Bap fills' toms became kicks on seed 12 (held-out toms .443 ->
// .434).
constexpr int minTwoTomLoopKickOnsets = 8;

// Renames the loop's kick: in a loop whose onsets the k-NN names no kick, no Tom High and only
// one of Tom Low and Tom Mid, at minLoopKickOnsets onsets or more with some share of a kick in
// their votes, those onsets become kicks (the tom the runner-up, the confidence kept); so do
// both where both are, at minTwoTomLoopKickOnsets onsets together, each with a kick's share, in
// a loop that names the kick less than minNamedKickOnsets times. Measured
// on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb), training
// seeds 2026/11/12: micro-F .641/.634/.624 -> .645/.638/.624, kick .871/.810/.882 ->
// .897/.838/.885, any tom named a tom .339/.293/.369 -> .341/.294/.372. Factory round trip: micro-F
// .736 -> .738, kick .858 -> .867 (each kit left out of the training: .731 -> .733, kick .840 ->
// .853). The 4 onsets and "no other tom" were chosen on the tuning kits (MuseScore, freepats).
//
// In a loop whose onsets the k-NN names a kick at minNamedKickOnsets or more, with no Tom High
// and only one of Tom Low and Tom Mid, the onsets of that tom whose runner-up is the kick are
// kicks too: a long or deep kick struck softer, or ringing under another drum, reads as the tom
// it resembles now and then. Measured on the recorded kits no rule was tuned on, seeds
// 2026/11/12: micro-F .650/.641/.630 -> .653/.643/.633, kick .897/.838/.885 -> .911/.847/.892, any
// tom named a tom .341/.294/.372 -> .360/.300/.388. Factory round trip: micro-F .741 -> .747, kick
// .875 -> .880 (each kit left out of the training: .737 -> .743, kick .857 -> .860). Chosen on the tuning kits: any
// tom with the kick as runner-up (also Tom High, or with a tom part in the loop) gains at most
// .002 more micro-F there but costs toms on all three seeds; one kick instead of two, or four,
// does no better.
constexpr int minNamedKickOnsets = 2;

void nameTheLoopsKick (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
