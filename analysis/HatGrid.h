#pragma once

// The eighth-note grid a loop's own hats keep to. A hat found under another drum's onset (by the
// onset's rise in the high band, by the high-passed mix over a kick or a ride, by the loop's hat
// pattern) that lies a sixteenth off that grid is not the loop's hat: what rose there was the
// drum's own click, or a shaker on the off-sixteenths that the k-NN took for a hat.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// How far from a point of the grid a stroke may lie and still be on it, as a share of an eighth
// note: less than a thirty-second note either way, so that a roll of thirty-seconds keeps no
// eighth grid.
constexpr double hatGridTolerance = 0.2;

// The sure hats a grid is read from at least: two share an eighth-note grid one time in two by
// chance (two hats of a thirty-second roll, a sixteenth off the loop's eighths, made one).
constexpr int minSureHatsForTheGrid = 3;

// Per onset, whether it lies off the eighth-note grid of the loop's sure closed hats (the k-NN
// names them a hat at minReferenceHatConfidence or more): more than hatGridTolerance of an eighth
// from the grid through the sure hat nearest to it. All false with fewer than
// minSureHatsForTheGrid sure hats, when two sure hats in a row are not a whole number of eighths
// apart (hats on the sixteenths, swung or not, keep no eighth grid), or without a finite,
// positive beat.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12, dropping the hats found only under another drum's onset off the
// grid: micro-F .692/.690/.679 -> .697/.694/.682, closed hat .720/.733/.695 -> .737/.750/.707,
// flagged 15.1/17.8/13.9 % -> 15.2/17.8/13.9 %. Chosen on the tuning kits (MuseScore, freepats):
// .708/.698/.688 -> .709/.700/.690; a tolerance of a thirty-second (.25) or .15, or two sure hats
// enough, moved the held-out figure by .001 at most (with two, the two sure hats of a Trap loop
// were both roll notes a sixteenth off its eighths, and every hat under its kicks and claps went);
// four or six asked for did less (.696, .693). Factory round trip: micro-F .850 -> .855, closed
// hat precision .75 -> .78 at the same recall (.90): in the Breaks groove, hats on the
// off-sixteenths, the hats heard under its kicks and snares, 79 over the eleven kits, are gone.
std::vector<bool> findOnsetsOffTheHatGrid (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                           double beatSec);
