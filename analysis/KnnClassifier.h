#pragma once

// Names the instrument of a hit by a weighted vote of its seven nearest examples in a
// standardised, per-slot weighted feature space. A plain value type: the trained classifier is
// shared read-only and every analysis run works on its own copy.

#include "model/FeatureVector.h"
#include "model/DocumentRecords.h"
#include "model/InstrumentTable.h"

#include <array>
#include <vector>

using FeatureArray = std::array<float, FeatureVector::size>;

// The outcome of one classification; the defaults are what an unusable classifier returns.
struct KnnResult
{
    float score[numInstruments] = {}; // share of the vote per instrument, summing to 1
    int best = Inst::Other;
    int second = Inst::Other;         // largest score apart from best
    float bestScore = 0.0f;
    float secondScore = 0.0f;
    float novelty = 1.0f;             // 0 when the nearest example is as close as usual, 1 when far
    float confidence = 0.0f;          // 0..1
};

// The confidence of a vote: its margin (0.45 of the lead over the runner-up plus 0.55 of the best
// share) less as the hit lies far from every example (novelty 0..1).
float knnConfidence (float bestScore, float secondScore, float novelty) noexcept;

// The vote as if only the instruments `mayWin` accepts could win: the best of them becomes the
// name, with the confidence of its lead over the next of them, and the old name the runner-up.
// Left as it is where none of them has a share of the vote or the best of them already leads.
void nameAmong (KnnResult& knn, bool (*mayWin) (int inst)) noexcept;

// Per-slot weights of the distance, in slot order; built once per process.
const FeatureArray& getFeatureWeights();

// Euclidean distance of two standardised feature arrays.
float featureDistance (const FeatureArray& a, const FeatureArray& b) noexcept;

class KnnClassifier
{
public:
    struct Example
    {
        FeatureArray standardised {}; // all 0 until the classifier is finalised
        FeatureVector features;       // raw, as added
        int label = Inst::Other;
        float weight = 1.0f;          // 1 synthetic, 3 user example, 4 reference sample

        bool operator== (const Example& other) const noexcept;
        bool operator!= (const Example& other) const noexcept { return ! (*this == other); }
    };

    static constexpr int numNeighbours = 7;

    KnnClassifier() = default;

    // Adds every example with the same weight and finalises.
    explicit KnnClassifier (const std::vector<TrainingExample>& examples, float weight = 1.0f);

    // Uses the current statistics when finalised (they stay frozen), else adds a pending example.
    void addExample (const FeatureVector& features, int label, float weight);

    // Adds an example to be standardised by the next finalise; clears the finalised state.
    void addPendingExample (const FeatureVector& features, int label, float weight);

    // Recomputes the statistics, every example's standardised features and the distance scale.
    void finalise();

    // Back to a new classifier's state.
    void reset();

    KnnResult classify (const FeatureVector& features) const;

    // The vote of the nearest examples of the instruments `mayVote` accepts, the others left out
    // of the search (nullptr: every example, as classify).
    KnnResult classifyAmong (const FeatureVector& features, bool (*mayVote) (int inst)) const;

    // Standardised and weighted with the current statistics. A slot that is not finite stays NaN,
    // so every distance to it is NaN: such a hit or example sorts last and never votes.
    FeatureArray standardise (const FeatureVector& features) const noexcept;

    const std::vector<Example>& getExamples() const noexcept { return examples; }
    int getNumExamples() const noexcept { return (int) examples.size(); }
    const FeatureArray& getMean() const noexcept { return mean; }
    const FeatureArray& getInvStd() const noexcept { return invStd; }
    float getDistanceScale() const noexcept { return distanceScale; } // typical nearest-neighbour distance
    bool isFinalised() const noexcept { return finalised; }

    // Value for value, so that two trainings can be proven identical.
    bool operator== (const KnnClassifier& other) const noexcept;
    bool operator!= (const KnnClassifier& other) const noexcept { return ! (*this == other); }

private:
    std::vector<Example> examples;
    FeatureArray mean {};
    FeatureArray invStd {};
    float distanceScale = 1.0f;
    bool finalised = false;
};
