#include "analysis/HatGrid.h"

#include "GrooveThroughKit.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// A loop at 120 BPM written one sixteenth note (0.125 s) per character: 'h' a sure hat (the
// k-NN's hat at 0.8), 'u' an unsure one (0.2), 'k' a kick, '.' no onset. Each onset shown as off
// the loop's hat grid ('x') or not ('-').
std::string offTheGrid (const std::string& pattern, double beatSec = 0.5)
{
    std::vector<Onset> onsets;
    std::vector<OnsetFeatures> features;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const char c = pattern[i];
        if (c == '.')
            continue;
        Onset o;
        o.time = 0.125 * (double) i;
        onsets.push_back (o);
        OnsetFeatures f;
        f.knn.best = c == 'k' ? Inst::Kick : Inst::HatC;
        f.knn.confidence = c == 'u' ? 0.2f : 0.8f;
        features.push_back (f);
    }
    const auto off = findOnsetsOffTheHatGrid (onsets, features, beatSec);
    std::string marks;
    for (bool b : off)
        marks += b ? 'x' : '-';
    return marks;
}
} // namespace

TEST (HatGrid, OnsetsASixteenthOffTheLoopsHatsAreOffTheirGrid)
{
    const struct
    {
        const char* name;
        const char* pattern;
        double beatSec;
        const char* expected;
    } cases[] = {
        { "hats on the off-sixteenths: the kicks between them are off", "kh.hkh.hkh.h", 0.5, "x--x--x--" },
        { "hats on the eighths: the kicks on them are on", "h.k.h.k.h.k.", 0.5, "------" },
        { "a kick a sixteenth after an eighth-note hat is off", "h.h.hkh.h.", 0.5, "---x--" },
        { "hats on every sixteenth keep no eighth grid", "hhhhkhhh", 0.5, "--------" },
        { "two sure hats are no grid (the unsure ones do not count)", "hk.uhuk.", 0.5, "------" },
        { "three are", "hk.uhuk.h", 0.5, "-xx-x--" },
        { "no beat", "kh.hkh.h", 0.0, "------" },
        { "a beat that is not a number", "kh.hkh.h", std::numeric_limits<double>::quiet_NaN(), "------" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (offTheGrid (c.pattern, c.beatSec), c.expected);
    }
}

// The Breaks groove strikes its hats on the off-sixteenths and its kicks and snares between
// them: the analysis heard a hat under nine of those kicks and snares as well.
TEST (HatGrid, NoClosedHatUnderTheDrumsBetweenOffSixteenthHats)
{
    const auto a = analyseFactoryGroove ("Breaks Variation", "Son Clave Combo");
    ASSERT_TRUE (a.has_value());
    const auto hats = strokesNamedAs (a->groove, a->result, Inst::HatC, Inst::HatC);
    EXPECT_EQ (hats.strokes, 16);
    EXPECT_GE (hats.named, 15);
    EXPECT_LE (countNamed (a->result, Inst::HatC), hats.named + 1);
}
