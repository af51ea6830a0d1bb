#pragma once

// A darbuka plays its strokes in numbers, and both of them: a loop that holds one has its tek or
// doum named surely at several onsets, and the other stroke beside them. Where the k-NN names a
// darbuka stroke at fewer, or alone, it took a hat, a clap's tail or a kick for one, and a Tek or
// Doum lane appeared in loops that have no darbuka.

#include "analysis/AnalysisTypes.h"

#include <vector>

// Onsets the k-NN must name a tek (or a doum) at with a confidence of 0.45 or more, the sureness
// the templates ask of their onsets, for the loop to hold that stroke.
constexpr int minDarbukaOnsets = 3;
constexpr float sureDarbukaConfidence = 0.45f;

// A darbuka plays both its strokes: a loop holds the one only where the k-NN also names the other
// surely at this many onsets. A hat or clap that reads as a tek everywhere in a loop has no doum
// beside it.
constexpr int minOtherStrokeOnsets = 1;

// A kit's kick struck softer reads as a doum now and then, with the kick as runner-up: in a loop
// whose kicks the k-NN names surely at this many onsets, such a doum is the kick, whatever the
// loop's darbuka strokes number, and it is no evidence of a darbuka beside the teks either.
// Measured on the factory round trip (every factory groove through every factory kit): Doum
// named in grooves without a darbuka 45 -> 9 times and Tek 103 -> 88 (the UK Garage groove's
// softer kicks read as doums, and the teks in its shakers' swells were held beside them),
// micro-F .761 -> .762, the real doums found as often (.91); each kit left out of the training:
// Tek and Doum 96 and 48 -> 83 and 12, micro-F .755 -> .756. The recorded kits' loops hold no
// such doum: their figures are unchanged. One sure kick or four did the same.
constexpr int minSureKicksBesideDoums = 2;

bool isDarbukaStroke (int inst) noexcept;

// The vote as if the darbuka had none: the best other instrument becomes the name, with the
// confidence of its own lead, and the darbuka stroke the runner-up. Left as it is when no other
// instrument has a share of the vote.
void nameWithoutDarbuka (KnnResult& knn) noexcept;

// The same for an onset, and where every example that voted for it was a darbuka stroke, the
// vote of its nearest examples of the other instruments: a hat in a clap's tail that only teks
// stood near still takes the name it has without the darbuka, with that vote's confidence, and
// the stroke the runner-up.
void nameWithoutDarbuka (OnsetFeatures& onset, const KnnClassifier& classifier);

// A doum the k-NN hears as a low or mid tom (the doum its runner-up) at minDarbukaOnsets onsets
// or more counts as a sure doum beside the teks: a deep darbuka's doum reads as the tom it
// resembles.

// First, in a loop with minSureKicksBesideDoums sure kicks, every doum whose runner-up is the
// kick is named without the darbuka. Then every onset named a tek or doum that the loop does not
// hold (fewer than minDarbukaOnsets sure ones, or fewer than minOtherStrokeOnsets sure ones of the
// other stroke) is named without the darbuka. Measured on the recorded kits no rule was tuned on
// (they hold no darbuka): micro-F 0.624 to 0.639, kick 0.847 to 0.871, flagged 19.8 % to 20.8 % (a
// renamed hit reports its new name's own lead); training seeds 11 and 12: micro-F +0.010 and
// +0.006. Factory round trip: micro-F 0.721 to 0.730, Tek and Doum named in loops without a
// darbuka 621 and 326 to 283 and 71 times; the real ones are still found 0.99 and 0.91 of the
// time (doum 0.95 before: a fill's few strokes now read as the tom they resemble).
// Asking for the other stroke too, measured the same way: Tek and Doum named in the held-out
// loops 226 and 17 -> 118 and 10 times, micro-F .657/.651/.641 -> .658/.652/.643 (seeds
// 2026/11/12; closed hat .682/.694/.645 -> .678/.694/.647, flagged 19.9/23.5/19.8 % ->
// 20.4/23.6/20.0 %: a renamed hit reports its new name's lead); tuning kits .666 -> .667.
// Factory round trip: Tek and Doum 255 and 70 -> 205 and 50 times, micro-F .747 unchanged, the
// real strokes found as often (tek .99, doum .91). Three sure strokes of the other kind did as
// well on the tuning kits and the held-out ones.
// A stroke the loop holds at minDarbukaOnsets sure onsets with no other stroke beside it is
// named by the other instruments' vote even where only darbuka examples voted for it (a lone
// stroke, a tek in a glitch groove, keeps its name then): factory round trip, Tek in grooves
// without a darbuka 37 -> 17 (the 808 kit's hats in its claps' tails read as teks at every
// clap), teks found .99 as before and named right .92 -> .96, micro-F .858 -> .859; the doums
// read as toms keep the Deep Doum kit's teks (.85 of them found without). The recorded kits hold
// no darbuka: held-out micro-F .700 unchanged, tuning kits .711 -> .712. Each kit left out of
// the training: Tek 52 -> 26, micro-F .848 -> .849.
// The same rule serves a stem's onsets, classified one by one (a stem left to the classifier).
// Measured there on the recorded kits' loops as unnamed stems, one file per drum: held-out micro-F
// 0.690 to 0.718, kick 0.705 to 0.832, flagged 14.0 % to 16.3 %; asking for the other stroke too:
// Tek and Doum named in their loops 100 and 20 -> 8 and 0 times, micro-F .725 -> .726, flagged
// 16.3 % -> 16.7 %.
void nameDarbukaStrokesOnlyInNumbers (std::vector<OnsetFeatures>& onsets, const KnnClassifier& classifier);
