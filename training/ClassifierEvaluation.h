#pragma once

// Measures how well a classifier names hits it was not trained on: a held-out set of
// synthesized hits with its own seed, room and level mix, and the confusion matrix of a
// classifier over it. A development tool for benchmarks and tests; the plug-in does not use it.

#include "model/DocumentRecords.h"
#include "model/InstrumentTable.h"

#include <cstdint>
#include <vector>

class KnnClassifier;

struct HeldOutConfig
{
    int examplesPerClass = 40;
    std::int64_t seed = 90210;
};

// Labelled features of hits of the 19 trained instruments (examplesPerClass each): rooms
// longer and more frequent than in training, quieter earlier and simultaneous hits, a white
// noise floor, varied levels.
std::vector<TrainingExample> synthesizeHeldOutSet (const HeldOutConfig& config);

struct ClassifierScore
{
    int confusion[numInstruments][numInstruments] = {}; // [true label][classified as]
    int total = 0;
    int correct = 0;

    float accuracy() const noexcept;
    float classAccuracy (int label) const noexcept; // 0 for a label with no examples
};

ClassifierScore scoreClassifier (const KnnClassifier& classifier, const std::vector<TrainingExample>& examples);
