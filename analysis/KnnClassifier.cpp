#include "analysis/KnnClassifier.h"

#include "analysis/HitFeatures.h"
#include "dsp/DspRoutines.h"
#include "dsp/XorshiftRng.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr int numSlots = FeatureVector::size;

// clang-format off
constexpr float slotWeights[numSlots] =
{
    1.3f,  0.8f,  1.0f,  1.0f,  1.0f,  0.6f,                       // centroid .. zeroCrossingRate
    0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f, 0.55f,               // bandShare0 .. bandShare6
    1.0f,  1.4f,  1.0f,  1.0f,  0.7f,                              // attack, decay, level30, level80, crest
    0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,                       // mfcc1 .. mfcc6
    1.4f,  1.15f, 1.2f,  1.2f,  1.1f,  0.5f,  0.8f,  0.8f,         // pitch .. dominantBand
};
// clang-format on

constexpr float stdFloor = 0.001f;

// A hit without a usable pitch stores 0 in the pitch slot (and no glide). 0 is no place on the
// log-frequency scale: it would put every unpitched hit several deviations from every pitched
// one. Such a value counts as missing: it is left out of the statistics and standardised to
// the mean, so the tonality slot alone tells pitched from unpitched.
bool pitchMissing (const FeatureVector& x) noexcept
{
    return x[FeatureSlot::pitch] == 0.0f;
}

bool missingSlot (const FeatureVector& x, int slot) noexcept
{
    return (slot == FeatureSlot::pitch || slot == FeatureSlot::pitchGlide) && pitchMissing (x);
}
constexpr float minDistanceScale = 0.05f;
constexpr float noNeighbourDistance = 1.0e9f;
constexpr int maxScaleSamples = 300;
constexpr std::uint64_t scaleSamplerState = 0xAF63B10617FC3F27ull;

// Bounds a standardised value so that squared differences summed over all slots stay finite:
// an overflow to infinity would turn the difference of two such values into NaN.
constexpr float standardisedLimit = 1.0e15f;

const FeatureArray& getSqrtWeights()
{
    static const FeatureArray table = []
    {
        FeatureArray t {};
        const auto& w = getFeatureWeights();
        for (int i = 0; i < numSlots; ++i)
            t[(size_t) i] = std::sqrt (w[(size_t) i]);
        return t;
    }();
    return table;
}

struct Neighbour
{
    float distance;
    int index;
};

// A strict total order: NaN distances (from non-finite features) sort last and equal distances
// go to the earlier example, so the neighbours chosen never depend on the sort algorithm or the
// platform, and a comparison with NaN never breaks the sort's ordering requirement.
bool closerThan (const Neighbour& a, const Neighbour& b) noexcept
{
    const bool aNan = std::isnan (a.distance);
    const bool bNan = std::isnan (b.distance);
    if (aNan != bNan)
        return bNan;
    if (! aNan && a.distance != b.distance)
        return a.distance < b.distance;
    return a.index < b.index;
}

bool sameFloat (float a, float b) noexcept
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

template <typename Array>
bool sameFloats (const Array& a, const Array& b) noexcept
{
    for (int i = 0; i < numSlots; ++i)
        if (! sameFloat (a[i], b[i]))
            return false;
    return true;
}

int validLabel (int label) noexcept
{
    return (label >= 0 && label < numInstruments) ? label : (int) Inst::Other;
}

// A weight that is not a finite non-negative number would poison every score it touches.
float validWeight (float weight) noexcept
{
    return (std::isfinite (weight) && weight > 0.0f) ? weight : 0.0f;
}
} // namespace

const FeatureArray& getFeatureWeights()
{
    static const FeatureArray table = []
    {
        FeatureArray t;
        t.fill (1.0f);
        for (int i = 0; i < numSlots; ++i)
            t[(size_t) i] = slotWeights[i];
        return t;
    }();
    return table;
}

