#pragma once

// A ride played under the hats (every off-beat hat of a techno groove struck with it) never
// leads an onset: the hat's attack hides the ride's, the k-NN names the hat, no ride template is
// built and the ride is lost. Its wash is what gives it away: a closed hat alone has died away
// 80-130 ms after its stroke, while a ride struck with it still rings there.

#include "analysis/AnalysisTypes.h"
#include "analysis/OnsetDetection.h"

#include <vector>

// Where a stroke and its wash are measured, in samples at 44.1 kHz: the stroke's first 20 ms, its
// wash 80-130 ms after it.
constexpr int strokeWindowSamples = 882;
constexpr int washWindowStartSamples = 3528;
constexpr int washWindowEndSamples = 5733;

// The 4-12 kHz level of a stroke's wash, 80-130 ms after startSample: over the stroke's first
// 20 ms (how much of it is left) and over the 30 ms before startSample (how it stands against
// what rang before). NaN for both where the audio ends before the wash is measured, or there
// is not 30 ms of audio before the stroke.
struct HatWash
{
    float leftDb;
    float newDb;
};
HatWash measureHatWash (const std::vector<float>& mono, int startSample);

// Whether a wash so measured is a ride's under the hat: 13 dB or less under the stroke, and no
// more than 3 dB under what rang before it.
constexpr float minRideWashLeftDb = -13.0f;
constexpr float minRideWashNewDb = -3.0f;
bool isRideWash (const HatWash& wash) noexcept;

// The wash is measured only where the next onset comes this late or later.
constexpr double minRideWashRoomSec = 0.135;

// A ride part repeats: the loop holds a ride under its hats only at this many onsets or more.
constexpr int minRideUnderHatOnsets = 3;

// The k-NN-scale confidence of a ride found so: just above the default flag, as it rests on the
// wash alone.
constexpr float rideUnderHatConfidence = 0.3f;

// Per onset, the confidence of a ride under the closed hat the k-NN names there, 0 for none:
// where the next onset leaves room to measure the wash and it is a ride's, at
// minRideUnderHatOnsets onsets of the loop or more.
// Measured on the recorded kits no rule was tuned on (held-out mean over FluidR3 and TimGM6mb),
// training seeds 2026/11/12: ride F .168/.126/.189 -> .320/.338/.305, micro-F .666/.662/.655 ->
// .668/.665/.656, flagged 18.0/20.7/15.9 % -> 17.8/20.4/15.8 %, no other class moved; over all
// recorded loops ride precision .31 -> .40 and recall .16 -> .30. Factory round trip: micro-F
// .763 -> .764, ride .74 -> .77 (each kit left out of the training: .757 -> .758). The
// thresholds were chosen on the tuning kits (MuseScore General, freepats: ride .231 -> .360,
// micro-F .677 -> .678): -11 dB left and 6 dB new gave ride .309 there, a looser wash (-15 dB)
// cost micro-F, and two onsets or four did no better than three.
std::vector<float> findRidesUnderHats (const std::vector<float>& mono, const std::vector<Onset>& onsets,
                                       const std::vector<OnsetFeatures>& features);
