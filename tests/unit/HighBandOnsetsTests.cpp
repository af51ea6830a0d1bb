#include "analysis/HighBandOnsets.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "GrooveThroughKit.h"
#include "LoopOfVotes.h"
#include "model/InstrumentTable.h"
#include "SyntheticDrums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
Onset risingIn (float low, float mid, float high)
{
    Onset o;
    o.bandStrength[0] = low;
    o.bandStrength[1] = mid;
    o.bandStrength[2] = high;
    return o;
}
} // namespace

// A tom heard at an onset that rises only in the high band is the shaker struck over the kick
// still ringing: the best of closed hat, shaker and tambourine takes the name, as sure as its
// lead over the next of them, and the tom becomes the runner-up. A low or mid rise, a name that
// sounds only high, a vote with no share for the three, or a band strength that is not a number
// leave the onset as it was.
TEST (HighBandOnsets, AnOnsetRisingOnlyInTheHighBandIsNamedAsAHighDrum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Onset onset;
        OnsetFeatures vote;
        int named;
    };
    const auto shakerOverKick = votedFor ({ { Inst::TomL, 0.5f }, { Inst::Shaker, 0.3f }, { Inst::HatC, 0.2f } }, 0.4f);
    const Case cases[] = {
        { "a tom over the kick's tail", risingIn (0.0f, 0.0f, 0.8f), shakerOverKick, Inst::Shaker },
        { "a rim click that brings no mid",
          risingIn (0.0f, 0.0f, 0.5f),
          votedFor ({ { Inst::Rim, 0.6f }, { Inst::Tamb, 0.1f }, { Inst::HatC, 0.3f } }, 0.5f),
          Inst::HatC },
        { "with a low rise", risingIn (0.4f, 0.0f, 0.8f), shakerOverKick, Inst::TomL },
        { "with a mid rise", risingIn (0.0f, 0.2f, 0.8f), shakerOverKick, Inst::TomL },
        { "no rise at all", risingIn (0.0f, 0.0f, 0.0f), shakerOverKick, Inst::TomL },
        { "a tek with no mid body",
          risingIn (0.0f, 0.0f, 0.8f),
          votedFor ({ { Inst::Tek, 0.5f }, { Inst::Shaker, 0.3f }, { Inst::HatC, 0.2f } }, 0.4f),
          Inst::Shaker },
        { "a ride stays a ride",
          risingIn (0.0f, 0.0f, 0.8f),
          votedFor ({ { Inst::Ride, 0.6f }, { Inst::HatC, 0.4f } }, 0.5f),
          Inst::Ride },
        { "no share for a high drum",
          risingIn (0.0f, 0.0f, 0.8f),
          votedFor ({ { Inst::Kick, 0.7f }, { Inst::TomL, 0.3f } }, 0.6f),
          Inst::Kick },
        { "a band strength that is no number", risingIn (nan, 0.0f, 0.8f), shakerOverKick, Inst::TomL },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::vector<Onset> onsets { c.onset };
        std::vector<OnsetFeatures> features { c.vote };
        nameHighOnlyOnsetsAsHighDrums (onsets, features);
        EXPECT_EQ (features[0].knn.best, c.named);
        if (c.named != c.vote.knn.best)
        {
            EXPECT_EQ (features[0].knn.second, c.vote.knn.best);
            EXPECT_FLOAT_EQ (features[0].knn.secondScore, c.vote.knn.bestScore);
            EXPECT_FLOAT_EQ (features[0].knn.bestScore, c.vote.knn.score[c.named]);
        }
    }

    // The confidence is the shaker's lead over the hat, not the tom's over the shaker.
    std::vector<OnsetFeatures> features { shakerOverKick };
    nameHighOnlyOnsetsAsHighDrums ({ risingIn (0.0f, 0.0f, 0.8f) }, features);
    EXPECT_FLOAT_EQ (features[0].knn.confidence, knnConfidence (0.3f, 0.2f, 0.2f));
}

// A hat struck over a long kick's low ring is measured as the hat alone sounds: with the ring
// taken away, its spectrum's centre and its share of the lowest band come back to the lone hat's,
// where the plain mix reads as the kick. A hat over silence, or one over a ring quieter than
// itself, is measured as usual (nothing returned), and so is a window outside the signal.
TEST (HighBandOnsets, AHighStrokeOverALouderLowRingIsMeasuredWithoutTheRing)
{
    using namespace synthetic_drums;
    const int n = (int) rate, at = n / 2, window = 4410;
    std::vector<float> hat ((size_t) n, 0.0f);
    XorshiftRng rng { 7 };
    addHit (hat, Drum::Hat, at, 0.5f, rng);
    const auto withRing = [&] (float ringGain) {
        std::vector<float> x (hat);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] += ringGain * (float) std::sin (2.0 * M_PI * 45.0 * i / rate) * (float) std::exp (-i / (2.0 * rate));
        return x;
    };

    const FeatureVector alone = computeHitFeatures (hat.data(), n, at, window);
    const auto overRing = withRing (0.6f);
    const FeatureVector plain = computeHitFeatures (overRing.data(), n, at, window);
    const auto above = featuresAboveALouderLowTail (overRing, at, window);
    ASSERT_TRUE (above.has_value());
    for (const int slot : { (int) FeatureSlot::centroid, (int) FeatureSlot::bandShare0 })
    {
        SCOPED_TRACE (slot);
        EXPECT_LT (std::abs ((*above)[slot] - alone[slot]), 0.25f * std::abs (plain[slot] - alone[slot]));
    }

    EXPECT_FALSE (featuresAboveALouderLowTail (hat, at, window).has_value());
    EXPECT_FALSE (featuresAboveALouderLowTail (withRing (0.01f), at, window).has_value());
    EXPECT_FALSE (featuresAboveALouderLowTail (overRing, -1, window).has_value());
    EXPECT_FALSE (featuresAboveALouderLowTail (overRing, n, window).has_value());
    EXPECT_FALSE (featuresAboveALouderLowTail (overRing, at, 0).has_value());
}

// The Trap groove through the 808 kit: its kick rings for two seconds, and the hats struck over
// that ring were named shakers (48 shakers, 21 hats) before they were measured without it.
TEST (HighBandOnsets, TheHatsOverALongKickAreHats)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("Trap Basic", "808 Sub Trap", beatSec, beats);
    ASSERT_EQ (beats, 16);
    const auto count = [&r] (int inst) {
        return std::count_if (r.hits.begin(), r.hits.end(), [inst] (const Hit& h) { return h.suggestion == inst; });
    };
    EXPECT_GE (count (Inst::HatC), 50);
    EXPECT_LE (count (Inst::Shaker), 3);
}