float featureDistance (const FeatureArray& a, const FeatureArray& b) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < numSlots; ++i)
    {
        const float d = a[(size_t) i] - b[(size_t) i];
        sum += d * d;
    }
    return std::sqrt (sum);
}

bool KnnClassifier::Example::operator== (const Example& other) const noexcept
{
    return label == other.label && sameFloat (weight, other.weight)
           && sameFloats (standardised, other.standardised) && sameFloats (features, other.features);
}

KnnClassifier::KnnClassifier (const std::vector<TrainingExample>& list, float weight)
{
    examples.reserve (list.size());
    for (const auto& e : list)
        addPendingExample (e.features, e.label, weight);
    finalise();
}

FeatureArray KnnClassifier::standardise (const FeatureVector& x) const noexcept
{
    const auto& sqrtWeights = getSqrtWeights();
    FeatureArray z;
    for (int i = 0; i < numSlots; ++i)
    {
        const auto s = (size_t) i;
        if (! std::isfinite (x[i]))
        {
            z[s] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        if (missingSlot (x, i))
        {
            z[s] = 0.0f;
            continue;
        }
        const float v = (x[i] - mean[s]) * invStd[s] * sqrtWeights[s];
        // NaN here only from an overflowed difference times a zero invStd (a slot without scale).
        z[s] = std::isnan (v) ? 0.0f : std::clamp (v, -standardisedLimit, standardisedLimit);
    }
    return z;
}

void KnnClassifier::addExample (const FeatureVector& features, int label, float weight)
{
    if (! finalised)
    {
        addPendingExample (features, label, weight);
        return;
    }
    Example e;
    e.standardised = standardise (features);
    e.features = features;
    e.label = validLabel (label);
    e.weight = validWeight (weight);
    examples.push_back (e);
}

void KnnClassifier::addPendingExample (const FeatureVector& features, int label, float weight)
{
    Example e;
    e.features = features;
    e.label = validLabel (label);
    e.weight = validWeight (weight);
    examples.push_back (e);
    finalised = false;
}

void KnnClassifier::reset()
{
    examples.clear();
    mean.fill (0.0f);
    invStd.fill (0.0f);
    distanceScale = 1.0f;
    finalised = false;
}

void KnnClassifier::finalise()
{
    finalised = false;
    if (examples.empty())
        return;

    // Statistics over the finite values only: one bad measurement must not make a whole slot
    // NaN for every example.
    for (int i = 0; i < numSlots; ++i)
    {
        double sum = 0.0;
        int count = 0;
        for (const auto& e : examples)
        {
            const float x = e.features[i];
            if (std::isfinite (x) && ! missingSlot (e.features, i))
            {
                sum += x;
                ++count;
            }
        }
        const double m = count > 0 ? sum / count : 0.0;

        double squares = 0.0;
        for (const auto& e : examples)
        {
            const float x = e.features[i];
            if (std::isfinite (x) && ! missingSlot (e.features, i))
                squares += ((double) x - m) * ((double) x - m);
        }
        const double variance = count > 0 ? squares / count : 0.0;

        mean[(size_t) i] = (float) m;
        invStd[(size_t) i] = 1.0f / std::max ((float) std::sqrt (variance), stdFloor);
    }

    for (auto& e : examples)
        e.standardised = standardise (e.features);

    const int n = (int) examples.size();
    XorshiftRng rng;
    rng.state = scaleSamplerState;
    std::vector<float> nearest;
    nearest.reserve ((size_t) std::min (n, maxScaleSamples));
    for (int s = 0; s < std::min (n, maxScaleSamples); ++s)
    {
        const int picked = rng.nextInt (n); // no step when there is only one example
        const auto& z = examples[(size_t) picked].standardised;
        float best = noNeighbourDistance;
        for (int j = 0; j < n; ++j)
        {
            const float d = j != picked ? featureDistance (z, examples[(size_t) j].standardised) : best;
            if (d < best) // a NaN distance never counts as a neighbour
                best = d;
        }
        nearest.push_back (best);
    }

    distanceScale = std::max (median (std::move (nearest)), minDistanceScale);
    finalised = true;
}

KnnResult KnnClassifier::classify (const FeatureVector& features) const
{
    return classifyAmong (features, nullptr);
}

KnnResult KnnClassifier::classifyAmong (const FeatureVector& features, bool (*mayVote) (int inst)) const
{
    KnnResult r;
    if (! finalised || examples.empty())
        return r;

    const auto z = standardise (features);

    std::vector<Neighbour> pairs;
    pairs.reserve (examples.size());
    for (size_t i = 0; i < examples.size(); ++i)
        if (mayVote == nullptr || mayVote (examples[i].label))
            pairs.push_back ({ featureDistance (z, examples[i].standardised), (int) i });
    if (pairs.empty())
        return r;

    const auto k = std::min ((size_t) numNeighbours, pairs.size());
    std::partial_sort (pairs.begin(), pairs.begin() + (std::ptrdiff_t) k, pairs.end(), closerThan);

    double total = 0.0;
    for (size_t i = 0; i < k; ++i)
    {
        const auto& e = examples[(size_t) pairs[i].index];
        const double v = (double) e.weight / ((double) pairs[i].distance + 0.15 * (double) distanceScale);
        if (! (v > 0.0) || ! std::isfinite (v))
            continue; // a NaN or infinite distance gets no say
        r.score[e.label] = (float) ((double) r.score[e.label] + v);
        total += v;
    }

    if (! (total > 0.0))
        return r;

    for (auto& s : r.score)
        s = (float) ((double) s / total);

    int best = 0;
    for (int c = 1; c < numInstruments; ++c)
        if (r.score[c] > r.score[best])
            best = c;

    int second = best == 0 ? 1 : 0;
    for (int c = second + 1; c < numInstruments; ++c)
        if (c != best && r.score[c] > r.score[second])
            second = c;

    r.best = best;
    r.second = second;
    r.bestScore = r.score[best];
    r.secondScore = r.score[second];

    const float nearest = pairs[0].distance;
    const float rawNovelty = (nearest - 1.6f * distanceScale) / (3.0f * distanceScale);
    r.novelty = std::isnan (rawNovelty) ? 1.0f : std::clamp (rawNovelty, 0.0f, 1.0f);

    r.confidence = knnConfidence (r.bestScore, r.secondScore, r.novelty);
    return r;
}

float knnConfidence (float bestScore, float secondScore, float novelty) noexcept
{
    const float margin = std::clamp (0.45f * (bestScore - secondScore) + 0.55f * bestScore, 0.0f, 1.0f);
    return (1.0f - 0.85f * novelty) * margin;
}

void nameAmong (KnnResult& knn, bool (*mayWin) (int inst)) noexcept
{
    int best = -1, second = -1;
    for (int c = 0; c < Inst::Other; ++c)
    {
        if (! mayWin (c) || ! (knn.score[c] > 0.0f))
            continue;
        if (best < 0 || knn.score[c] > knn.score[best])
        {
            second = best;
            best = c;
        }
        else if (second < 0 || knn.score[c] > knn.score[second])
            second = c;
    }
    if (best < 0 || best == knn.best)
        return;
    knn.second = knn.best;
    knn.secondScore = knn.bestScore;
    knn.best = best;
    knn.bestScore = knn.score[best];
    knn.confidence = knnConfidence (knn.bestScore, second < 0 ? 0.0f : knn.score[second], knn.novelty);
}

bool KnnClassifier::operator== (const KnnClassifier& other) const noexcept
{
    return finalised == other.finalised && sameFloat (distanceScale, other.distanceScale)
           && sameFloats (mean, other.mean) && sameFloats (invStd, other.invStd) && examples == other.examples;
}
