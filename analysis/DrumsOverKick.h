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

// In a loop that holds a shaker, the vote above 6 kHz names a shaker struck with the kick from
// this confidence (the shaker's grains, like the hat's sizzle, stand out of the kick up there).
// Measured on the recorded kits no rule was tuned on, training seeds 2026/11/12: micro-F
// .681/.680/.667 -> .682/.680/.668, flagged 16.8/19.2/15.3 % -> 16.7/19.1/15.1 %; tuning kits
// .694/.683/.676 -> .697/.682/.676. Factory round trip: micro-F .814 -> .817, shaker recall .52 ->
// .55 (each kit left out of the training: .804 -> .806). Chosen on the tuning kits: 0.2 and 0.3
// did best there (.697), 0.45 and 0.1 or less a little worse (.696).
constexpr float minShakerOverKickConfidence = 0.2f;

// A kick's beater clicks above 6 kHz for a few milliseconds, and the k-NN hears that click as a
// hat now and then; a hat's sizzle lasts. The 6-16 kHz level 15-45 ms after the onset over its
// first 10 ms (NaN where the audio does not hold both windows): a kick alone fell 8-21 dB there in
// the median on the recorded kits, a kick with a hat 2-5 dB. A hat is heard over a kick only where
// it is minHatOverKickSustainDb or more (never where it cannot be measured) (-8 to -16 dB tried on the tuning kits, which gave
// .681/.681/.681/.681/.680 for -8/-10/-12/-14/-16 and the closed hat's best F at -14 and -10).
// Measured on the recorded kits no rule was tuned on, training seeds 2026/11/12: micro-F
// .672/.667/.658 -> .673/.669/.659, closed hat .681/.697/.649 -> .687/.704/.649; tuning kits .679 ->
// .681. Factory round trip: micro-F .766 -> .769 (each kit left out of the training: .760 -> .762).
float measureHatSustainDb (const std::vector<float>& mono, int onsetSample);
constexpr float minHatOverKickSustainDb = -14.0f;

// The k-NN-scale confidence of a closed hat over a kick, from the vote on the mix above
// hatOverKickHighPassHz: a sure hat, or a tambourine as sure as above where the loop holds no
// shaker; 0 for anything else.
float hatOverKickConfidence (const KnnResult& aboveSixKHz, bool loopHoldsShaker) noexcept;

// The k-NN's vote on one onset of the mix high-passed at cutOffHz: the stretch its features read
// and 4096 samples on either side is filtered on its own. No vote (best Other) for an onset
// outside the mix.
KnnResult classifyOnsetAbove (const std::vector<float>& mono, const OnsetFeatures& onset, double cutOffHz,
                              const KnnClassifier& classifier);

// classifyOnsetAbove at every onset whose k-NN name `leads` accepts, spread over numThreads (the
// votes do not depend on their number); no vote (best Other) at every other onset.
std::vector<KnnResult> classifyOnsetsAbove (const std::vector<float>& mono, const std::vector<OnsetFeatures>& features,
                                            bool (*leads) (int inst), double cutOffHz, const KnnClassifier& classifier,
                                            int numThreads);

// The vote's confidence where it names inst at minConfidence or more, else 0.
float sureConfidence (const KnnResult& vote, int inst, float minConfidence) noexcept;

// Per onset, the k-NN-scale confidence of a clap, of a closed hat and of a shaker sounding over
// the kick that leads it; 0 at every other onset and where the high-passed mix names none surely.
struct DrumsOverKick
{
    std::vector<float> clap, hat, shaker;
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
