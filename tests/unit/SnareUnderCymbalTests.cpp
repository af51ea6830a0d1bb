#include "analysis/SnareUnderCymbal.h"

#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// One onset of a loop written at 0.25 s spacing: 'h' a hat (differenced noise, nothing left at
// 200 Hz), 'b' a hat with body (a 200 Hz tone under it), 's' a snare under a hat (the body, the
// wires' broad noise and a mid-band rise), 'g' a ghost stroke (that snare 20 dB down) under a hat,
// 'w' a ghost stroke near the rim (its wires 10 dB over its body) under a hat, 'r' a click under a
// hat (a mid-band rise, a trace of body 38 dB under a snare's), 't' a low tom under a hat (a
// 100 Hz fundamental with a partial at 200 Hz, and the mid-band rise), 'k' a kick (a 60 Hz tone,
// no cymbal at all), 'c' a conga (the 200 Hz body alone, no noise over it), 'd' a dark snare alone
// (its wires 16 dB under its body), 'x' a
// snare struck with a kick, 'u' a low tom struck hard (a loud 100 Hz fundamental under the body
// and a burst of broad noise), '.' an onset named a hat over silence; 'R' and 'C' sound as 's' and
// 'r' and are named a rim click, 'P' sounds as 's' and is named a clap.
struct SnareFixture
{
    std::vector<float> mono;
    std::vector<Onset> onsets;
    std::vector<OnsetFeatures> features;
};

SnareFixture makeSnareFixture (const std::string& loop, float snareMidRise = 0.6f)
{
    constexpr int step = 11025;
    SnareFixture f;
    f.mono.assign ((size_t) step * (loop.size() + 1), 0.0f);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (size_t i = 0; i < loop.size(); ++i)
    {
        // 'R' and 'P' sound as 's', 'C' as 'r'; the k-NN names 'R' and 'C' a rim click, 'P' a clap.
        const bool rimClick = loop[i] == 'R' || loop[i] == 'C';
        const bool clap = loop[i] == 'P';
        const char c = loop[i] == 'R' || clap ? 's' : loop[i] == 'C' ? 'r' : loop[i];
        const int start = step / 2 + (int) i * step;
        float previous = 0.0f, previousDiff = 0.0f;
        for (int k = 0; k < 4410; ++k)
        {
            const float t = (float) k / 44100.0f;
            const float white = noise (random);
            const float diff = white - previous;
            previous = white;
            if (c == '.')
                break;
            float v = c == 'k' || c == 'c' || c == 'd' ? 0.0f : 0.3f * (diff - previousDiff) * std::exp (-t / 0.03f);
            previousDiff = diff;
            if (c == 'r')
                v += 0.005f * std::sin (2.0f * 3.14159265f * 200.0f * t) * std::exp (-t / 0.08f);
            if (c == 's' || c == 'x')
                v += 0.4f * white * std::exp (-t / 0.06f); // the wires
            if (c == 'd')
                v += 0.18f * white * std::exp (-t / 0.06f); // a dark snare's wires
            if (c == 'g' || c == 'w')
                v += 0.1f * (0.4f * white * std::exp (-t / 0.06f) + (c == 'g' ? 0.4f : 0.075f) * std::sin (2.0f * 3.14159265f * 200.0f * t) * std::exp (-t / 0.08f));
            if (c == 'u')
                v += 0.8f * white * std::exp (-t / 0.04f); // a hard stick's attack
            if (c == 's' || c == 'b' || c == 't' || c == 'c' || c == 'x' || c == 'u' || c == 'd')
                v += 0.4f * std::sin (2.0f * 3.14159265f * 200.0f * t) * std::exp (-t / 0.08f);
            if (c == 't')
                v += 0.5f * std::sin (2.0f * 3.14159265f * 100.0f * t) * std::exp (-t / 0.15f);
            if (c == 'u')
                v += 1.6f * std::sin (2.0f * 3.14159265f * 100.0f * t) * std::exp (-t / 0.15f);
            if (c == 'k' || c == 'x')
                v += 0.8f * std::sin (2.0f * 3.14159265f * 60.0f * t) * std::exp (-t / 0.1f);
            f.mono[(size_t) (start + k)] += v;
        }
        Onset o;
        o.time = start / 44100.0;
        o.strength = 1.0f;
        o.bandStrength[0] = c == 'k' ? 1.0f : 0.0f;
        o.bandStrength[1] = c == 's' ? snareMidRise : (c == 'b' || c == 'g' || c == 'w' || c == 'r' || c == 't' || c == 'c' || c == '.' ? 0.5f : 0.0f);
        o.bandStrength[2] = c == 'k' ? 0.0f : 1.0f;
        f.onsets.push_back (o);
        OnsetFeatures of;
        of.knn.best = c == 'k' ? Inst::Kick : rimClick ? Inst::Rim : clap ? Inst::Clap : Inst::HatC;
        of.knn.confidence = 0.5f;
        of.startSample = start;
        f.features.push_back (of);
    }
    return f;
}

