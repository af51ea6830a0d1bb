#include "analysis/ShakerGrains.h"

#include "analysis/AnalysisPipeline.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"
#include "model/InstrumentTable.h"
#include "training/SharedClassifier.h"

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
    o.bandSwell[2] = swell;
    return o;
}

OnsetFeatures namedAs (int inst, int startSample)
{
    OnsetFeatures f;
    f.knn.best = inst;
    f.startSample = startSample;
    return f;
}

// Analyses the audio as a stem named a shaker and as one left to the classifier; both must give
// `hits` hits.
void expectHitsOfShakerStem (const juce::AudioBuffer<float>& audio, size_t hits)
{
    const auto classifier = getSharedClassifier();
    ASSERT_NE (classifier, nullptr);
    for (int named : { (int) Inst::Shaker, (int) Inst::None })
    {
        SCOPED_TRACE (named);
        AnalysisInput in;
        Stem s;
        s.audio = audio;
        s.name = "shaker.wav";
        s.inst = named;
        in.stems.push_back (std::move (s));
        const auto r = runAnalysisPipeline (in, AnalysisOptions {}, *classifier, {}, {}, 1);
        EXPECT_EQ (r.hits.size(), hits);
    }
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

// In a mix every band that has an onset must swell and the low band have none (a kick struck
// there keeps the onset); a stem holds one drum, so one band's swell is enough.
TEST (ShakerGrains, AMixNeedsEveryBandToSwellAndAStemOne)
{
    struct Case
    {
        float strength[3];
        bool swell[3];
        bool inAMix, inAStem;
    };
    for (const Case& c : { Case { { 0, 0, 1 }, { false, false, true }, true, true },
                           Case { { 0, 1, 1 }, { false, true, true }, true, true },
                           Case { { 0, 1, 1 }, { false, false, true }, false, true },
                           Case { { 1, 0, 1 }, { false, false, true }, false, true },
                           Case { { 1, 0, 1 }, { true, false, true }, false, true },
                           Case { { 0, 1, 1 }, { false, false, false }, false, false },
                           Case { { 0, 0, 0 }, { false, false, false }, false, false } })
    {
        Onset o;
        for (int band = 0; band < 3; ++band)
        {
            o.bandStrength[band] = c.strength[band];
            o.bandSwell[band] = c.swell[band];
        }
        SCOPED_TRACE (testing::Message() << c.strength[0] << c.strength[1] << c.strength[2] << " " << c.swell[0]
                                         << c.swell[1] << c.swell[2]);
        EXPECT_EQ (isSwellOfOneSound (o, false), c.inAMix);
        EXPECT_EQ (isSwellOfOneSound (o, true), c.inAStem);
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
        EXPECT_FALSE (onsets.onsets[i].bandSwell[2]);
        EXPECT_EQ (features[i].startSample, (int) (onsets.onsets[i].time * 44100.0));
    }
}

// A stem of the factory shaker, sixteen shakes an eighth apart at 120 BPM: each shake is one
// hit, whether the stem is named a shaker or left to the classifier (a stem has no kick or
// cowbell struck with its shakes, so the stem's own swells are its shaker's).
TEST (ShakerGrains, AStemOfShakesGivesOneHitAShake)
{
    constexpr double spacing = 0.25;
    juce::AudioBuffer<float> audio (1, (int) (16 * spacing * 44100.0) + 22050);
    audio.clear();
    for (int k = 0; k < 16; ++k)
    {
        const auto shake = renderPatch (getFactoryPatch (Inst::Shaker), 44100.0, 11025, k % 2 == 0 ? 0.8f : 0.5f, 0.0f,
                                        1.0f, 11u + (std::uint32_t) k);
        const int start = (int) (k * spacing * 44100.0) + 2205;
        for (size_t i = 0; i < shake.size(); ++i)
            audio.addSample (0, start + (int) i, shake[i]);
    }
    expectHitsOfShakerStem (audio, 16);
}

// A shaker played sparsely that sounds twice: each stroke's second, softer burst comes the same
// time after it. Found only where four or more follow their strokes equally late, never in a
// run of strokes (accented sixteenths are as far apart), nor where the later onset is louder or
// is not heard as a shaker or tambourine.
TEST (ShakerGrains, TheSecondBurstOfAShakerThatSoundsTwiceIsFoundAndFolded)
{
    struct Stroke
    {
        double time;
        int inst;
        float strength;
    };
    const auto sparse = [] (int strokes, double delay, int burstInst, float burstStrength) {
        std::vector<Stroke> loop;
        for (int k = 0; k < strokes; ++k)
        {
            loop.push_back ({ 0.5 * k, Inst::Shaker, 1.0f });
            loop.push_back ({ 0.5 * k + delay, burstInst, burstStrength });
        }
        return loop;
    };
    std::vector<Stroke> run; // sixteenths 150 ms apart, every other one softer
    for (int k = 0; k < 12; ++k)
        run.push_back ({ 0.15 * k, Inst::Shaker, k % 2 == 0 ? 1.0f : 0.5f });
    std::vector<Stroke> scattered = sparse (4, 0.15, Inst::Tamb, 0.5f); // and two bursts 30 ms earlier
    for (double t : { 2.0, 2.5 })
    {
        scattered.push_back ({ t, Inst::Shaker, 1.0f });
        scattered.push_back ({ t + 0.12, Inst::Tamb, 0.5f });
    }

    struct Case
    {
        const char* name;
        std::vector<Stroke> loop;
        int folded; // onsets found to be second bursts, all of them bursts of the sparse strokes
    };
    const Case cases[] = {
        { "six strokes, each heard twice", sparse (6, 0.15, Inst::Tamb, 0.5f), 6 },
        { "bursts named shaker", sparse (6, 0.14, Inst::Shaker, 0.5f), 6 },
        { "three strokes only", sparse (3, 0.15, Inst::Tamb, 0.5f), 0 },
        { "louder than the stroke", sparse (6, 0.15, Inst::Tamb, 1.5f), 0 },
        { "heard as a hat", sparse (6, 0.15, Inst::HatC, 0.5f), 0 },
        { "too late", sparse (6, 0.2, Inst::Tamb, 0.5f), 0 },
        { "a run of accented strokes", run, 0 },
        { "four equally late, two earlier", scattered, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OnsetAnalysis onsets;
        std::vector<OnsetFeatures> features;
        for (const auto& s : c.loop)
        {
            Onset o = onsetAt (s.time, false);
            o.strength = s.strength;
            onsets.onsets.push_back (o);
            features.push_back (namedAs (s.inst, (int) (s.time * 44100.0)));
        }
        std::vector<int> names;
        for (const auto& s : c.loop)
            names.push_back (s.inst);
        const auto second = findSecondBursts (onsets.onsets, names);
        ASSERT_EQ (second.size(), c.loop.size());
        int found = 0;
        for (size_t i = 0; i < second.size(); ++i)
            if (second[i])
            {
                ++found;
                EXPECT_EQ (c.loop[i - 1].inst, Inst::Shaker);
                EXPECT_NEAR (c.loop[i].time - c.loop[i - 1].time, c.loop[1].time - c.loop[0].time, 1.0e-9);
            }
        EXPECT_EQ (found, c.folded);

        const size_t before = onsets.onsets.size();
        foldShakerGrains (onsets, features);
        EXPECT_EQ (onsets.onsets.size(), before - (size_t) c.folded);
        ASSERT_EQ (features.size(), onsets.onsets.size());
        for (size_t i = 0; i < onsets.onsets.size(); ++i)
            EXPECT_EQ (features[i].startSample, (int) (onsets.onsets[i].time * 44100.0));
    }

    // With each shake's last grain found between the stroke and its burst, both go: the burst
    // follows the shake, not its last grain.
    OnsetAnalysis onsets;
    std::vector<OnsetFeatures> features;
    for (const auto& s : sparse (6, 0.15, Inst::Tamb, 0.5f))
    {
        Onset o = onsetAt (s.time, false);
        o.strength = s.strength;
        onsets.onsets.push_back (o);
        features.push_back (namedAs (s.inst, (int) (s.time * 44100.0)));
        if (s.inst == Inst::Shaker)
        {
            onsets.onsets.push_back (onsetAt (s.time + 0.06, true));
            features.push_back (namedAs (Inst::HatC, (int) ((s.time + 0.06) * 44100.0)));
        }
    }
    foldShakerGrains (onsets, features);
    ASSERT_EQ (onsets.onsets.size(), 6u);
    for (size_t i = 0; i < onsets.onsets.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (onsets.onsets[i].time, 0.5 * (double) i);
        EXPECT_EQ (features[i].knn.best, Inst::Shaker);
    }
}

// A stem of a shaker that sounds twice: eight shakes half a second apart, each with a softer
// second burst 150 ms after it. Each shake is one hit, whether the stem is named a shaker or
// left to the classifier.
TEST (ShakerGrains, AStemOfAShakerThatSoundsTwiceGivesOneHitAShake)
{
    juce::AudioBuffer<float> audio (1, (int) (8 * 0.5 * 44100.0) + 22050);
    audio.clear();
    for (int k = 0; k < 8; ++k)
        for (const auto& [delay, velocity] : { std::pair { 0.0, 0.9f }, std::pair { 0.15, 0.35f } })
        {
            const auto shake = renderPatch (getFactoryPatch (Inst::Shaker), 44100.0, 5000, velocity, 0.0f, 1.0f,
                                            31u + (std::uint32_t) k);
            const int start = (int) ((k * 0.5 + delay) * 44100.0) + 2205;
            for (size_t i = 0; i < shake.size(); ++i)
                audio.addSample (0, start + (int) i, shake[i]);
        }
    expectHitsOfShakerStem (audio, 8);
}
