#include "analysis/KnnClassifier.h"

#include "analysis/HitFeatures.h"

#include "OneSlotFeatureSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using one_slot::at;

struct Placed
{
    float position;
    int label;
    float weight;
};

KnnClassifier build (const std::vector<Placed>& list)
{
    KnnClassifier c;
    for (const auto& p : list)
        c.addPendingExample (at (p.position), p.label, p.weight);
    c.finalise();
    return c;
}

float scoreSum (const KnnResult& r)
{
    float sum = 0.0f;
    for (float s : r.score)
        sum += s;
    return sum;
}

const float sqrtCentroidWeight = std::sqrt (1.3f);
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (KnnClassifier, NewOrEmptyClassifierReturnsTheDefault)
{
    KnnClassifier c;
    c.finalise(); // nothing to finalise
    EXPECT_FALSE (c.isFinalised());
    EXPECT_EQ (c.getDistanceScale(), 1.0f);

    c.addPendingExample (at (1.0f), Inst::Kick, 1.0f);
    const auto r = c.classify (at (1.0f));
    EXPECT_EQ (r.best, Inst::Other);
    EXPECT_EQ (r.second, Inst::Other);
    EXPECT_EQ (r.confidence, 0.0f);
    EXPECT_EQ (r.novelty, 1.0f);
    EXPECT_EQ (scoreSum (r), 0.0f);
}

TEST (KnnClassifier, StandardisationAndDistanceScaleByHand)
{
    // Centroids 0..4: mean 2, population variance 2. The decay slot (14) is 5 everywhere, so it
    // gets the deviation floor; the rest are 0 everywhere.
    KnnClassifier c;
    for (int i = 0; i < 5; ++i)
    {
        auto f = at ((float) i);
        f[14] = 5.0f;
        c.addPendingExample (f, Inst::Kick, 1.0f);
    }
    c.finalise();
    ASSERT_TRUE (c.isFinalised());

    EXPECT_FLOAT_EQ (c.getMean()[0], 2.0f);
    EXPECT_FLOAT_EQ (c.getInvStd()[0], 1.0f / std::sqrt (2.0f));
    EXPECT_FLOAT_EQ (c.getMean()[14], 5.0f);
    EXPECT_FLOAT_EQ (c.getInvStd()[14], 1000.0f);
    EXPECT_FLOAT_EQ (c.getInvStd()[3], 1000.0f);

    FeatureVector q = at (3.5f);
    q[14] = 5.002f;
    q[24] = -0.01f;
    const auto z = c.standardise (q);
    EXPECT_FLOAT_EQ (z[0], 1.5f / std::sqrt (2.0f) * std::sqrt (1.3f));
    EXPECT_NEAR (z[14], 0.002 * 1000.0 * std::sqrt (1.4), 1e-3);
    EXPECT_FLOAT_EQ (z[24], -0.01f * 1000.0f * std::sqrt (1.4f));
    EXPECT_EQ (z[1], 0.0f);

    // Stored examples are re-standardised with the same statistics.
    EXPECT_FLOAT_EQ (c.getExamples()[4].standardised[0], 2.0f / std::sqrt (2.0f) * sqrtCentroidWeight);

    // Every example's nearest other lies one step away, so that step is the median.
    EXPECT_FLOAT_EQ (c.getDistanceScale(), sqrtCentroidWeight / std::sqrt (2.0f));

    FeatureArray a {}, b {};
    a[0] = 3.0f;
    b[31] = 4.0f;
    EXPECT_EQ (featureDistance (a, b), 5.0f);
}

TEST (KnnClassifier, DistanceScaleEdgeCases)
{
    // One example has no neighbour: the scale is huge and novelty therefore always 0.
    const auto single = build ({ { 3.0f, Inst::Ride, 1.0f } });
    EXPECT_EQ (single.getDistanceScale(), 1.0e9f);
    const auto r = single.classify (at (1000.0f));
    EXPECT_EQ (r.best, Inst::Ride);
    EXPECT_EQ (r.second, Inst::Kick);
    EXPECT_EQ (r.novelty, 0.0f);
    EXPECT_FLOAT_EQ (r.confidence, 1.0f);

    // Duplicates are at distance 0: the scale is floored.
    const auto twins = build ({ { 1.0f, Inst::Kick, 1.0f }, { 1.0f, Inst::Snare, 1.0f } });
    EXPECT_EQ (twins.getDistanceScale(), 0.05f);
}

