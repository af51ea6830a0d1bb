/*
 * Clusters onsets by their standardised features and gives every cluster of two or more one
 * instrument name. findSoundGroups runs complete-linkage agglomerative clustering on a dense n by
 * n distance matrix, merging the closest active pair until none lies within maxDistance, then
 * numbers the surviving groups. nameSoundGroups cuts the onsets into stretches of
 * maxGroupedOnsets, and nameGroupsOf standardises each stretch, groups it at spread times the
 * classifier's distance scale, and rewrites the k-NN result of every member of each group with the
 * group's winning name. Nothing changes before the classifier is finalised or with fewer than two
 * onsets.
 */
#include "analysis/SoundGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Any NaN or infinite slot makes the point inactive, so it never gets a finite distance and stays
// a group of one.
bool allFinite (const FeatureArray& a) noexcept
{
    for (float v : a)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace

std::vector<int> findSoundGroups (const std::vector<FeatureArray>& points, float maxDistance)
{
    const size_t n = points.size();
    // members[i] holds the points of the group kept at index i; a merged group's list is emptied
    // and its index deactivated, the group living on at the lower index a.
    std::vector<std::vector<size_t>> members (n);
    std::vector<bool> active (n, false);
    for (size_t i = 0; i < n; ++i)
    {
        members[i] = { i };
        active[i] = allFinite (points[i]);
    }

    // Complete linkage: the distance of two groups is that of their farthest members, so a
    // group never chains from one drum to another through the hits in between.
    std::vector<float> distance (n * n, std::numeric_limits<float>::infinity());
    // Pairs with an inactive point keep infinity, which the search below never picks, since
    // nothing is strictly less than the starting infinity.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (active[i] && active[j])
                distance[i * n + j] = distance[j * n + i] = featureDistance (points[i], points[j]);

    for (;;)
    {
        float closest = std::numeric_limits<float>::infinity();
        // a and b start at n as a sentinel: if no active pair has a finite distance, a stays n and
        // the loop ends.
        size_t a = n, b = n;
        for (size_t i = 0; i < n; ++i)
        {
            if (! active[i])
                continue;
            // The strict < keeps the first pair found at the smallest distance, so ties go to the
            // lowest i, then the lowest j.
            for (size_t j = i + 1; j < n; ++j)
                if (active[j] && distance[i * n + j] < closest)
                {
                    closest = distance[i * n + j];
                    a = i;
                    b = j;
                }
        }
        // The closest pair left decides: with maxDistance 2, a pair at 1.5 merges, one at 2.5
        // stops the loop, as every other pair is at least as far.
        if (a == n || ! (closest <= maxDistance))
            break;

        members[a].insert (members[a].end(), members[b].begin(), members[b].end());
        members[b].clear();
        active[b] = false;
        // Complete-linkage update: the merged group's distance to each group k is the larger of
        // a's and b's, so 1.0 and 3.0 give 3.0. Row b goes stale, but b is inactive and never read
        // again.
        for (size_t k = 0; k < n; ++k)
            if (active[k] && k != a)
                distance[a * n + k] = distance[k * n + a] = std::max (distance[a * n + k], distance[b * n + k]);
    }

    // a is always the lower index of a merge, so each group sits at its smallest member's index
    // and this scan numbers groups in the order of their first member; every point lands in some
    // list, so none keeps -1.
    std::vector<int> group (n, -1);
    int next = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (members[i].empty())
            continue; // merged into a group of a lower index, which numbered it already
        for (size_t m : members[i])
            group[m] = next;
        ++next;
    }
    return group;
}

namespace
{
void nameGroupsOf (std::vector<OnsetFeatures>& onsetFeatures, const KnnClassifier& classifier, float spread)
{

    // Standardising puts the features in the classifier's units, so the limit is spread times its
    // distance scale, e.g. 2.0 times that scale.
    std::vector<FeatureArray> points;
    points.reserve (onsetFeatures.size());
    for (const auto& of : onsetFeatures)
        points.push_back (classifier.standardise (of.features));
    const std::vector<int> group = findSoundGroups (points, spread * classifier.getDistanceScale());

    // Group numbers run contiguously from 0, so the largest plus one is their count.
    const int numGroups = group.empty() ? 0 : *std::max_element (group.begin(), group.end()) + 1;
    for (int g = 0; g < numGroups; ++g)
    {
        // Per class: the members' summed k-NN scores, whether any member chose it as best, and the
        // summed confidence and count of members that chose it.
        double summed[numInstruments] = {};
        bool named[numInstruments] = {};
        double confidence[numInstruments] = {};
        int count[numInstruments] = {};
        int size = 0;
        for (size_t i = 0; i < onsetFeatures.size(); ++i)
        {
            if (group[i] != g)
                continue;
            const auto& knn = onsetFeatures[i].knn;
            for (int c = 0; c < numInstruments; ++c)
                summed[c] += (double) knn.score[c];
            named[knn.best] = true;
            confidence[knn.best] += (double) knn.confidence;
            ++count[knn.best];
            ++size;
        }
        if (size < 2)
            continue;

        // Only a name some member chose can win, even where another class's summed score is
        // higher; ties keep the lower class index.
        int winner = -1;
        for (int c = 0; c < numInstruments; ++c)
            if (named[c] && (winner < 0 || summed[c] > summed[winner]))
                winner = c;
        // count[winner] is at least 1 because the winner was named by some member, so the mean
        // never divides by zero.
        const float winnerConfidence = (float) (confidence[winner] / (double) count[winner]);

        for (size_t i = 0; i < onsetFeatures.size(); ++i)
        {
            auto& knn = onsetFeatures[i].knn;
            if (group[i] != g)
                continue;
            if (knn.best == winner)
            {
                // A stroke as alike as the others is as sure as they are; one heard better than
                // the rest keeps its own confidence.
                knn.confidence = std::max (knn.confidence, winnerConfidence);
                continue;
            }
            // The onset's old best becomes its runner-up, and its new best score is read from its
            // own score for the winner.
            knn.second = knn.best;
            knn.secondScore = knn.bestScore;
            knn.best = winner;
            knn.bestScore = knn.score[winner];
            knn.confidence = winnerConfidence;
        }
    }
}
} // namespace

void nameSoundGroups (std::vector<OnsetFeatures>& onsetFeatures, const KnnClassifier& classifier, float spread)
{
    if (! classifier.isFinalised() || onsetFeatures.size() < 2)
        return;

    // The grouping costs the square of its onsets in memory and up to their cube in time: a long
    // recording is grouped a stretch at a time.
    for (size_t first = 0; first < onsetFeatures.size(); first += maxGroupedOnsets)
    {
        const size_t last = std::min (onsetFeatures.size(), first + maxGroupedOnsets);
        // Each stretch is copied out, renamed and copied back, so onsets never group across a
        // boundary: 1000 onsets give stretches 0-767 and 768-999.
        std::vector<OnsetFeatures> stretch (onsetFeatures.begin() + (std::ptrdiff_t) first,
                                            onsetFeatures.begin() + (std::ptrdiff_t) last);
        nameGroupsOf (stretch, classifier, spread);
        std::copy (stretch.begin(), stretch.end(), onsetFeatures.begin() + (std::ptrdiff_t) first);
    }
}
