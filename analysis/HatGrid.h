#pragma once

// The eighth-note grid a loop's hats keep to. A hat found under another drum's onset (by the
// onset's rise in the high band, by the high-passed mix over a kick or a ride, by the loop's hat
// pattern) that lies a sixteenth off the grid of the loop's own high strokes is not the loop's
// hat: what rose there was the drum's own click, or the shaker on the off-sixteenths heard again.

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
// training seeds 2026/11/12, dropping the hats found only under another drum's onset off the
// grid: micro-F .692/.690/.679 -> .698/.696/.683, closed hat .720/.733/.695 -> .743/.756/.708,
// flagged 15.1/17.8/13.9 % -> 15.1/17.7/13.8 %. Chosen on the tuning kits (MuseScore, freepats):
// .708/.698/.688 -> .711/.701/.691. The grid read from the sure closed hats alone (the k-NN's
// hat at 0.3 or more) did less on both (.709/.700/.690; held out .697/.694/.682): in a Breaks
// loop with its off-sixteenth hats voted ride or tambourine, two were sure hats, too few for a
// grid, and with two enough, the two sure hats of a Trap loop were both notes of a thirty-second
// roll, a sixteenth off its eighths, and every hat under its kicks and claps went. A tolerance of
// a thirty-second (.25) or .15 moved the held-out figure by .001. Factory round trip: micro-F
// .850 -> .856, closed hat precision .75 -> .78 at the same recall (.90): the hats heard under
// the kicks and snares of the Breaks groove, whose hats fall on the off-sixteenths (79 over the
// eleven kits), are gone.
std::vector<bool> findOnsetsOffTheHatGrid (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                           double beatSec);
