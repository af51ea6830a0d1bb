#include "analysis/SoundGroups.h"

#include "OneSlotFeatureSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
FeatureArray point (float x)
{
    FeatureArray a {};
    a[0] = x;
    return a;
}

using one_slot::at;

KnnClassifier trained() { return one_slot::kickSnareHat(); }

// An onset whose vote was tipped: its features say one thing, its vote another (the bleed of the
// drums around it moved it).
OnsetFeatures onset (const KnnClassifier& c, float value, int tippedTo = -1)
{
    OnsetFeatures of;
    of.features = at (value);
    of.knn = c.classify (of.features);
    if (tippedTo >= 0)
    {
        const int own = of.knn.best;
        for (auto& s : of.knn.score)
            s = 0.0f;
        of.knn.score[tippedTo] = 0.55f;
        of.knn.score[own] = 0.45f;
        of.knn.best = tippedTo;
        of.knn.bestScore = 0.55f;
        of.knn.second = own;
        of.knn.secondScore = 0.45f;
        of.knn.confidence = 0.1f;
    }
    return of;
}
} // namespace

TEST (SoundGroups, GroupsOnlyPointsThatAllLieClose)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<float> points;
        std::vector<int> groups;
    };
    const Case cases[] = {
        { "two drums interleaved in time", { 0.0f, 10.0f, 0.2f, 10.3f, 0.1f }, { 0, 1, 0, 1, 0 } },
        { "a chain does not join its ends", { 0.0f, 1.0f, 2.0f }, { 0, 0, 1 } },
        { "a point that cannot be measured stays alone", { 0.0f, nan, 0.1f }, { 0, 1, 0 } },
        { "all apart", { 0.0f, 5.0f, 10.0f }, { 0, 1, 2 } },
        { "none", {}, {} },
    };
    for (const auto& c : cases)
    {
        std::vector<FeatureArray> points;
        for (float x : c.points)
            points.push_back (point (x));
        EXPECT_EQ (findSoundGroups (points, 1.5f), c.groups) << c.what;
    }
}

// A loop of kicks on the beats and hats between them, one hat whose vote tipped to Kick and one
// kick whose vote tipped to Hat: each drum's onsets come back with one name, the renamed ones
// and a hat heard badly as sure as their group, the renamed ones keeping their own vote as the
// runner-up.
TEST (SoundGroups, ADrumStruckAgainKeepsItsName)
{
    const auto c = trained();
    std::vector<OnsetFeatures> loop;
    for (int beat = 0; beat < 8; ++beat)
    {
        const float spread = 0.02f * (float) beat;
        loop.push_back (onset (c, 0.8f + spread, beat == 5 ? Inst::HatC : -1));
        loop.push_back (onset (c, 20.8f + spread, beat == 2 ? Inst::Kick : -1));
    }
    loop[3].knn.confidence = 0.05f; // a hat heard badly under the others
    float hatConfidence = 0.0f;
    for (size_t i = 1; i < loop.size(); i += 2)
        if (i != 5)
            hatConfidence += loop[i].knn.confidence / 7.0f;
    const float sureHat = loop[1].knn.confidence;
    ASSERT_GT (sureHat, hatConfidence);

    nameSoundGroups (loop, c);

    for (size_t i = 0; i < loop.size(); ++i)
        EXPECT_EQ (loop[i].knn.best, i % 2 == 0 ? Inst::Kick : Inst::HatC) << "onset " << i;
    const auto& renamedHat = loop[5];
    EXPECT_EQ (renamedHat.knn.second, Inst::Kick);
    EXPECT_NEAR (renamedHat.knn.confidence, hatConfidence, 1e-5f);
    EXPECT_FLOAT_EQ (renamedHat.knn.bestScore, 0.45f);
    EXPECT_EQ (loop[10].knn.second, Inst::HatC);
    EXPECT_NEAR (loop[3].knn.confidence, hatConfidence, 1e-5f);
    EXPECT_EQ (loop[1].knn.confidence, sureHat);
}

// Grouping never invents a name: a group named by its members' votes alone, and an onset alone
// or far from the others, keep what they had.
TEST (SoundGroups, KeepsTheNamesOfLoneAndAgreeingOnsets)
{
    const auto c = trained();
    std::vector<OnsetFeatures> loop { onset (c, 0.8f), onset (c, 0.85f), onset (c, 10.8f, Inst::HatC), onset (c, 20.8f) };
    const auto before = loop;

    nameSoundGroups (loop, c);

    EXPECT_EQ (loop[2].knn.confidence, before[2].knn.confidence);
    for (size_t i = 0; i < loop.size(); ++i)
    {
        EXPECT_EQ (loop[i].knn.best, before[i].knn.best) << "onset " << i;
        EXPECT_GE (loop[i].knn.confidence, before[i].knn.confidence) << "onset " << i;
    }
}

// A long recording is grouped a stretch at a time: a hat tipped to Kick near its end is still
// named by the hats around it.
TEST (SoundGroups, ALongRecordingIsNamedInStretches)
{
    const auto c = trained();
    std::vector<OnsetFeatures> onsets;
    for (size_t i = 0; i < maxGroupedOnsets + 40; ++i)
        onsets.push_back (onset (c, i % 2 == 0 ? 0.8f : 20.8f, i == maxGroupedOnsets + 21 ? Inst::Kick : -1));

    nameSoundGroups (onsets, c);

    for (size_t i = 0; i < onsets.size(); ++i)
        ASSERT_EQ (onsets[i].knn.best, i % 2 == 0 ? Inst::Kick : Inst::HatC) << "onset " << i;
}