TEST (KnnClassifier, FiveExamplesAllVoteWithRunnerUp)
{
    // Positions 0..4 standardise to steps of s = sqrt(1.3 / 2), which is also the distance scale;
    // the query at 0.5 lies 0.5, 0.5, 1.5, 2.5 and 3.5 steps away.
    const auto c = build ({ { 0.0f, Inst::Kick, 1.0f },
                            { 1.0f, Inst::Kick, 1.0f },
                            { 2.0f, Inst::Snare, 1.0f },
                            { 3.0f, Inst::Snare, 1.0f },
                            { 4.0f, Inst::Clap, 1.0f } });
    const auto r = c.classify (at (0.5f));

    // v = weight / ((steps + 0.15) * s); the common factor 1 / s cancels out of the shares.
    const double kick = 2.0 / 0.65, snare = 1.0 / 1.65 + 1.0 / 2.65, clap = 1.0 / 3.65;
    const double total = kick + snare + clap;
    EXPECT_NEAR (r.score[Inst::Kick], kick / total, 1e-6);
    EXPECT_NEAR (r.score[Inst::Snare], snare / total, 1e-6);
    EXPECT_NEAR (r.score[Inst::Clap], clap / total, 1e-6);
    EXPECT_NEAR (scoreSum (r), 1.0f, 1e-6);

    EXPECT_EQ (r.best, Inst::Kick);
    EXPECT_EQ (r.second, Inst::Snare);
    EXPECT_EQ (r.bestScore, r.score[Inst::Kick]);
    EXPECT_EQ (r.secondScore, r.score[Inst::Snare]);
    EXPECT_EQ (r.novelty, 0.0f); // nearest at half a typical distance
    const double margin = 0.45 * (kick - snare) / total + 0.55 * kick / total;
    EXPECT_NEAR (r.confidence, margin, 1e-6);
}

TEST (KnnClassifier, UnanimousNeighboursGiveFullConfidence)
{
    std::vector<Placed> list;
    for (int i = 0; i < 7; ++i)
        list.push_back ({ 0.01f * (float) i, Inst::Kick, 1.0f });
    for (int i = 0; i < 7; ++i)
        list.push_back ({ 10.0f + 0.01f * (float) i, Inst::HatC, 1.0f });
    const auto r = build (list).classify (at (0.03f));

    EXPECT_EQ (r.best, Inst::Kick);
    EXPECT_FLOAT_EQ (r.bestScore, 1.0f);
    EXPECT_EQ (r.second, Inst::Snare); // smallest other instrument, score 0
    EXPECT_EQ (r.secondScore, 0.0f);
    EXPECT_EQ (r.novelty, 0.0f);
    EXPECT_FLOAT_EQ (r.confidence, 1.0f);
}

TEST (KnnClassifier, NoveltyGrowsWithDistanceToTheNearestExample)
{
    // Examples at -1 and +1 standardise to -w and +w (w = sqrt 1.3); the scale is 2w, so a query
    // at position p > 1 has its nearest example (p - 1) w away.
    const auto c = build ({ { -1.0f, Inst::Kick, 1.0f }, { 1.0f, Inst::Kick, 1.0f } });
    ASSERT_FLOAT_EQ (c.getDistanceScale(), 2.0f * sqrtCentroidWeight);

    struct Case
    {
        float position;
        float novelty;
    };
    // clang-format off
    const Case cases[] = {
        { 1.0f,  0.0f },
        { 4.2f,  0.0f },                        // nearest at exactly 1.6 scales
        { 7.2f,  0.5f },                        // 3.1 scales
        { 10.2f, 1.0f },                        // 4.6 scales
        { 50.0f, 1.0f },
    };
    // clang-format on
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.position);
        const auto r = c.classify (at (k.position));
        EXPECT_NEAR (r.novelty, k.novelty, 1e-5);
        EXPECT_NEAR (r.confidence, (1.0f - 0.85f * k.novelty) * 1.0f, 1e-5);
        EXPECT_GE (r.confidence, 0.15f - 1e-6f);
    }
}

