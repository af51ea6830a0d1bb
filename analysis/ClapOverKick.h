#pragma once

// A clap struck with the kick: in a four-on-the-floor with a clap on two and four the clap never
// sounds on its own, so it gets no template, and the k-NN hears the pair as a kick. Above the
// kick's body it is plain to hear: the mix high-passed at 800 Hz, classified at a kick's onset,
// names the clap there, while a kick alone leaves only its beater's click, which the k-NN hears
// as a rim, tek or cowbell.

#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"

#include <vector>

// Where the mix is cut to hear what sounds over a kick.
constexpr double overKickHighPassHz = 800.0;

// How surely the high-passed onset must be a clap (the k-NN's confidence).
constexpr float minClapOverKickConfidence = 0.3f;

// Per onset led by a kick, the k-NN-scale confidence of a clap sounding with it; 0 at every other
// onset and where the high-passed mix names no clap surely. Each onset's stretch of the mix is
// filtered on its own, spread over numThreads; the result does not depend on their number. The cut-off and the confidence
// were chosen on the tuning kits (500, 800 or 1500 Hz; 0.2 to 0.6). Measured on the recorded
// kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb), training seeds
// 2026/11/12: clap recall .63/.65/.64 -> .68/.66/.65 with its precision held, micro-F
// .645/.638/.625 -> .647/.638/.625; factory round trip: clap F .73 -> .76, micro-F .738 -> .740
// (each kit left out of the training: .734 -> .736).
std::vector<float> findClapsOverKicks (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                       const KnnClassifier& classifier, int numThreads);
