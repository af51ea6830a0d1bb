#pragma once

// The loop's own sure closed hats: a hat found where the k-NN named another drum is measured
// against how strongly they rise in the high band and how sure the k-NN is of them.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// The loop's hats that set the reference: as sure of their class as the template stage asks
// of an onset's own class.
constexpr float minReferenceHatConfidence = 0.3f;

struct HatReference
{
    float strength = 0.0f;   // median high-band rise
    float confidence = 0.0f; // median k-NN confidence
};

// The loop's own sure closed hats, or all 0 with fewer than two of them.
HatReference findReferenceHats (const std::vector<Onset>& onsets, const std::vector<OnsetFeatures>& features);
