#pragma once

// A darbuka plays its strokes in numbers: a loop that holds one has its tek or doum named surely
// at several onsets. Where the k-NN names a darbuka stroke at fewer, it took a hat, a clap's
// tail or a kick for one, and a Tek or Doum lane appeared in loops that have no darbuka.

#include "analysis/AnalysisTypes.h"

#include <vector>

// Onsets the k-NN must name a tek (or a doum) at with a confidence of 0.45 or more, the sureness
// the templates ask of their onsets, for the loop to hold that stroke.
constexpr int minDarbukaOnsets = 3;
constexpr float sureDarbukaConfidence = 0.45f;

bool isDarbukaStroke (int inst) noexcept;

// The vote as if the darbuka had none: the best other instrument becomes the name, with the
// confidence of its own lead, and the darbuka stroke the runner-up. Left as it is when no other
// instrument has a share of the vote.
void nameWithoutDarbuka (KnnResult& knn) noexcept;

// Every onset named a tek or doum that the loop does not hold (fewer than minDarbukaOnsets sure
// ones) is named without the darbuka. Measured on the recorded kits no rule was tuned on (they
// hold no darbuka): micro-F 0.624 to 0.639, kick 0.847 to 0.871, flagged 19.8 % to 20.8 % (a
// renamed hit reports its new name's own lead); training seeds 11 and 12: micro-F +0.010 and
// +0.006. Factory round trip: micro-F 0.721 to 0.730, Tek and Doum named in loops without a
// darbuka 621 and 326 to 283 and 71 times; the real ones are still found 0.99 and 0.91 of the
// time (doum 0.95 before: a fill's few strokes now read as the tom they resemble).
void nameDarbukaStrokesOnlyInNumbers (std::vector<OnsetFeatures>& onsetFeatures);

// The same for the votes of a stem's onsets, classified one by one (a stem left to the
// classifier). Measured on the recorded kits' loops as unnamed stems, one file per drum:
// held-out micro-F 0.690 to 0.718, kick 0.705 to 0.832, flagged 14.0 % to 16.3 %.
void nameDarbukaStrokesOnlyInNumbers (std::vector<KnnResult>& votes);
