#pragma once

// Which other drums share a stroke's vote tells what the stroke is where its name alone does not.
// A closed hat struck a little open rings on like a ride, but its short noisy stroke draws a
// shaker or two among its neighbours, which a ride's never does; a snare struck near the rim
// clicks like a rim click, and its wires draw snares among its neighbours.

#include "analysis/AnalysisTypes.h"
#include "model/InstrumentTable.h"

#include <vector>

struct ShareInTheVote
{
    int heard;     // what the k-NN names
    int alsoHeard; // a drum with any share in the vote
    int drum;      // the drum struck
};

// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12, and on the tuning kits (MuseScore General, freepats), each row alone:
// - a ride with a shaker in its vote is a closed hat: held-out micro-F .723/.713/.705 ->
//   .725/.715/.706, closed hat .745/.760/.709 -> .750/.761/.709, ride .486/.427/.374 ->
//   .494/.414/.372; tuning .734/.719/.715 -> .736/.720/.717. Where a ride had a shaker in its
//   vote, a closed hat was there at 110 onsets and a ride at 34 on the tuning kits, held out at 35
//   and 16.
// - a rim click with a snare in its vote is a snare: held out .723/.713/.705 -> .724/.713/.707,
//   snare .655/.661/.641 -> .659/.659/.661; tuning .734/.719/.715 -> .735/.719/.716. A rim click
//   with a snare in its vote was a snare at 30 onsets and never a rim click on the tuning kits,
//   held out at 37 and none.
// Both: held out .723/.713/.705 -> .726/.714/.707 (crash .826 -> .821), tuning .734/.719/.715 ->
// .737/.720/.718; over all recorded loops rides named closed hats 222 -> 258 and closed hats
// named rides 75 -> 47 (ride precision .51 -> .58), rim clicks named snares 96 -> 77. The factory
// round trip does not move (.860). Measured and left out: the same with the drum as runner-up
// only did half as well (.724 and .723 held out); a tambourine with an open hat in its vote as a
// ride lifted ride held out (.486 -> .549) but cost the tuning kits on the other seeds, one with a
// shaker as a closed hat cost the round trip (.823: the factory tambourines have shakers in their
// votes), a clave with a rim click as a bongo did nothing held out.
constexpr ShareInTheVote sharesThatName[] = { { Inst::Ride, Inst::Shaker, Inst::HatC },
                                              { Inst::Rim, Inst::Snare, Inst::Snare } };

// Names every onset the k-NN names a sharesThatName's `heard`, with any share of its vote for the
// row's `alsoHeard`, the row's drum (the heard name the runner-up, the confidence kept).
void nameDrumsByTheSharesInTheirVote (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
