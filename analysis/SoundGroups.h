#pragma once

// The same drum struck again sounds alike wherever it falls in a loop, yet a single onset's vote
// can tip to another name where the bleed of its neighbours differs. Onsets that sound alike are
// grouped and the group is named from the votes of all its members, so one drum's stream is not
// split across names and two drums do not swap theirs.

#include "analysis/AnalysisTypes.h"

#include <cstddef>
#include <vector>

// Groups whose members all lie within maxDistance of each other (complete linkage, the closest
// pair merged first, ties to the lower indices). A point with a slot that is not finite stays on
// its own. Per point, its group's number: groups are numbered in the order of their first member.
// Quadratic memory and up to cubic time in the points: meant for the onsets of one loop.
std::vector<int> findSoundGroups (const std::vector<FeatureArray>& points, float maxDistance);

// How far apart, in the classifier's typical nearest-example distances, two onsets of one group
// may lie. An onset where other drums sound with the one that leads it lies farther than that
// from the same drum alone, so layered onsets group only with their like. Measured on the
// recorded kits no rule was tuned on: micro-F 0.616 -> 0.619, flagged 24.4 % -> 20.6 %, open
// hat 0.27 -> 0.30, ride 0.16 -> 0.15; the factory round trip 0.655 -> 0.664.
constexpr float soundGroupSpread = 2.0f;

// Onsets grouped at once; a longer run of onsets is grouped a stretch of this many at a time.
constexpr size_t maxGroupedOnsets = 768;

// Names the onsets of a group together: the group takes the name with the largest summed vote
// among those its members gave. The members that gave that name share their mean confidence
// (none falls below its own), and an onset renamed so reports that mean, its own name becoming
// the runner-up. Lone onsets are left as they are.
void nameSoundGroups (std::vector<OnsetFeatures>& onsetFeatures, const KnnClassifier& classifier,
                      float spread = soundGroupSpread);
