#pragma once

// A loop's closed-hat pattern goes on under the drums in it: where hats sound an eighth note
// before and after an onset and at the same place in the beats around it, the onset carries one
// too, as sure as the loop's hats are.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// Per onset, whether the loop's closed-hat pattern runs through it: the onset rises in the high
// band, hats sound on the eighth-note grid points on both sides of it (beatSec / 2 away, within
// a fifth of that and at most 60 ms, so swing still fits), and at least a fifth of the onsets
// at the same place in the 16 beats on either side carry a hat (hats on the off-beats alone
// never fill the beats between them). hasHat marks the onsets that carry a hat; an onset's own
// mark is no evidence for it. All false without a finite, positive beat.
std::vector<bool> findHatPattern (const std::vector<Onset>& onsets, const std::vector<bool>& hasHat, double beatSec);

// How sure the loop's hat pattern is of being a hat's: as sure as the loop's own sure closed hats
// (the k-NN's confidence 0.3 or more, two at least), in the median. Where every hat sounds with
// another drum the loop has none of its own, and the hats heard over its kicks (hatOverKick > 0
// per onset, two at least) stand in for them. 0 with neither.
// Measured on the recorded kits no rule was tuned on, training seeds 2026/11/12: closed hat F
// .681/.692/.641 -> .682/.694/.645, micro-F .656/.650/.640 -> .657/.651/.641 (tuning kits
// .665 -> .666); the factory round trip is unchanged (its kits' hats are heard alone).
float findHatPatternConfidence (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features,
                                const std::vector<float>& hatOverKick);
