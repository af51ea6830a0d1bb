#pragma once

// An onset that rises only in the high band (nothing new below 3 kHz) is a hat's, a shaker's or
// a tambourine's, however the k-NN names it: what it hears below is another drum still ringing
// (a long kick under a shaker struck a sixteenth later, a hat's chick over a conga's tail), and
// a drum with a body there would have brought a low or mid onset of its own. Where that ringing
// drum is the louder, the onset is measured without it.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"
#include "model/FeatureVector.h"

#include <optional>
#include <vector>

// Whether the onset rises in the high detection band alone.
bool risesOnlyInTheHighBand (const Onset& onset) noexcept;

// Whether the k-NN's name for such an onset stands: a cymbal's, a hat's, a shaker's or a
// tambourine's (all of them sound above 3 kHz). A tek has a body in the mid band that brings an
// onset there: at an onset with none it is a hat or a shaker over a ringing kick, measured
// without the kick (featuresAboveALouderLowTail). Letting a tek stand there too named Tek 121
// times in the factory round trip's grooves that have none, against 80 now (Doum 14 -> 10), the
// real teks found as often (.99), micro-F .801 -> .802; the recorded kits' figures do not move.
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

// Below this a ringing low drum is taken away from a high stroke before it is measured.
constexpr double lowTailHz = 150.0;

// The features of a stroke that rises only in the high band, measured on the mix with all below
// lowTailHz taken away, when that part is louder than the rest over the stroke's window: a long
// kick still ringing under a shaker, a hat or a cymbal. Such a tail made the k-NN hear a kick or
// a low tom in a shaker, a ride in an open hat. Nothing when the low part is the quieter one
// (taken away there, it only costs the rides and open hats of kits whose kick is short).
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: micro-F .673/.669/.659 -> .678/.674/.662, closed hat .687/.704/.649
// -> .702/.710/.662, ride .377/.347/.303 -> .350/.379/.292, flagged 18.0/20.8/16.3 % ->
// 17.1/19.6/15.5 %; tuning kits .681/.676/.662 -> .688/.680/.667. Factory round trip: micro-F .769
// -> .801. Chosen on the tuning kits: 150 Hz against 200 or 300 Hz, and against taking the low
// part away whatever its level (as good on micro-F, but rides .377 -> .307 held out); taking it
// away at every onset without a low rise cost the toms most of their names.
std::optional<FeatureVector> featuresAboveALouderLowTail (const std::vector<float>& mono, int onsetSample, int windowSamples);

// The features of a stroke measured on the mix split at lowTailHz: above, all below taken away
// whatever its level; below, that low part alone. All 0 for a stroke outside the mix or an empty
// window.
struct FeaturesAroundLowTail
{
    FeatureVector above, below;
};
FeaturesAroundLowTail featuresAroundLowTail (const std::vector<float>& mono, int onsetSample, int windowSamples);