TEST (KnnClassifier, EqualScoresGoToTheSmallerInstrumentWhateverTheOrder)
{
    for (bool clapFirst : { false, true })
    {
        SCOPED_TRACE (clapFirst);
        const auto c = clapFirst ? build ({ { 1.0f, Inst::Clap, 1.0f }, { -1.0f, Inst::Snare, 1.0f } })
                                 : build ({ { -1.0f, Inst::Snare, 1.0f }, { 1.0f, Inst::Clap, 1.0f } });
        const auto r = c.classify (at (0.0f));
        EXPECT_FLOAT_EQ (r.score[Inst::Snare], 0.5f);
        EXPECT_EQ (r.score[Inst::Clap], r.score[Inst::Snare]);
        EXPECT_EQ (r.best, Inst::Snare);
        EXPECT_EQ (r.second, Inst::Clap);
        EXPECT_EQ (r.novelty, 0.0f);
        EXPECT_FLOAT_EQ (r.confidence, 0.275f);
    }
}

TEST (KnnClassifier, EqualDistancesGoToTheEarlierExample)
{
    // Eight examples at the same distance from the query: only the first seven added vote, so
    // the heavy rim shot decides only when it comes first.
    const Placed rim { 1.0f, Inst::Rim, 100.0f };
    std::vector<Placed> list;
    for (int i = 0; i < 4; ++i)
        list.push_back ({ -1.0f, Inst::Snare, 1.0f });
    for (int i = 0; i < 3; ++i)
        list.push_back ({ 1.0f, Inst::Clap, 1.0f });

    auto rimLast = list;
    rimLast.push_back (rim);
    const auto last = build (rimLast).classify (at (0.0f));
    EXPECT_EQ (last.best, Inst::Snare);
    EXPECT_FLOAT_EQ (last.bestScore, 4.0f / 7.0f);
    EXPECT_EQ (last.second, Inst::Clap);
    EXPECT_EQ (last.score[Inst::Rim], 0.0f);

    auto rimFirst = list;
    rimFirst.insert (rimFirst.begin(), rim);
    const auto first = build (rimFirst).classify (at (0.0f));
    EXPECT_EQ (first.best, Inst::Rim);
    EXPECT_FLOAT_EQ (first.bestScore, 100.0f / 106.0f);
    EXPECT_EQ (first.second, Inst::Snare);
}

// The vote among some instruments searches only their examples: a hit among the kicks, the kicks
// left out, is named by the snares, the next nearest, and is less sure for lying far from them.
TEST (KnnClassifier, TheVoteAmongSomeInstrumentsSearchesOnlyTheirExamples)
{
    const KnnClassifier c = one_slot::kickSnareHat();
    const auto all = c.classifyAmong (at (1.0f), nullptr);
    EXPECT_EQ (all.best, Inst::Kick);
    EXPECT_FLOAT_EQ (all.confidence, c.classify (at (1.0f)).confidence);

    const auto withoutKicks = c.classifyAmong (at (1.0f), [] (int inst) { return inst != Inst::Kick; });
    EXPECT_EQ (withoutKicks.best, Inst::Snare);
    EXPECT_FLOAT_EQ (withoutKicks.score[Inst::Kick], 0.0f);
    EXPECT_GT (withoutKicks.novelty, all.novelty);

    const auto nothing = c.classifyAmong (at (1.0f), [] (int) { return false; });
    EXPECT_EQ (nothing.best, Inst::Other);
    EXPECT_FLOAT_EQ (nothing.bestScore, 0.0f);
}

TEST (KnnClassifier, UserExampleWeightOnAFinalisedCopy)
{
    const auto base = build ({ { -1.0f, Inst::Kick, 1.0f }, { 1.0f, Inst::Snare, 1.0f } });
    auto run = base;
    run.addExample (at (-1.0f), Inst::Clap, 3.0f);

    // The frozen statistics standardise the new example; nothing is recomputed.
    EXPECT_TRUE (run.isFinalised());
    EXPECT_EQ (run.getMean(), base.getMean());
    EXPECT_EQ (run.getInvStd(), base.getInvStd());
    EXPECT_EQ (run.getDistanceScale(), base.getDistanceScale());
    EXPECT_EQ (run.getExamples()[2].standardised, base.getExamples()[0].standardised);
    EXPECT_EQ (base.getNumExamples(), 2);

    // At the kick's place: kick and clap at distance 0, the snare one scale away (in scales,
    // votes 1 / 0.15, 3 / 0.15 and 1 / 1.15).
    const auto r = run.classify (at (-1.0f));
    const double kick = 1.0 / 0.15, clap = 3.0 / 0.15, snare = 1.0 / 1.15;
    const double total = kick + clap + snare;
    EXPECT_EQ (r.best, Inst::Clap);
    EXPECT_EQ (r.second, Inst::Kick);
    EXPECT_NEAR (r.bestScore, clap / total, 1e-6);
    EXPECT_NEAR (r.secondScore, kick / total, 1e-6);
    EXPECT_NEAR (r.score[Inst::Snare], snare / total, 1e-6);

    EXPECT_EQ (base.classify (at (-1.0f)).best, Inst::Kick);
}

