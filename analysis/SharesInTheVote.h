#pragma once

// Which other drums share a stroke's vote tells what the stroke is where its name alone does not.
// A closed hat struck a little open rings on like a ride, but its short noisy stroke draws a
// shaker or two among its neighbours, which a ride's never does; heard as a tambourine, its
// stick's click draws a tek or a rim click, or a closed hat, which a tambourine's jingles never
// do, and a ride heard as a tambourine draws a ride or two. A snare struck near the rim clicks
// like a rim click, and its wires draw snares among its neighbours. A rim click, its click as
// sharp as a darbuka's tek, draws teks, and where the loop holds no darbuka the vote without them
// names a clap; a clap seldom has a tek in its vote.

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
// training seeds 2026/11/12, and on the tuning kits (MuseScore General, freepats), in the order
// they were added:
// - a ride with a shaker in its vote is a closed hat: held-out micro-F .723/.713/.705 ->
//   .725/.715/.706, closed hat .745/.760/.709 -> .750/.761/.709, ride .486/.427/.374 ->
//   .494/.414/.372; tuning .734/.719/.715 -> .736/.720/.717. Where a ride had a shaker in its
//   vote, a closed hat was there at 110 onsets and a ride at 34 on the tuning kits, held out at 35
//   and 16.
// - a rim click with a snare in its vote is a snare: held out .723/.713/.705 -> .724/.713/.707,
//   snare .655/.661/.641 -> .659/.659/.661; tuning .734/.719/.715 -> .735/.719/.716. A rim click
//   with a snare in its vote was a snare at 30 onsets and never a rim click on the tuning kits,
//   held out at 37 and none.
//   The first two together: held out .723/.713/.705 -> .726/.714/.707 (crash .826 -> .821),
//   tuning .734/.719/.715 -> .737/.720/.718; over all recorded loops rides named closed hats 222
//   -> 258 and closed hats named rides 75 -> 47 (ride precision .51 -> .58), rim clicks named
//   snares 96 -> 77. The factory round trip does not move (.860; each kit left out of the
//   training .851 -> .852).
// - a tambourine with a tek, a rim click or a closed hat in its vote is a closed hat, and a clap
//   with a tek in its vote a rim click (this last one, as the runner-up only, was measured before
//   the two rows above: held out .719/.713/.706 -> .723/.713/.705, tuning .731/.720/.715 ->
//   .734/.719/.715): held out .726/.714/.707 -> .728/.715/.719, tuning .737/.720/.718 ->
//   .740/.721/.730, the factory round trip .860 -> .861 (each kit left out of the training .852
//   -> .854). Over all recorded loops closed hats named tambourines 194 -> 111 and tambourines
//   named closed hats 129 -> 167 (tambourine F .18 -> .17), rim clicks named claps 100 -> 31 (300
//   before the runner-up rule; on seed 12 442 -> 82), claps named rim clicks 129 -> 154. Where a
//   tambourine had a tek or a rim click in its vote, on the three seeds' classifiers, it was a
//   closed hat at 26, 22 and 38 onsets of the tuning kits and never a tambourine; held out at 83,
//   25 and 94, a tambourine at 1, 0 and 7.
// - a tambourine with a ride in its vote is a ride: held out .728/.715/.719 -> .728/.715/.720, ride
//   .500/.429/.397 -> .532/.484/.441; tuning .740/.721/.730 -> .742/.720/.730, ride .497/.461/.528
//   -> .537/.465/.562. Over all recorded loops rides named tambourines 92 -> 45, tambourines named
//   rides 39 -> 59 (tambourine F .17 -> .14). The factory round trip does not move (.861). A
//   tambourine with a ride in its vote was a ride at 33, 8 and 35 onsets of the tuning kits and a
//   tambourine at 8, 22 and 9; held out a ride at 35, 41 and 53, a tambourine at 21, 29 and 30.
// Measured and left out: the same with the drum as runner-up only did half as well (.724 and .723
// held out); a tambourine with an open hat in its vote as a ride lifted ride held out (.486 ->
// .549) but cost the tuning kits on the other seeds, one with a shaker as a closed hat cost the
// round trip (.823: the factory tambourines have shakers in their votes); a clave with a rim click
// as a bongo, a crash with a snare as a snare, did nothing held out; a clap with a rim click in
// its vote as a rim click helped on two seeds and cost the third.
constexpr ShareInTheVote sharesThatName[] = { { Inst::Ride, Inst::Shaker, Inst::HatC },
                                              { Inst::Rim, Inst::Snare, Inst::Snare },
                                              { Inst::Tamb, Inst::Tek, Inst::HatC },
                                              { Inst::Tamb, Inst::Rim, Inst::HatC },
                                              { Inst::Tamb, Inst::HatC, Inst::HatC },
                                              { Inst::Clap, Inst::Tek, Inst::Rim },
                                              { Inst::Tamb, Inst::Ride, Inst::Ride } };

// Names every onset the k-NN names a sharesThatName's `heard`, with any share of its vote for the
// row's `alsoHeard`, the row's drum (the heard name the runner-up, the confidence kept).
void nameDrumsByTheSharesInTheirVote (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
