#include "analysis/DrumPattern.h"

#include "GrooveThroughKit.h"
#include "SketchedLoop.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// A loop at 120 BPM written one eighth note (0.25 s) per character: 'h' a hat alone, 'k' a
// kick carrying a hat, 's' a snare (high-band rise, no hat found), 'q' a snare with no
// high-band rise, 'b' a kick with no hat, '.' no onset. swingSec delays every off-beat eighth.
// A hat inside the pattern is marked as well: that makes an unsure one sure.
std::vector<bool> hatPatternGaps (const std::string& pattern, double swingSec = 0.0, double beatSec = 0.5)
{
    std::vector<Onset> onsets;
    std::vector<bool> hasHat;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const char c = pattern[i];
        if (c == '.')
            continue;
        Onset o;
        o.time = 0.25 * (double) i + (i % 2 == 1 ? swingSec : 0.0);
        o.strength = 1.0f;
        o.bandStrength[2] = c == 'q' ? 0.0f : 1.0f;
        onsets.push_back (o);
        hasHat.push_back (c == 'h' || c == 'k');
    }
    return findDrumPattern (onsets, hasHat, beatSec);
}

// The pattern with every onset shown as marked ('x') or not ('-').
std::string markedGaps (const std::string& pattern, double swingSec = 0.0, double beatSec = 0.5)
{
    const auto gaps = hatPatternGaps (pattern, swingSec, beatSec);
    std::string out;
    size_t g = 0;
    for (char c : pattern)
        out += c == '.' ? '.' : (gaps[g++] ? 'x' : '-');
    return out;
}
} // namespace

