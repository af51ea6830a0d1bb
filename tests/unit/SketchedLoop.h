#pragma once

// Loops sketched as onsets 0.25 s apart, each with the k-NN's vote and its rise in the high band,
// for the rules that hear a hat by the loop's own hats.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// One onset: the k-NN's best and its confidence, and the onset's rise in the high band.
struct OnsetSketch
{
    int best;
    float confidence;
    float highBand;
};

// The loop's onsets, 0.25 s apart, and their votes.
struct SketchedLoop
{
    std::vector<Onset> onsets;
    std::vector<OnsetFeatures> features;
};

inline SketchedLoop sketchLoop (const std::vector<OnsetSketch>& sketches)
{
    SketchedLoop loop;
    for (size_t i = 0; i < sketches.size(); ++i)
    {
        Onset o;
        o.time = 0.25 * (double) i;
        o.strength = 1.0f;
        o.bandStrength[2] = sketches[i].highBand;
        loop.onsets.push_back (o);
        OnsetFeatures f;
        f.knn.best = sketches[i].best;
        f.knn.confidence = sketches[i].confidence;
        loop.features.push_back (f);
    }
    return loop;
}
