#pragma once

// What the user's relabelled hits teach a later analysis of the loop. A correction says "the
// sound you named A is B": it renames the hits named A that sound like the corrected one and
// nothing else. The examples never take part in finding the hits (candidates, templates,
// streams and the hat and snare rules all run on the classifier as trained), so a correction
// cannot make the next analysis lose hits elsewhere: a single example at distance 0 used to
// win its onset's vote outright, which moved that onset's template and split the drums it
// shared a stream with.

#include "analysis/AnalysisTypes.h"

#include <vector>

// The name the analysis gave the sound an example shows: the example's own record of it, or
// for an example that does not say, the class the classifier votes for its features.
int correctedFromClass (const TrainingExample& example, const KnnClassifier& classifier);

// Renames the working hits the examples speak for. A hit named A is weighed by the classifier
// plus the examples that correct an A (each with the weight of a user example); it takes the
// taught class when the examples move the vote there, away from both its own name and what the
// classifier alone says. Hits without features (entered by hand) are left alone.
void applyUserCorrections (std::vector<AnalysisHit>& hits, const KnnClassifier& classifier,
                           const std::vector<TrainingExample>& examples);
