#include "training/SyntheticTrainingSet.h"

#include "analysis/HitFeatures.h"
#include "analysis/KnnClassifier.h"
#include "analysis/RoomReverb.h"
#include "dsp/Decibels.h"
#include "engine/Kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// The example built step by step with the generator in hand, every disturbance applied the
// moment it is drawn. The training draws everything first and renders later; both must give
// the same samples and leave the generator in the same state.
SyntheticExample synthesizeInPlace (int c, XorshiftRng& rng, bool augment, int& disturbances)
{
    SyntheticExample e;
    e.samples.assign ((size_t) SyntheticExample::length, 0.0f);
    e.label = c;
    e.hitStart = 10584 + (int) (rng.nextFloat() * 0.008f * 44100.0f);
    const float velocity = std::pow (rng.nextFloat(), 0.7f) * 0.65f + 0.35f;
    const auto main = renderRandomisedHit (c, rng, velocity, 24255);
    e.mixIn (main, e.hitStart, 1.0f);
    const float mainPeak = std::max (1.0e-4f, peakOf (main));
    if (! augment)
        return e;

    const auto addHit = [&] (const std::vector<float>& hit, float dB, int offset) {
        e.mixIn (hit, offset, dbToGain (dB) * mainPeak / std::max (1.0e-4f, peakOf (hit)));
    };
    const int bleedList[9] = { Inst::Kick, Inst::TomL, Inst::Doum, Inst::Conga, Inst::Crash,
                               Inst::Ride, Inst::HatO, Inst::Snare, Inst::Clap };

    if (rng.nextFloat() < 0.45f)
    {
        const float choice = rng.nextFloat();
        const auto index = (std::uint32_t) (rng.step() >> 32);
        const int inst = choice < 0.65f ? bleedList[index % 9] : (int) (index % 19);
        const auto hit = renderRandomisedHit (inst, rng, rng.nextFloat() * 0.5f + 0.5f, 26460);
        const float dB = rng.nextFloat() * 20.0f - 12.0f;
        addHit (hit, dB, e.hitStart - (int) ((rng.nextFloat() * 0.19f + 0.03f) * 44100.0f));
        disturbances |= 1;
    }
    if (rng.nextFloat() < 0.35f)
    {
        int candidate = c;
        std::uint64_t d = 0;
        for (int n = 0;; ++n)
        {
            const bool test = n > 7 ? false
                                    : (candidate == c || std::strcmp (getInstInfo (candidate).group, getInstInfo (c).group) == 0);
            d = rng.step();
            if (! test)
                break;
            candidate = (int) ((std::uint32_t) (d >> 32) % 19);
        }
        const float v = 0.4f + 0.6f * ((float) (d >> 40) * 5.9604645e-8f);
        const auto hit = renderRandomisedHit (candidate, rng, v, 19845);
        const float dB = -(rng.nextFloat() * 14.0f + 6.0f);
        addHit (hit, dB, e.hitStart + (int) ((rng.nextFloat() * 0.023f - 0.015f) * 44100.0f));
        disturbances |= 2;
    }
    if (rng.nextFloat() < 0.4f)
    {
        const int t = (int) ((rng.nextFloat() * 0.195f + 0.045f) * 44100.0f);
        const int inst = (int) ((std::uint32_t) (rng.step() >> 32) % 19);
        const auto hit = renderRandomisedHit (inst, rng, rng.nextFloat() * 0.6f + 0.4f, 15434);
        addHit (hit, rng.nextFloat() * 13.0f - 10.0f, e.hitStart + t);
        e.windowLength = std::max (882, t - 44);
        disturbances |= 4;
    }
    if (rng.nextFloat() < 0.3f)
    {
        const float a = rng.nextFloat() * 1.6f - 0.6f;
        const float p = std::exp (-0.35618967f);
        float lp = 0.0f;
        for (float& x : e.samples)
        {
            lp = (1.0f - p) * x + p * lp;
            x = x + (x - lp) * a;
        }
        disturbances |= 8;
    }
    if (rng.nextFloat() < 0.3f)
    {
        const float dB = rng.nextFloat() * 9.0f - 16.0f;
        const float decay = rng.nextFloat() * 0.37f + 0.08f;
        applyRoomReverb (e.samples, decay, dB, rng, 44100.0);
        disturbances |= 16;
    }
    if (rng.nextFloat() < 0.5f)
    {
        const float g = dbToGain (-(rng.nextFloat() * 23.0f + 32.0f)) * mainPeak;
        float s = 0.0f;
        for (float& x : e.samples)
        {
            const float u1 = rng.nextFloat();
            const float u2 = rng.nextFloat();
            s = (2.0f * u1 - 1.0f) * 0.03f + 0.97f * s;
            x = x + g * ((2.0f * u2 - 1.0f) * 0.5f + 8.0f * s);
        }
        disturbances |= 32;
    }
    return e;
}
// The instruments of the factory kits' own patches that the training holds (all but the
// snares), in training order (kit by kit, instrument order within a kit), leaving out one kit
// (-1: none).
std::vector<int> kitPatchLabels (int leftOut)
{
    std::vector<int> labels;
    const auto kits = createFactoryKits();
    for (int k = 0; k < (int) kits.size(); ++k)
        for (int c = 0; c < Inst::Other && k != leftOut; ++c)
            if (kits[(size_t) k].hasPatch[(size_t) c] && c != Inst::Snare)
                labels.push_back (c);
    return labels;
}
} // namespace

