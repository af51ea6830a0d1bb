#pragma once

// Loops written as one letter per onset, each letter standing for a k-NN vote, for the rules
// that rename a loop's onsets from the votes of the whole loop.

#include "analysis/AnalysisTypes.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

struct LetterVote
{
    char letter;
    int best;
    int second = Inst::Other;
    float kickShare = 0.0f; // the kick's share of the vote
};

// One onset per letter (best share 0.6, confidence 0.5); a letter not listed is a closed hat.
inline std::vector<OnsetFeatures> loopOfVotes (const std::string& letters, const std::vector<LetterVote>& votes)
{
    std::vector<OnsetFeatures> loop;
    for (char c : letters)
    {
        LetterVote vote { c, Inst::HatC };
        for (const auto& v : votes)
            if (v.letter == c)
                vote = v;
        OnsetFeatures f;
        f.knn.best = vote.best;
        f.knn.bestScore = 0.6f;
        f.knn.score[vote.best] = 0.6f;
        f.knn.score[Inst::Kick] += vote.kickShare;
        f.knn.second = vote.second;
        f.knn.confidence = 0.5f;
        loop.push_back (f);
    }
    return loop;
}

// Expects the onsets marked '1' in `renamed` to be named `to` now, with their old name as the
// runner-up and their confidence kept, and every other onset as it was.
inline void expectRenamed (const std::vector<OnsetFeatures>& before, const std::vector<OnsetFeatures>& after,
                           const std::string& renamed, int to)
{
    ASSERT_EQ (before.size(), after.size());
    ASSERT_EQ (renamed.size(), after.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        if (renamed[i] != '1')
        {
            EXPECT_EQ (after[i].knn.best, before[i].knn.best) << i;
            continue;
        }
        EXPECT_EQ (after[i].knn.best, to) << i;
        EXPECT_EQ (after[i].knn.second, before[i].knn.best) << i;
        EXPECT_FLOAT_EQ (after[i].knn.confidence, before[i].knn.confidence) << i;
    }
}

// One onset whose vote gives each listed instrument its share, the first leading and the second
// the runner-up, with novelty 0.2 and the given confidence.
inline OnsetFeatures votedFor (std::vector<std::pair<int, float>> shares, float confidence)
{
    OnsetFeatures f;
    f.knn.second = Inst::Other;
    for (size_t i = 0; i < shares.size(); ++i)
    {
        const auto [c, share] = shares[i];
        f.knn.score[c] = share;
        if (i == 0)
        {
            f.knn.best = c;
            f.knn.bestScore = share;
        }
        else if (i == 1)
        {
            f.knn.second = c;
            f.knn.secondScore = share;
        }
    }
    f.knn.novelty = 0.2f;
    f.knn.confidence = confidence;
    return f;
}