TEST (KnnClassifier, PendingExamplesAndRefinalising)
{
    const std::vector<Placed> first { { 0.0f, Inst::Kick, 1.0f }, { 2.0f, Inst::Snare, 1.0f } };
    auto c = build (first);

    // Before finalising, an added example is pending: zero standardised, no classification.
    KnnClassifier fresh;
    fresh.addExample (at (5.0f), Inst::Tek, 3.0f);
    EXPECT_FALSE (fresh.isFinalised());
    EXPECT_EQ (fresh.getExamples()[0].standardised, FeatureArray {});

    c.addPendingExample (at (4.0f), Inst::Clap, 4.0f);
    EXPECT_FALSE (c.isFinalised());
    EXPECT_EQ (c.classify (at (4.0f)).best, Inst::Other);

    // Finalising again recomputes everything from the raw features, as if built in one go.
    c.finalise();
    const auto whole = build ({ { 0.0f, Inst::Kick, 1.0f }, { 2.0f, Inst::Snare, 1.0f }, { 4.0f, Inst::Clap, 4.0f } });
    EXPECT_TRUE (c == whole);
    EXPECT_FLOAT_EQ (c.getMean()[0], 2.0f);
    EXPECT_EQ (c.classify (at (4.0f)).best, Inst::Clap);

    // The list constructor builds the same classifier; any difference in value shows.
    std::vector<TrainingExample> list (3);
    list[0].features = at (0.0f), list[0].label = Inst::Kick;
    list[1].features = at (2.0f), list[1].label = Inst::Snare;
    list[2].features = at (4.0f), list[2].label = Inst::Clap;
    const KnnClassifier fromList (list, 1.0f);
    EXPECT_TRUE (fromList.isFinalised());
    EXPECT_TRUE (fromList != whole); // the clap's weight differs
    EXPECT_TRUE (fromList == build ({ { 0.0f, Inst::Kick, 1.0f }, { 2.0f, Inst::Snare, 1.0f }, { 4.0f, Inst::Clap, 1.0f } }));

    c.reset();
    EXPECT_TRUE (c == KnnClassifier());
}