TEST (SyntheticTrainingSet, SeedingGivesTheKnownGeneratorStates)
{
    EXPECT_EQ (makeTrainingGenerator (2026).state, 0x62EF754AB53455D2ULL);

    // The seed whose product with the golden-ratio constant plus 0x1234567 wraps to 0: the
    // constant is odd, so it has an inverse modulo 2^64 (Newton's iteration doubles its bits).
    const std::uint64_t golden = 0x9E3779B97F4A7C15ULL;
    std::uint64_t inverse = golden;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - golden * inverse;
    ASSERT_EQ (golden * inverse, 1u);
    const auto zeroSeed = (std::int64_t) ((0 - 0x1234567ULL) * inverse);

    XorshiftRng one { 1 };
    one.step();
    one.step();
    EXPECT_EQ (makeTrainingGenerator (zeroSeed).state, one.state);
}

TEST (SyntheticTrainingSet, ExamplesEqualTheStepByStepConstruction)
{
    // Twenty augmented examples in a row from one generator cover every disturbance; the
    // plain ones are the main hit alone at 240 to 248 ms.
    int covered = 0;
    XorshiftRng rng = makeTrainingGenerator (11), reference = rng;
    for (int i = 0; i < 24; ++i)
    {
        const int inst = (i * 7) % 19;
        const bool augment = i % 4 != 3;
        SCOPED_TRACE (testing::Message() << "example " << i << ", instrument " << inst);

        const auto e = synthesizeTrainingExample (inst, rng, augment);
        const auto expected = synthesizeInPlace (inst, reference, augment, covered);
        ASSERT_EQ (rng.state, reference.state);
        EXPECT_EQ (e.label, inst);
        EXPECT_EQ (e.hitStart, expected.hitStart);
        EXPECT_EQ (e.windowLength, expected.windowLength);
        ASSERT_EQ (e.samples, expected.samples);

        EXPECT_GE (e.hitStart, 10584);
        EXPECT_LE (e.hitStart, 10584 + 352);
        EXPECT_TRUE (e.windowLength == 11025 || (e.windowLength >= 1940 && e.windowLength < 10540));
        if (! augment)
        {
            EXPECT_EQ (e.windowLength, 11025);
            for (int s = 0; s < e.hitStart; ++s)
                ASSERT_EQ (e.samples[(size_t) s], 0.0f);
        }
    }
    EXPECT_EQ (covered, 63); // bleed, simultaneous, later hit, tilt, room and noise all ran
}

TEST (SyntheticTrainingSet, MixInAddsWithinTheBufferOnly)
{
    SyntheticExample e;
    e.samples.assign (10, 1.0f);
    e.mixIn ({ 1.0f, 2.0f, 3.0f }, -1, 2.0f);
    e.mixIn ({ 1.0f, 2.0f, 3.0f }, 8, 1.0f);
    e.mixIn ({ 5.0f }, 10, 1.0f);
    e.mixIn ({ 5.0f }, -2147483647, 1.0f);
    const std::vector<float> expected { 5.0f, 7.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f };
    EXPECT_EQ (e.samples, expected);
}

