#pragma once

// A closed hat struck with a kick, a tom, a conga or a doum: the k-NN names the low drum, and the
// hat is heard by its rise in the high band, set against the loop's own sure hats.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// Per onset, the k-NN-scale confidence of a closed hat sounding with a low drum there, 0 for
// none. A hat struck with a kick hides in the template split (the kick's template already holds
// the hat it was built beside), but it still makes the high band rise: an onset led by a drum
// measured in the low band (kick, low and mid toms, conga, doum) whose high band rises at least
// half as strongly as the loop's own closed hats (k-NN confidence 0.3 or more) carries a hat, as
// sure as those hats typically are and less where its rise is weaker. All 0 with fewer than two
// such hats in the loop.
std::vector<float> findCoincidentHats (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features);
