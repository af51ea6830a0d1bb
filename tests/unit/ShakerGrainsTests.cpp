#include "analysis/ShakerGrains.h"

#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
Onset onsetAt (double time, bool swell)
{
    Onset o;
    o.time = time;
    o.strength = 1.0f;
    o.bandStrength[2] = 1.0f;
    o.swellOfOneSound = swell;
    return o;
}

OnsetFeatures namedAs (int inst, int startSample)
{
    OnsetFeatures f;
    f.knn.best = inst;
    f.startSample = startSample;
    return f;
}
} // namespace

// A swell 45-90 ms after the onset before it ends a shake, in a loop that holds a shaker; any
// other onset, and every onset of a loop without one, stays.
TEST (ShakerGrains, ASwellRightAfterAnOnsetEndsAShakeInALoopWithAShaker)
{
    struct Case
    {
        double gapSec;
        bool swell, loopHoldsShaker, ends;
    };
    for (const Case& c : { Case { 0.065, true, true, true }, Case { 0.085, true, true, true },
                           Case { 0.12, true, true, false }, Case { 0.065, false, true, false },
                           Case { 0.065, true, false, false } })
    {
        SCOPED_TRACE (testing::Message() << c.gapSec << " " << c.swell << " " << c.loopHoldsShaker);
        const std::vector<Onset> onsets { onsetAt (1.0, false), onsetAt (1.0 + c.gapSec, c.swell) };
        EXPECT_EQ (endsAShake (onsets, 1, c.loopHoldsShaker), c.ends);
        EXPECT_FALSE (endsAShake (onsets, 0, c.loopHoldsShaker));
    }
}

// Five shakes, the second and fourth with their swell found as onsets: the swells go with
// their features, and the rest stay in step. While only three onsets are named shaker the
// loop holds none, and nothing goes.
TEST (ShakerGrains, FoldingKeepsOnsetsAndFeaturesInStep)
{
    OnsetAnalysis onsets;
    std::vector<OnsetFeatures> features;
    const auto add = [&] (double t, bool swell, int inst) {
        onsets.onsets.push_back (onsetAt (t, swell));
        features.push_back (namedAs (inst, (int) (t * 44100.0)));
    };
    add (0.0, false, Inst::Shaker);
    add (0.25, false, Inst::Kick); // a shake struck with the kick
    add (0.315, true, Inst::Tek);
    add (0.5, false, Inst::Shaker);
    add (0.75, false, Inst::Shaker);
    add (0.81, true, Inst::HatC);

    auto threeShakers = onsets;
    auto threeFeatures = features;
    foldShakerGrains (threeShakers, threeFeatures);
    EXPECT_EQ (threeShakers.onsets.size(), 6u);
    EXPECT_EQ (threeFeatures.size(), 6u);

    add (1.0, false, Inst::Shaker);
    foldShakerGrains (onsets, features);
    ASSERT_EQ (onsets.onsets.size(), 5u);
    ASSERT_EQ (features.size(), 5u);
    for (size_t i = 0; i < onsets.onsets.size(); ++i)
    {
        EXPECT_FALSE (onsets.onsets[i].swellOfOneSound);
        EXPECT_EQ (features[i].startSample, (int) (onsets.onsets[i].time * 44100.0));
    }
}