TEST (SyntheticTrainingSet, TrainingIsReproducibleAndIndependentOfTheThreadCount)
{
    const TrainingConfig config { 2, 0.55f, 2026, 2, 1 };
    KnnClassifier oneThread;
    trainClassifierOnSyntheticHits (oneThread, config, 1);

    // the factory-like examples, then the recorded-like ones, each in instrument order, then
    // one of every patch a factory kit sets, kit by kit
    const auto kitLabels = kitPatchLabels (-1);
    ASSERT_TRUE (oneThread.isFinalised());
    ASSERT_EQ (oneThread.getNumExamples(), 76 + (int) kitLabels.size());
    for (int i = 0; i < oneThread.getNumExamples(); ++i)
    {
        const int expected = i < 76 ? (i % 38) / 2 : kitLabels[(size_t) (i - 76)];
        EXPECT_EQ (oneThread.getExamples()[(size_t) i].label, expected); // never "other"
        EXPECT_EQ (oneThread.getExamples()[(size_t) i].weight, i < 76 ? 1.0f : 0.3f);
    }

    for (int threads : { 1, 3, 8, 100 })
    {
        SCOPED_TRACE (threads);
        KnnClassifier again;
        again.addPendingExample (FeatureVector {}, Inst::Kick, 1.0f); // reset first
        trainClassifierOnSyntheticHits (again, config, threads);
        EXPECT_TRUE (again == oneThread);
    }

    KnnClassifier otherSeed;
    trainClassifierOnSyntheticHits (otherSeed, { 2, 0.55f, 2027, 2, 1 }, 4);
    EXPECT_FALSE (otherSeed == oneThread);

    KnnClassifier empty;
    trainClassifierOnSyntheticHits (empty, { 0, 0.55f, 2026, 0, 0 }, 4);
    EXPECT_EQ (empty.getNumExamples(), 0);
    EXPECT_FALSE (empty.isFinalised());
}

// Training for files below 44.1 kHz measures every hit band-limited as such a file's audio is:
// other features, no fewer examples, and the same result for any thread count.
TEST (SyntheticTrainingSet, BandLimitedTrainingIsReproducibleAndMeasuresWhatSuchAFileHolds)
{
    KnnClassifier full, band, bandAgain;
    trainClassifierOnSyntheticHits (full, { 2, 0.55f, 2026, 2, 0 }, 2);
    trainClassifierOnSyntheticHits (band, { 2, 0.55f, 2026, 2, 0, 0.3f, -1, 22050.0 }, 1);
    trainClassifierOnSyntheticHits (bandAgain, { 2, 0.55f, 2026, 2, 0, 0.3f, -1, 22050.0 }, 8);
    EXPECT_TRUE (band == bandAgain);
    ASSERT_EQ (band.getNumExamples(), full.getNumExamples());
    int differ = 0;
    for (int i = 0; i < band.getNumExamples(); ++i)
    {
        EXPECT_EQ (band.getExamples()[(size_t) i].label, full.getExamples()[(size_t) i].label);
        const auto& a = band.getExamples()[(size_t) i].features.values;
        const auto& b = full.getExamples()[(size_t) i].features.values;
        differ += std::equal (std::begin (a), std::end (a), std::begin (b)) ? 0 : 1;
    }
    EXPECT_EQ (differ, band.getNumExamples());

    // At or above the analysis rate there is nothing to band-limit.
    KnnClassifier atRate;
    trainClassifierOnSyntheticHits (atRate, { 2, 0.55f, 2026, 2, 0, 0.3f, -1, 44100.0 }, 2);
    EXPECT_TRUE (atRate == full);
}

