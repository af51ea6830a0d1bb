#pragma once

// An onset that rises only in the high band (nothing new below 3 kHz) is a hat's, a shaker's or
// a tambourine's, however the k-NN names it: what it hears below is another drum still ringing
// (a long kick under a shaker struck a sixteenth later, a hat's chick over a conga's tail), and
// a drum with a body there would have brought a low or mid onset of its own.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// Whether the onset rises in the high detection band alone.
bool risesOnlyInTheHighBand (const Onset& onset) noexcept;

// Whether the k-NN's name for such an onset stands: a cymbal's, a hat's, a shaker's, a
// tambourine's or a tek's (all of them sound above 3 kHz).
bool soundsOnlyHigh (int inst) noexcept;

// The vote as if only the closed hat, the shaker and the tambourine could win: the best of them
// becomes the name, with the confidence of its lead over the next of them, and the old name the
// runner-up. Left as it is when none of them has a share of the vote.
void nameAsAHighDrum (KnnResult& knn) noexcept;

// Every onset that rises only in the high band and whose k-NN name does not sound only high is
// named as a high drum. Runs before the templates are built, so they learn from the new names.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .668/.665/.656 -> .672/.667/.658, ride .320/.334/.306 ->
// .377/.347/.303, closed hat .678/.695/.651 -> .681/.697/.649, crash .838 -> .818 on seed 2026 (an
// open hat named a rim click is now named a crash), flagged 17.8/20.4/15.8 % -> 17.8/20.5/16.2 %;
// tuning kits .678 -> .679. Factory round trip: micro-F .764 -> .766, any tom named a tom .411 ->
// .456 (each kit left out of the training: .758 -> .760). Letting every high drum win (open hat,
// ride, crash too) did as well held out but not on the tuning kits, and cost crashes cut off by
// the loop's end their name (.751 -> .734 there); renaming only the low drums (kick, low and mid
// tom, conga, doum) did not move the held-out figure.
void nameHighOnlyOnsetsAsHighDrums (const std::vector<Onset>& onsets, std::vector<OnsetFeatures>& onsetFeatures);