// Measured on the recorded kits no rule was tuned on (recorded_drum_eval, held-out mean over the
// FluidR3 and TimGM6mb kits), the analysis without this rule: micro-F .615 -> .604, closed hat
// F .647 -> .605. A hat on one side instead of on both: see findDrumPattern.
TEST (DrumPattern, AHatPatternGoesOnUnderTheDrumsInIt)
{
    struct Case
    {
        const char* what;
        const char* pattern;
        double swingSec;
        const char* expected;
    };
    const Case cases[] = {
        { "eighth hats go on under the snare; the last hat has only the snare next to it", "khshkhshkhshkhsh", 0.0, "xxxxxxxxxxxxxxx-" },
        { "and under a kick where none was found", "bhshkhshbhshkhsh", 0.0, "x-xx-xx-x-xx-xx-" },
        { "swung off-beats still frame the snare", "khshkhshkhshkhsh", 0.04, "xxxxxxxxxxxxxxx-" },
        { "a hat on one side is enough: the other hidden under a drum", "khsbkhsbkhshkhsh", 0.0, "xxxxxxxxxxxxxxx-" },
        { "a snare alone, the hats paused around it", "khshk.s.khshkhsh", 0.0, "xxxxx.-.xxxxxxx-" },
        { "no rise in the high band, no hat", "khqhkhqhkhshkhsh", 0.0, "xx-xxx-xxxxxxxx-" },
        { "off-beat hats leave the beats to the kick", "bhshbhshbhshbhsh", 0.0, "----------------" },
        { "hats every other beat do not fill the beats between", "k.s.k.s.k.s.k.s.", 0.0, "-.-.-.-.-.-.-.-." },
        { "no hats at all", "b.s.b.s.bbs.b.s.", 0.0, "-.-.-.-.---.-.-." },
        { "the loop's ends have a hat on one side", "shhhkhhhkhhhkhhs", 0.0, "xxxxxxxxxxxxxxxx" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (markedGaps (c.pattern, c.swingSec), c.expected);
    }
    // Only the 16 beats on either side count: a snare right after 20 beats of hats on every
    // eighth gets one, a snare 17 beats into a part with off-beat hats alone does not.
    std::string sections;
    for (int i = 0; i < 20; ++i)
        sections += "kh";
    sections += "sh";
    for (int i = 0; i < 16; ++i)
        sections += "bh";
    sections += "sh";
    const auto sectionGaps = markedGaps (sections);
    EXPECT_EQ (sectionGaps[40], 'x');
    EXPECT_EQ (sectionGaps[74], '-');
    // Off the grid by more than a fifth of an eighth note: no pattern.
    EXPECT_EQ (markedGaps ("khshkhshkhshkhsh", 0.06), "----------------");
    for (double beat : { 0.0, -0.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_EQ (markedGaps ("khshkhshkhshkhsh", 0.0, beat), "----------------") << beat;
    EXPECT_TRUE (findDrumPattern ({}, {}, 0.5).empty());
}

// Where every hat of a loop sounds with another drum the k-NN names none surely, and the hats
// heard over its kicks vouch for the pattern instead.
TEST (DrumPattern, AHatPatternIsAsSureAsTheLoopsHatsOrAsTheHatsOverItsKicks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<OnsetSketch> loop;
        std::vector<float> hatOverKick;
        float expected;
    };
    const Case cases[] = {
        { "the loop's own sure hats", { { Inst::HatC, 0.6f, 1.0f }, { Inst::HatC, 0.8f, 1.0f }, { Inst::HatC, 0.7f, 1.0f }, { Inst::Kick, 0.9f, 1.0f } },
          { 0.0f, 0.0f, 0.0f, 0.9f }, 0.7f },
        { "no sure hat: those over the kicks", { { Inst::Kick, 0.9f, 1.0f }, { Inst::Clap, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 1.0f } },
          { 0.5f, 0.0f, 0.7f, 0.9f }, 0.7f },
        { "one sure hat is none", { { Inst::HatC, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 1.0f } },
          { 0.0f, 0.6f, 0.8f, 0.7f }, 0.7f },
        { "one hat over a kick is none", { { Inst::Kick, 0.9f, 1.0f }, { Inst::Clap, 0.9f, 1.0f } }, { 0.6f, 0.0f }, 0.0f },
        { "a non-finite vouch does not count", { { Inst::Kick, 0.9f, 1.0f }, { Inst::Kick, 0.9f, 1.0f } }, { 0.6f, nan }, 0.0f },
        { "neither", { { Inst::Kick, 0.9f, 1.0f }, { Inst::Clap, 0.9f, 1.0f } }, { 0.0f, 0.0f }, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto loop = sketchLoop (c.loop);
        EXPECT_NEAR (findHatPatternConfidence (loop.onsets, loop.features, c.hatOverKick), c.expected, 1e-6f);
    }
}

// How sure a shaker pattern is: the median confidence of the loop's sure shakes (0.3 or more,
// two at least).
TEST (DrumPattern, AShakerPatternIsAsSureAsTheLoopsSureShakes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<OnsetSketch> loop;
        float expected;
    };
    const Case cases[] = {
        { "the median of the sure shakes", { { Inst::Shaker, 0.4f, 1.0f }, { Inst::Shaker, 0.8f, 1.0f }, { Inst::Shaker, 0.6f, 1.0f }, { Inst::Kick, 0.9f, 1.0f } }, 0.6f },
        { "an unsure shake does not count", { { Inst::Shaker, 0.2f, 1.0f }, { Inst::Shaker, 0.8f, 1.0f }, { Inst::HatC, 0.9f, 1.0f } }, 0.0f },
        { "nor one whose confidence is not a number", { { Inst::Shaker, nan, 1.0f }, { Inst::Shaker, 0.8f, 1.0f } }, 0.0f },
        { "no shaker", { { Inst::Kick, 0.9f, 1.0f }, { Inst::Clap, 0.9f, 1.0f } }, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (findShakerPatternConfidence (sketchLoop (c.loop).features), c.expected, 1e-6f);
    }
}

// The Dembow groove through the Maqsum kit: a shake on every other sixteenth, two in each bar
// struck with a kick, which leads the onset. 21 of its 32 shakes were named without the pattern.
TEST (DrumPattern, AShakerPatternGoesOnUnderTheKicks)
{
    const auto a = analyseFactoryGroove ("Dembow Variation", "Maqsum Darbuka");
    ASSERT_TRUE (a.has_value());
    const auto shakes = strokesNamedAs (a->groove, a->result, Inst::Shaker, Inst::Shaker);
    EXPECT_EQ (shakes.strokes, 32);
    EXPECT_GE (shakes.named, 28);
    // no shaker pattern is laid where the groove has none: the shakers named off its shakes are
    // one 54 ms after one of them, there without the pattern too, and one on a clap's second burst
    // 29 ms after it (since the tambourines with a click or a hat in their vote are closed hats)
    EXPECT_LE (countNamed (a->result, Inst::Shaker), shakes.named + 2);
}
