#pragma once

// A cowbell's stick clicks on the bell before the bell rings: the k-NN, hearing the click, names
// many a cowbell a rim click, with the cowbell next in its vote. A rim click itself seldom has the
// cowbell next: its neighbours are claps, snares and the darbuka's tek.

#include "analysis/AnalysisTypes.h"

#include <vector>

// Names every onset the k-NN names a rim click with the cowbell as runner-up a cowbell (the rim
// click the runner-up, the confidence kept).
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .716/.713/.701 -> .718/.713/.704, no other headline figure
// moved; up in 14 of the 39 kits (most timgm40 .587 -> .619, timgm8 .607 -> .625), down in 5 (at
// most timgm25 .598 -> .592). Over all recorded loops cowbell F .67 -> .68 (cowbells named rim
// clicks 233 -> 122) and rim click F .42 -> .44 (rim clicks named cowbells 14 -> 35). Tuning kits
// .729/.720/.713 -> .730/.720/.714; the factory round trip does not move (.860). Where the rim
// clicks were named so on the tuning kits, the cowbell was there at 48 and a rim click at 20;
// held out at 93 and 34 (a closed hat at 80, which neither name finds). The same for a bongo
// next did more on the tuning kits (.732) but cost the round trip (.853: the factory rim clicks
// have the bongo next), and only in loops that name a bongo elsewhere it did nothing.
void nameCowbellsHeardAsRimClicks (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
