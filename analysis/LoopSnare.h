#pragma once

// A loop's snare heard now and then as something else: struck softer, nearer the rim or under a
// hat, a snare reads as a rim click, and a dark snare as a conga's skin, with the snare next in
// the vote. Where the k-NN names the snare elsewhere in the loop, those strokes are its snare.

#include "analysis/AnalysisTypes.h"

#include <vector>

// Onsets the k-NN must name a snare for the loop's snare to be sure.
constexpr int minNamedSnareOnsets = 2;

// Renames the loop's snare: in a loop whose onsets the k-NN names a snare at minNamedSnareOnsets
// or more, an onset heard as a rim click, or as a conga where the loop has no bongo (a conga
// part), with the snare as runner-up, becomes a snare (the other name the runner-up, the
// confidence kept). Measured on the recorded kits no rule was tuned on (held-out mean over
// FluidR3 and TimGM6mb), training seeds 2026/11/12: snare F .496/.530/.485 -> .508/.545/.492,
// micro-F .653/.643/.633 -> .654/.645/.633. The factory round trip does not change (.747; each
// kit left out of the training .743). Chosen on the tuning kits (MuseScore, freepats): congas
// alone or rims alone gain half as much there; any other drum with the snare as runner-up gains
// no more and costs toms (.294 -> .285).
void nameTheLoopsSnare (std::vector<OnsetFeatures>& onsetFeatures) noexcept;