TEST (KnnClassifier, NonFiniteFeaturesNeverCrashOrWin)
{
    // The spoiled examples would be the nearest to everything if a NaN compared as small.
    std::vector<Placed> list { { 0.0f, Inst::Kick, 1.0f }, { 0.1f, Inst::Kick, 1.0f }, { 3.0f, Inst::Snare, 1.0f } };
    KnnClassifier c;
    for (const auto& p : list)
        c.addPendingExample (at (p.position), p.label, p.weight);
    auto spoiled = at (0.0f);
    spoiled[5] = notANumber;
    c.addPendingExample (spoiled, Inst::Cowbell, 100.0f);
    spoiled[5] = 0.0f;
    spoiled[0] = infinity;
    c.addPendingExample (spoiled, Inst::Cowbell, 100.0f);
    spoiled[0] = -infinity;
    c.addPendingExample (spoiled, Inst::Cowbell, 100.0f);
    c.finalise();

    // Statistics come from the finite values only.
    for (int i = 0; i < FeatureVector::size; ++i)
    {
        EXPECT_TRUE (std::isfinite (c.getMean()[(size_t) i]));
        EXPECT_TRUE (std::isfinite (c.getInvStd()[(size_t) i]));
    }
    EXPECT_FLOAT_EQ (c.getMean()[0], 3.1f / 4.0f); // the NaN example's own centroid counts
    EXPECT_TRUE (std::isfinite (c.getDistanceScale()));
    EXPECT_GE (c.getDistanceScale(), 0.05f);

    const auto r = c.classify (at (0.05f));
    EXPECT_EQ (r.best, Inst::Kick);
    EXPECT_EQ (r.score[Inst::Cowbell], 0.0f);
    EXPECT_NEAR (scoreSum (r), 1.0f, 1e-6);
    EXPECT_TRUE (std::isfinite (r.confidence));

    // A query with a non-finite slot has no usable distance: the default result.
    for (float bad : { notANumber, infinity, -infinity })
    {
        auto q = at (0.05f);
        q[17] = bad;
        const auto u = c.classify (q);
        EXPECT_EQ (u.best, Inst::Other);
        EXPECT_EQ (u.confidence, 0.0f);
        EXPECT_EQ (scoreSum (u), 0.0f);
    }

    // A huge but finite query stays usable: far from everything, never NaN.
    const auto far = c.classify (at (3.0e38f));
    EXPECT_NE (far.best, Inst::Other);
    EXPECT_EQ (far.novelty, 1.0f);
    EXPECT_NEAR (scoreSum (far), 1.0f, 1e-6);
    EXPECT_TRUE (std::isfinite (far.confidence));

    // Classifiers holding NaN still compare equal value for value.
    auto copy = c;
    EXPECT_TRUE (copy == c);
}

TEST (KnnClassifier, UnusableLabelsAndWeightsAreContained)
{
    KnnClassifier c;
    c.addPendingExample (at (0.0f), Inst::None, 1.0f);   // would index past the score table
    c.addPendingExample (at (0.0f), -3, 1.0f);
    c.addPendingExample (at (0.0f), Inst::Kick, notANumber);
    c.addPendingExample (at (0.0f), Inst::Kick, -5.0f);
    c.addPendingExample (at (2.0f), Inst::Snare, 1.0f);
    c.finalise();
    EXPECT_EQ (c.getExamples()[0].label, Inst::Other);
    EXPECT_EQ (c.getExamples()[1].label, Inst::Other);
    EXPECT_EQ (c.getExamples()[2].weight, 0.0f);
    EXPECT_EQ (c.getExamples()[3].weight, 0.0f);

    const auto r = c.classify (at (0.0f));
    EXPECT_EQ (r.best, Inst::Other);
    EXPECT_EQ (r.score[Inst::Kick], 0.0f);
    EXPECT_NEAR (scoreSum (r), 1.0f, 1e-6);
}

// A hit without a pitch stores 0 in the pitch slot and no glide: those count as missing, so
// they neither drag the pitch statistics towards 0 nor push an unpitched hit several
// deviations away from every pitched one.
TEST (KnnClassifier, AMissingPitchIsStandardisedToTheMean)
{
    KnnClassifier c;
    for (int i = 0; i < 10; ++i)
    {
        FeatureVector f;
        f[FeatureSlot::pitch] = i < 5 ? 6.0f + 0.2f * (float) i : 0.0f;
        f[FeatureSlot::pitchGlide] = i < 5 ? 0.5f : 0.0f;
        f[FeatureSlot::tonality] = i < 5 ? 0.8f : 0.0f;
        c.addPendingExample (f, i < 5 ? Inst::Kick : Inst::HatC, 1.0f);
    }
    c.finalise();

    FeatureVector unpitched;
    const auto z = c.standardise (unpitched);
    EXPECT_EQ (z[(size_t) FeatureSlot::pitch], 0.0f);
    EXPECT_EQ (z[(size_t) FeatureSlot::pitchGlide], 0.0f);
    EXPECT_NE (z[(size_t) FeatureSlot::tonality], 0.0f);

    FeatureVector pitched;
    pitched[FeatureSlot::pitch] = 6.4f; // the mean of the pitched examples
    pitched[FeatureSlot::pitchGlide] = 0.5f;
    const auto zp = c.standardise (pitched);
    EXPECT_NEAR (zp[(size_t) FeatureSlot::pitch], 0.0f, 1e-5f);
    EXPECT_NEAR (zp[(size_t) FeatureSlot::pitchGlide], 0.0f, 1e-5f);
    EXPECT_EQ (c.classify (unpitched).best, Inst::HatC);
}