// Each instrument's recorded-like examples come from a generator of its own: asking for more of
// them extends every instrument's list and leaves its first examples as they were, so reshaping
// one instrument's drums cannot reshuffle the others' examples.
TEST (SyntheticTrainingSet, EachInstrumentsRecordedLikeExamplesKeepTheirDraws)
{
    KnnClassifier one, two;
    trainClassifierOnSyntheticHits (one, { 0, 0.55f, 2026, 1, 0 }, 4);
    trainClassifierOnSyntheticHits (two, { 0, 0.55f, 2026, 2, 0 }, 4);
    ASSERT_EQ (one.getNumExamples(), 19);
    ASSERT_EQ (two.getNumExamples(), 38);
    for (int c = 0; c < 19; ++c)
    {
        SCOPED_TRACE (c);
        const auto& first = one.getExamples()[(size_t) c];
        const auto& again = two.getExamples()[(size_t) (2 * c)];
        EXPECT_EQ (first.label, c);
        EXPECT_EQ (again.label, c);
        EXPECT_TRUE (std::equal (std::begin (first.features.values), std::end (first.features.values),
                                 std::begin (again.features.values)));
    }
}

// The recorded-like examples measure the way acoustic drums do, where the factory sounds do
// not: kicks barely sweep, crashes centre far below the factory crash's 19 kHz noise, toms
// ring longer. Medians over a few examples of each kind, from one seeded generator.
TEST (SyntheticTrainingSet, RecordedLikeExamplesMeasureLikeAcousticDrums)
{
    const auto median = [] (std::vector<float> v) {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto featureMedian = [&] (int inst, bool recorded, int slot) {
        XorshiftRng rng = makeTrainingGenerator (77);
        std::vector<float> values;
        for (int i = 0; i < 15; ++i)
        {
            const auto e = recorded ? synthesizeRecordedLikeExample (inst, rng)
                                    : synthesizeTrainingExample (inst, rng, false);
            values.push_back (computeHitFeatures (e.samples.data(), (int) e.samples.size(), e.hitStart,
                                                  e.windowLength)[slot]);
        }
        return median (values);
    };

    const float factoryGlide = featureMedian (Inst::Kick, false, FeatureSlot::pitchGlide);
    EXPECT_GT (factoryGlide, 0.8f);
    EXPECT_LT (featureMedian (Inst::Kick, true, FeatureSlot::pitchGlide), 0.6f * factoryGlide);
    EXPECT_LT (featureMedian (Inst::Crash, true, FeatureSlot::centroid), std::log2 (6000.0f));
    EXPECT_GT (featureMedian (Inst::Crash, false, FeatureSlot::centroid), std::log2 (8000.0f));
    EXPECT_GT (featureMedian (Inst::TomL, true, FeatureSlot::decay), featureMedian (Inst::TomL, false, FeatureSlot::decay));

    // reproducible from the generator's state
    XorshiftRng a = makeTrainingGenerator (5), b = makeTrainingGenerator (5);
    const auto x = synthesizeRecordedLikeExample (Inst::Ride, a);
    const auto y = synthesizeRecordedLikeExample (Inst::Ride, b);
    EXPECT_EQ (x.samples, y.samples);
    EXPECT_EQ (x.label, Inst::Ride);
}

// Recorded side sticks, bongos, congas and cowbells measure unlike the factory sounds they are
// reshaped from: a side stick's click fills 2-5 kHz and stands high above its short knock, bongos
// and congas are gone within a tenth of a second or so (congas on a pitch above 256 Hz, the skin's
// overtone), and a cowbell's stick click puts its centroid above 4 kHz with little between its
// partials and the click. Medians of a few recorded-like examples each, one range per row.
TEST (SyntheticTrainingSet, RecordedLikePercussionMeasuresLikeRecordedPercussion)
{
    struct Range
    {
        int inst, slot;
        float lo, hi;
    };
    const float none = 1.0e9f;
    const Range ranges[] = {
        { Inst::Rim, FeatureSlot::bandShare4, -1.0f, none },
        { Inst::Rim, FeatureSlot::crest, 1.25f, none },
        { Inst::Bongo, FeatureSlot::decay, -none, 1.8f },
        { Inst::Bongo, FeatureSlot::crest, 0.9f, none },
        { Inst::Conga, FeatureSlot::decay, -none, 2.1f },
        { Inst::Conga, FeatureSlot::pitch, 8.0f, 9.0f },
        { Inst::Cowbell, FeatureSlot::decay, -none, 2.0f },
        { Inst::Cowbell, FeatureSlot::centroid, std::log2 (4000.0f), none },
        { Inst::Cowbell, FeatureSlot::bandShare3, -none, -0.6f },
    };
    for (const auto& r : ranges)
    {
        SCOPED_TRACE (::testing::Message() << getInstInfo (r.inst).key << " slot " << r.slot);
        XorshiftRng rng = makeTrainingGenerator (77);
        std::vector<float> values;
        for (int i = 0; i < 15; ++i)
        {
            const auto e = synthesizeRecordedLikeExample (r.inst, rng);
            values.push_back (computeHitFeatures (e.samples.data(), (int) e.samples.size(), e.hitStart,
                                                  e.windowLength)[r.slot]);
        }
        std::sort (values.begin(), values.end());
        EXPECT_GE (values[7], r.lo);
        EXPECT_LE (values[7], r.hi);
    }
}

// Some recorded rides let the cymbal's lowest mode be heard, a pitch near 315 Hz under a wash that
// rings far longer than a hat's; such rides were named closed hat while no recorded-like ride
// measured that way. Among rides from one generator a share measure a clear pitch in 250-450 Hz,
// and each of them keeps a ride's long decay rather than the short one of a hat's stick thud.
TEST (SyntheticTrainingSet, SomeRecordedLikeRidesRingOnTheirLowestMode)
{
    XorshiftRng rng = makeTrainingGenerator (77);
    int lowMode = 0;
    for (int i = 0; i < 120; ++i)
    {
        const auto e = synthesizeRecordedLikeExample (Inst::Ride, rng);
        const auto f = computeHitFeatures (e.samples.data(), (int) e.samples.size(), e.hitStart, e.windowLength);
        if (f[FeatureSlot::tonality] > 0.5f && f[FeatureSlot::pitch] > std::log2 (250.0f)
            && f[FeatureSlot::pitch] < std::log2 (450.0f))
        {
            ++lowMode;
            EXPECT_GT (f[FeatureSlot::decay], 2.0f) << "example " << i;
        }
    }
    EXPECT_GE (lowMode, 6);
}

// A kit left out of the training takes exactly its own patches' examples with it: every other
// kit's examples are drawn from generators of their own and stay as they were, so a kit judged
// without its patches is judged against the same material as the others.
TEST (SyntheticTrainingSet, LeavingAFactoryKitOutRemovesOnlyItsOwnPatches)
{
    KnnClassifier all;
    trainClassifierOnSyntheticHits (all, { 0, 0.55f, 2026, 0, 2 }, 4);
    const auto allLabels = kitPatchLabels (-1);
    ASSERT_EQ (all.getNumExamples(), 2 * (int) allLabels.size());

    const auto kits = createFactoryKits();
    for (int leftOut : { 0, 4, (int) kits.size() - 1 })
    {
        SCOPED_TRACE (kits[(size_t) leftOut].name);
        KnnClassifier without;
        trainClassifierOnSyntheticHits (without, { 0, 0.55f, 2026, 0, 2, 0.3f, leftOut }, 4);
        const auto labels = kitPatchLabels (leftOut);
        ASSERT_EQ (without.getNumExamples(), 2 * (int) labels.size());

        // the full list with the left-out kit's entries skipped
        std::vector<const KnnClassifier::Example*> kept;
        size_t at = 0;
        for (int k = 0; k < (int) kits.size(); ++k)
            for (int c = 0; c < Inst::Other; ++c)
                if (kits[(size_t) k].hasPatch[(size_t) c] && c != Inst::Snare)
                {
                    if (k != leftOut)
                        for (int i = 0; i < 2; ++i)
                            kept.push_back (&all.getExamples()[at + (size_t) i]);
                    at += 2;
                }
        ASSERT_EQ (kept.size(), (size_t) without.getNumExamples());
        for (size_t i = 0; i < kept.size(); ++i)
        {
            const auto& a = kept[i]->features.values;
            const auto& b = without.getExamples()[i].features.values;
            EXPECT_EQ (kept[i]->label, without.getExamples()[i].label);
            EXPECT_TRUE (std::equal (std::begin (a), std::end (a), std::begin (b))) << "example " << i;
        }
    }
}
