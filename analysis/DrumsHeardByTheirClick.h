#pragma once

// A drum struck with a stick or a hand's edge clicks before its body sounds: the k-NN, hearing the
// click, names many a cowbell a rim click and many a bongo a clave, with the drum itself next in
// its vote. A rim click or a clave seldom has that drum next: a rim click's neighbours are claps,
// snares and the darbuka's tek, a clave's are cowbells and rim clicks.

#include "analysis/AnalysisTypes.h"
#include "model/InstrumentTable.h"

#include <vector>

struct ClickHeardFirst
{
    int heard; // what the k-NN names
    int drum;  // the runner-up that is the drum struck
};

// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12, and on the tuning kits (MuseScore General, freepats):
// - a cowbell heard as a rim click: held-out micro-F .716/.713/.701 -> .718/.713/.704, no other
//   headline figure moved; up in 14 of the 39 kits (most timgm40 .587 -> .619, timgm8 .607 ->
//   .625), down in 5 (at most timgm25 .598 -> .592). Over all recorded loops cowbell F .67 -> .68
//   (cowbells named rim clicks 233 -> 122), rim click F .42 -> .44 (rim clicks named cowbells
//   14 -> 35). Tuning .729/.720/.713 -> .730/.720/.714. Where a rim click had the cowbell next,
//   the cowbell was there at 48 onsets and a rim click at 20 on the tuning kits; held out at 93
//   and 34 (a closed hat at 80, which neither name finds).
// - a bongo heard as a clave: held-out .718/.713/.704 -> .719/.713/.706, tuning .730/.720/.714 ->
//   .731/.720/.715; bongo F .69 -> .70 (bongos named claves 57 -> 33), clave F .88 -> .89 (claves
//   named bongos 14 -> 24). A clave with the bongo next was a bongo at 25 onsets and a clave at 16
//   on the tuning kits, held out at 34 and 4.
// The factory round trip does not move (.860). Measured and left out: a bongo heard as a rim
// click did more on the tuning kits (.732) but cost the round trip (.853: the factory rim clicks
// have the bongo next), and in loops that name a bongo elsewhere it did nothing; a kick heard as
// a snare, a low tom or a rim click, and a conga heard as a high tom, cost the round trip's kick
// or the toms held out.
constexpr ClickHeardFirst clicksHeardFirst[] = { { Inst::Rim, Inst::Cowbell }, { Inst::Clave, Inst::Bongo } };

// Names every onset the k-NN names a clicksHeardFirst's `heard` with its `drum` as runner-up that
// drum (the heard name the runner-up, the confidence kept).
void nameDrumsHeardByTheirClick (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
