#pragma once

// A long kick struck again while it still rings reads as a tom or a doum: what the k-NN hears is
// the beater and the upper part of the sweep over a low band the ring already fills, or the ring
// and another drum struck with it. Above the ring (lowTailHz) such a stroke sounds as the loop's
// sure kicks do there, while a tom has its own body there. A kick struck with a clap or snare
// reads so too, as the pair sounds between the two; below lowTailHz, where the other drum has
// little, it is the loop's kick again.

#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// A sure kick rises in the low band and gets at least this share of its own vote.
constexpr float minSureKickShare = 0.45f;

// How far from the nearest sure kick, in the classifier's typical nearest-example distances and
// measured above lowTailHz, a stroke the k-NN names a tom or a doum may lie to be the kick.
constexpr float maxKickOverRingDistance = 2.0f;

// How far from the nearest sure kick, measured below lowTailHz, such a stroke may lie to be the
// kick struck with another drum.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .682/.680/.668 -> .683/.681/.669, kick .917/.855/.904 ->
// .918/.857/.906, any tom named a tom .381/.310/.392 -> .384/.311/.398; tuning kits .698/.683/.677
// -> .699/.685/.677. Factory round trip: micro-F .826 -> .831, kick .92 -> .93, any tom named a tom
// .513 -> .553, Tek in grooves without a darbuka 80 -> 44 (each kit left out of the training:
// micro-F .816 -> .820, kick .907 -> .919; in the Deep House kit, two of the House groove's eight
// kick-and-clap beats were a mid tom and a closed hat). Chosen on the tuning kits: 1.6, the nearest
// that reached their best micro-F (0.8 and 1.2 gave .698, 1.6 to 3 .699); held out, the toms fell
// below where they were from 2.2 on (.379), while the round trip kept rising (.834 at 3).
constexpr float maxKickUnderAnotherDrumDistance = 1.6f;

// A stroke whose window the next onset cuts short (a kick with a hat a swung sixteenth after it)
// measures unlike the loop's sure kicks measured over their whole windows: it is compared with
// them again, each measured over the stroke's own window, where a sure kick's window is longer
// than minWindowRatioToMeasureAgain times the stroke's. The first maxSureKicksMeasuredAgain such
// kicks of the loop stand for all of them (3, 8, 16 or all gave the same names).
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .683/.681/.669 -> .683/.682/.670, kick .918/.857/.906 ->
// .919/.859/.907, any tom named a tom .384/.311/.398 -> .390/.319/.406, flagged 16.6 -> 16.4 % on
// seed 2026; tuning kits .699/.684/.677 -> .699/.685/.677. Factory round trip: micro-F .831 -> .833,
// kick F .934 -> .942, any tom named a tom .553 -> .603 (the kick of the Boom Bap grooves with a hat
// 46 ms after it was a mid or high tom in nearly every kit; each kit left out of the training:
// micro-F .820 -> .822, kick .919 -> .926). Comparing only below lowTailHz so did a little less
// (held-out toms .389, the round trip's .594).
constexpr double minWindowRatioToMeasureAgain = 1.1;
constexpr int maxSureKicksMeasuredAgain = 8;

// In a loop with a sure kick, every other onset the k-NN names a tom or a doum that lies within
// maxKickOverRingDistance of a sure kick above lowTailHz, or within maxKickUnderAnotherDrumDistance
// of one below it, is named the kick (the old name the runner-up, the confidence kept); where its
// window is the shorter, it is measured against the kicks cut as short. Runs on each onset's own
// vote, before the templates are built, so the kick's template learns from those strokes too.
// The strokes are measured on numThreads threads; the names do not depend on their number.
// Measured on the factory round trip (every factory groove through every factory kit): micro-F
// .804 -> .810, kick .90 -> .92, any tom named a tom .470 -> .513 (the long kicks of the 808, Sub
// Bass and Jungle kits were toms at up to all of their strokes), Doum 10 -> 7 in grooves without
// a darbuka; each kit left out of the training: micro-F .794 -> .800, kick .892 -> .906. On the
// recorded kits no rule was tuned on, training seeds 2026/11/12: micro-F .680/.676/.663 ->
// .680/.677/.664, kick .915/.855/.902 -> .917/.856/.904, any tom named a tom .388/.315/.388 ->
// .381/.310/.392. Chosen on the tuning kits (MuseScore, freepats): a share of 0.45 against 0.6 or
// 0.8. Distances from 2 to 4 did alike there (2.5 to 4 better in the round trip, up to .818, but
// the held-out kits' toms fell to .371 at 3 and .325 at 4); 2 keeps a margin to the low tom of a
// synthetic loop, 2.5 from its kick. Strokes without a low rise alone found a tenth of the kicks.
void nameKicksOverTheirRing (const std::vector<float>& mono, const std::vector<Onset>& onsets,
                             std::vector<OnsetFeatures>& onsetFeatures, const KnnClassifier& classifier, int numThreads);
