#pragma once

// A clap or closed hat struck with the kick. In a four-on-the-floor with the clap on two and
// four, or hats on every beat, that drum never sounds on its own, so it gets no template, and the
// k-NN hears the pair as a kick. Above the kick's body it is plain to hear: the mix high-passed
// over a kick's onset, and classified there, names it, while a kick alone leaves only its
// beater's click, which the k-NN hears as a rim, tek or cowbell.

#include "analysis/AnalysisTypes.h"
#include "analysis/KnnClassifier.h"

#include <vector>

// Where the mix is cut to hear a clap over a kick, and how surely (the k-NN's confidence) the
// high-passed onset must be one. Chosen on the tuning kits (500, 800 or 1500 Hz; 0.2 to 0.6).
constexpr double clapOverKickHighPassHz = 800.0;
constexpr float minClapOverKickConfidence = 0.3f;

// The same for a closed hat: only its sizzle is above 6 kHz. Chosen on the tuning kits (3, 4.5,
// 6 or 8 kHz; 0.3 to 0.6; hats over snares and claps too added nothing there).
constexpr double hatOverKickHighPassHz = 6000.0;
constexpr float minHatOverKickConfidence = 0.45f;

// Up there a hat's sizzle and a tambourine's jingles are alike: of the hats lost on the kicks of
// the recorded kits, one in five was heard as a tambourine above 6 kHz. A tambourine vote counts
// for the hat from this confidence (0.2 to 0.45 tried on the tuning kits), but not in a loop that
// holds a shaker (the k-NN names one at any onset): a shaker over a kick reads as a tambourine
// there too.
constexpr float minTambOverKickConfidence = 0.25f;

// The k-NN-scale confidence of a closed hat over a kick, from the vote on the mix above
// hatOverKickHighPassHz: a sure hat, or a tambourine as sure as above where the loop holds no
// shaker; 0 for anything else.
float hatOverKickConfidence (const KnnResult& aboveSixKHz, bool loopHoldsShaker) noexcept;

// Per onset, the k-NN-scale confidence of a clap and of a closed hat sounding over the kick that
// leads it; 0 at every other onset and where the high-passed mix names neither surely.
struct DrumsOverKick
{
    std::vector<float> clap, hat;
};

// Each onset's stretch of the mix is filtered on its own, spread over numThreads; the result
// does not depend on their number.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: the clap alone lifts clap recall .63/.65/.64 -> .68/.66/.65 with its
// precision held and micro-F .645/.638/.625 -> .647/.638/.625; with the hat micro-F reaches
// .650/.641/.630 and closed hat F .656/.655/.582 -> .677/.674/.612. Factory round trip: micro-F
// .738 -> .740 (clap F .73 -> .76) -> .741 (each kit left out of the training: .734 -> .737).
// The tambourine vote then lifts closed hat F .678/.691/.636 -> .681/.692/.641 (tuning kits .634
// -> .642) and micro-F .656/.650/.639 -> .656/.650/.640. In the factory round trip it named 130
// shakers over kicks hats (micro-F .747 -> .743) until loops with a shaker were left out: .747.
DrumsOverKick findDrumsOverKicks (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                  const KnnClassifier& classifier, int numThreads);
