#pragma once

// A loop's closed-hat or shaker pattern goes on under the drums in it: where the drum sounds an
// eighth note before or after an onset and at the same place in the beats around it, the onset
// carries one too, as sure as the loop's own strokes of it are.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// Per onset, whether the loop's pattern of a high-band drum (a closed hat, a shaker) runs through
// it: the onset rises in the high band, the drum sounds on an eighth-note grid point next to it
// (beatSec / 2 before or after, within a fifth of that and at most 60 ms, so swing still fits),
// and at least a fifth of the onsets at the same place in the 16 beats on either side carry it
// (hats on the off-beats alone never fill the beats between them). hasDrum marks the onsets that
// carry the drum; an onset's own mark is no evidence for it. All false without a finite,
// positive beat.
// A hat on one side is enough: where the pattern runs under a clap on the beat and a tambourine
// a swung sixteenth before the next hat, each of the two hidden hats had only the other hidden
// one on its far side, and neither was found. Measured on the recorded kits no rule was tuned on
// (held-out mean over FluidR3 and TimGM6mb), training seeds 2026/11/12, against a hat on both
// sides: micro-F .684/.682/.670 -> .688/.685/.674, closed hat .706/.722/.678 -> .720/.733/.695,
// flagged 16.3/19.0/15.0 % -> 15.5/18.2/14.2 % (the hats next to a hat are as sure as the loop's
// hats now), snare .536/.585/.514 -> .532/.583/.511. Chosen on the tuning kits (MuseScore,
// freepats): .699/.686/.677 -> .705/.693/.685; with no neighbour asked for at all .705/.691/.686
// (held out .686/.683/.675), and a share of 0.35 or 0.5 at the same place did less (.701, .699).
// Factory round trip: micro-F .841 -> .846, closed hat F .79 -> .82 (the UK Garage groove's
// hats under its claps and by its tambourines, 121 of them missed -> 25; the Boom Bap
// Variation's under its snares, 55 -> 0), Tek in grooves without a darbuka 44 -> 37.
std::vector<bool> findDrumPattern (const std::vector<Onset>& onsets, const std::vector<bool>& hasDrum, double beatSec);

// How sure the loop's hat pattern is of being a hat's: as sure as the loop's own sure closed hats
// (the k-NN's confidence 0.3 or more, two at least), in the median. Where every hat sounds with
// another drum the loop has none of its own, and the hats heard over its kicks (hatOverKick > 0
// per onset, two at least) stand in for them. 0 with neither.
// Measured on the recorded kits no rule was tuned on, training seeds 2026/11/12: closed hat F
// .681/.692/.641 -> .682/.694/.645, micro-F .656/.650/.640 -> .657/.651/.641 (tuning kits
// .665 -> .666); the factory round trip is unchanged (its kits' hats are heard alone).
float findHatPatternConfidence (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                const std::vector<float>& hatOverKick);

// How sure the loop's shaker pattern is of being a shaker's: as sure as the loop's own sure shakes
// (the k-NN's confidence 0.3 or more, as for the hats, two at least), in the median; 0 without.
// A shaker on every eighth under kicks, congas and claps that take its onsets (the Dembow and
// Afrobeat grooves, hand-drum loops) goes on under them as the hat's pattern does. Measured on the
// recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb), training seeds
// 2026/11/12: micro-F .688/.685/.674 -> .692/.690/.679, crash .815/.779/.776 -> .822/.779/.779,
// snare .532/.583/.511 -> .530/.584/.509, flagged 15.5/18.2/14.2 % -> 15.1/17.8/13.9 %. Chosen on
// the tuning kits (MuseScore, freepats): .705/.693/.685 -> .708/.698/.688; sure shakes from a
// confidence of 0.2 or 0.45 did alike (.707/.698/.688, .708/.697/.688); the same for the
// tambourine, the cowbell, the clave or the ride beside the shaker did less on both sets. Factory
// round trip: micro-F .846 -> .850.
float findShakerPatternConfidence (const std::vector<OnsetFeatures>& features);