// The onsets found to carry a snare, as a string of '1' and '0'.
std::string snaresIn (const std::string& loop, float snareMidRise = 0.6f)
{
    const auto f = makeSnareFixture (loop, snareMidRise);
    const auto under = findCoincidentSnares (f.mono, f.onsets, f.features);
    EXPECT_EQ (under.size(), loop.size());
    std::string marks;
    for (float v : under)
    {
        EXPECT_TRUE (v == 0.0f || (v > 0.22f && v <= 1.0f)) << v; // unflagged when found
        marks += v > 0.0f ? '1' : '0';
    }
    return marks;
}
} // namespace

// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: snare F .484 -> .472, micro-F
// unchanged. Since a ghost stroke under a loud hat is found too (the wires' band against the
// body in place of the body's share of the whole onset): snare .514 -> .532; since a ghost near the
// rim, its wires up to 12 dB over its body, is found too: .530 -> .554; since the onsets of rim
// clicks and bongos are searched too: .554 -> .574; and the claps' onsets: .574 -> .589.
TEST (SnareUnderCymbal, ASnareUnderACymbalIsFoundByItsBody)
{
    struct Case
    {
        const char* what;
        std::string loop;
        float snareMidRise;
        std::string expected;
    };
    const Case cases[] = {
        { "snares under hats, hats alone between", "hhshhhsh", 0.6f, "00100010" },
        { "hats alone", "hhhhhhhh", 0.6f, "00000000" },
        { "a kit whose hats all carry body", "bbbbbbbb", 0.6f, "00000000" },
        { "a body with no mid-band rise", "hhshhhsh", 0.0f, "00000000" },
        { "a ghost stroke under a hat", "hhghhhsh", 0.6f, "00100010" },
        { "a ghost stroke near the rim under a hat", "hhwhhhsh", 0.6f, "00100010" },
        { "a snare whose onset the k-NN gave to a rim click", "hhRhhhsh", 0.6f, "00100010" },
        { "a rim click's faint body", "hhChhhsh", 0.6f, "00000010" },
        { "a snare whose onset the k-NN gave to a clap", "hhPhhhsh", 0.6f, "00100010" },
        { "a click's faint body, though none of the hats has any", "hhrhhhsh", 0.6f, "00000010" },
        { "a low tom's partial in the body band, its fundamental under it", "hhthhhsh", 0.6f, "00000010" },
        { "kicks are no cymbal", "khkhkhkh", 0.6f, "00000000" },
        { "an onset over silence", "hh.hhhsh", 0.6f, "00000010" },
        { "one cymbal onset has nothing to compare with", "kkkskkkk", 0.6f, "00000000" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (snaresIn (c.loop, c.snareMidRise), c.expected);
    }
    EXPECT_TRUE (findCoincidentSnares ({}, {}, {}).empty());
}

// Every snare hit needs the body and wires a snare has. A hat's rustle has no body, a conga's
// skin no wires; a kick struck with the snare does not count against its body; where the k-NN
// also weighed a low drum, a fundamental far above the body is that drum's; a stroke that
// raises neither the mid band nor the body is the tail of another sound.
// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: micro-F .615 -> .612, snare F
// .484 -> .454. Since a dark snare's wires may lie 18 dB under its body and a rustle's body
// 12 dB under the rest is none: snare .589 -> .607.
TEST (SnareUnderCymbal, EverySnareShowsItsBody)
{
    const std::string loop = "shcxud";
    const auto f = makeSnareFixture (loop);
    const int tail = 1323; // 30 ms into the snare
    struct Case
    {
        const char* what;
        char sound;
        int offset;
        float midRise;
        bool lowDrumInDoubt;
        bool holds;
    };
    const Case cases[] = {
        { "a snare", 's', 0, 0.6f, false, true },
        { "a snare whose mid band did not rise", 's', 0, 0.0f, true, true },
        { "a hat", 'h', 0, 0.0f, false, false },
        { "a conga: a body and no wires", 'c', 0, 0.5f, true, false },
        { "a dark snare: its wires far under its body", 'd', 0, 0.6f, false, true },
        { "a snare struck with a kick", 'x', 0, 0.6f, false, true },
        { "a low tom struck hard, weighed against the snare", 'u', 0, 0.5f, true, false },
        { "the same sound where the k-NN weighed no low drum", 'u', 0, 0.5f, false, true },
        { "a snare's own tail", 's', tail, 0.0f, false, false },
        { "a non-finite mid band and no rise", 's', tail, std::numeric_limits<float>::quiet_NaN(), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SnareBodyEvidence e;
        e.body = measureSnareBody (f.mono, f.features[loop.find (c.sound)].startSample + c.offset);
        e.midRise = c.midRise;
        e.lowDrumInDoubt = c.lowDrumInDoubt;
        EXPECT_EQ (snareBodyHolds (e), c.holds)
            << "share " << e.body.shareDb << " above 150 Hz " << e.body.shareAboveDb << " rise " << e.body.riseDb
            << " under " << e.body.underDb << " wires " << e.body.wiresDb;
    }
    const auto outside = measureSnareBody (f.mono, (int) f.mono.size() + 10);
    EXPECT_FALSE (snareBodyHolds ({ outside, 0.0f, false }));
}

// A tom's or a kick's stroke named a snare: its fundamental under the body stands far above that of
// the loop's clearest snare. The loop's snare is the reference, so a kit whose snare is fat keeps
// it. Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: any tom named a tom .472 -> .390,
// snare .613 -> .607.
TEST (SnareUnderCymbal, ALowDrumsStrokeIsNoSnare)
{
    const std::string loop = "stu";
    const auto f = makeSnareFixture (loop);
    const auto under = [&] (char sound) { return measureSnareBody (f.mono, f.features[loop.find (sound)].startSample).underDb; };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float underDb, loopSnareUnderDb;
        bool lowDrum;
    };
    const Case cases[] = {
        { "a snare", under ('s'), under ('s'), false },
        { "a low tom in a loop with that snare", under ('t'), under ('s'), true },
        { "a low tom struck hard", under ('u'), under ('s'), true },
        { "a low tom where the loop's clearest snare is as fat", under ('u'), under ('u') - 4.0f, false },
        { "a low tom in a loop with no snare to compare with", under ('u'), inf, false },
        { "a fundamental under the body's level", lowDrumUnderBodyDb - 0.5f, -40.0f, false },
        { "a fundamental not measured", std::numeric_limits<float>::quiet_NaN(), under ('s'), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isALowDrumsStroke (c.underDb, c.loopSnareUnderDb), c.lowDrum) << c.underDb << " against " << c.loopSnareUnderDb;
    }
}

TEST (SnareUnderCymbal, SnareSearchSurvivesOnsetsOutsideTheSignal)
{
    auto f = makeSnareFixture ("hhshhhsh");
    f.features[1].startSample = -5;
    f.features[3].startSample = (int) f.mono.size() + 100;
    f.onsets[2].bandStrength[1] = std::numeric_limits<float>::quiet_NaN();
    const auto under = findCoincidentSnares (f.mono, f.onsets, f.features);
    ASSERT_EQ (under.size(), 8u);
    EXPECT_EQ (under[1], 0.0f);
    EXPECT_EQ (under[2], 0.0f) << "a non-finite mid-band rise is no evidence";
    EXPECT_EQ (under[3], 0.0f);
    EXPECT_GT (under[6], 0.0f);
}
