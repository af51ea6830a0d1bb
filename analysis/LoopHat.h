#pragma once

// A loop's closed hat heard now and then as something else: struck harder or a little open, a
// hat's stroke rings like a ride's or a tambourine's jingles, with the closed hat next in the
// vote. Where the k-NN names the closed hat elsewhere in the loop, those strokes are its hat.

#include "analysis/AnalysisTypes.h"

#include <vector>

// Onsets the k-NN must name a closed hat for the loop's hat to be sure.
constexpr int minNamedHatOnsets = 2;

// Renames the loop's hat: in a loop whose onsets the k-NN names a closed hat at minNamedHatOnsets
// or more, an onset heard as a ride or a tambourine with the closed hat as runner-up becomes a
// closed hat (the other name the runner-up, the confidence kept). Measured on the recorded kits
// no rule was tuned on (held-out mean over FluidR3 and TimGM6mb), training seeds 2026/11/12:
// micro-F .654/.645/.633 -> .655/.649/.639, closed hat .676/.675/.613 -> .678/.691/.636, flagged
// 20.2/23.5/20.0 % -> 20.0/23.4/20.0 %, ride .162/.143/.211 -> .162/.126/.212. The factory round
// trip does not change (.747). Chosen on the tuning kits (MuseScore, freepats), micro-F .656 ->
// .661: each of the two names gains about half of it there; one hat instead of two gains no more
// and costs rides, four or eight gain less; a snare with the hat next gains a little more there
// but costs snares on every seed; a rim click next to the loop's bongo, cowbell, kick or shaker,
// and a tek next to its clave, gain nothing.
void nameTheLoopsHat (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
