#pragma once

// The eighth-note grid a loop's high drums keep to. A hat or a shaker found under another drum's
// onset (by the onset's rise in the high band, by the high-passed mix over a kick, a ride or a
// hand drum, by the loop's pattern of it) that lies a sixteenth off the grid of the loop's own
// high strokes is not the loop's: what rose there was the drum's own click, or the shaker on the
// off-sixteenths heard again.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// How far from a point of the grid a stroke may lie and still be on it, as a share of an eighth
// note: less than a thirty-second note either way, so that a roll of thirty-seconds keeps no
// eighth grid.
constexpr double hatGridTolerance = 0.2;

// The high strokes a grid is read from at least: two share an eighth-note grid one time in two
// by chance.
constexpr int minStrokesForTheHatGrid = 3;

// Per onset, whether it lies off the eighth-note grid of the loop's high strokes (the onsets the
// k-NN names a closed hat, a ride, a tambourine or a shaker: the drums that keep a groove's time
// above the kick and snare): more than hatGridTolerance of an eighth from the grid through the
// high stroke nearest to it. All false with fewer than minStrokesForTheHatGrid high strokes, when
// two of them in a row are not a whole number of eighths apart (strokes on every sixteenth,
// swung or not, keep no eighth grid), or without a finite, positive beat.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12, dropping the hats and shakes found only under another drum's onset
// off the grid: micro-F .692/.690/.679 -> .700/.699/.686, closed hat .720/.733/.695 ->
// .743/.757/.709, shaker .83 -> .84 (seed 2026), flagged 15.1/17.8/13.9 % -> 14.9/17.6/13.7 %.
// Chosen on the tuning kits (MuseScore, freepats): .708/.698/.688 -> .711/.703/.691 (the hats
// alone: .711/.701/.691). The grid read from the sure closed hats alone (the k-NN's hat at 0.3 or
// more) did less on both (tuning .709/.700/.690, held out .697/.694/.682): in a Breaks loop whose
// off-sixteenth hats were voted ride or tambourine two were sure hats, too few for a grid, and
// with two enough, the two sure hats of a Trap loop were both notes of a thirty-second roll, a
// sixteenth off its eighths, and every hat under its kicks and claps went. A tolerance of a
// thirty-second (.25) or .15 moved the held-out figure by .001; the same for the tambourine did
// nothing. Factory round trip: micro-F .850 -> .858 (each kit left out of the training .841 ->
// .848), closed hat precision .75 -> .78 and shaker precision .85 -> .88 at the same recall: the
// hats heard under the kicks and snares of the Breaks groove (79 over the eleven kits) and the
// shakes under the doums and teks of the Maqsum groove are gone.
std::vector<bool> findOnsetsOffTheHatGrid (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                           double beatSec);
