#include "analysis/HatGrid.h"

#include "GrooveThroughKit.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// A loop at 120 BPM written one sixteenth note (0.125 s) per character, each onset by the k-NN's
// best: 'h' a closed hat, 'r' a ride, 't' a tambourine, 'k' a kick, '.' no onset. Each onset
// shown as off the loop's hat grid ('x') or not ('-').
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
        f.knn.best = c == 'k' ? Inst::Kick : c == 'r' ? Inst::Ride : c == 't' ? Inst::Tamb : Inst::HatC;
        f.knn.confidence = 0.5f;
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
        { "a ride and a tambourine keep it with the hats", "kr.hkt.h", 0.5, "x--x--" },
        { "a roll of thirty-seconds keeps no eighth grid (a character a 32nd)", "h...h...hhhh.k", 1.0, "-------" },
        { "two high strokes are no grid", "hk..h.k.", 0.5, "----" },
        { "three are", "hk..h.k.h", 0.5, "-x---" },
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

// The Maqsum groove shakes on the off-sixteenths between its doums and teks: the analysis heard a
// shake under nine of those as well.
TEST (HatGrid, NoShakeUnderTheDrumsBetweenOffSixteenthShakes)
{
    const auto a = analyseFactoryGroove ("Maqsum Basic", "Sub Bass Kit");
    ASSERT_TRUE (a.has_value());
    const auto shakes = strokesNamedAs (a->groove, a->result, Inst::Shaker, Inst::Shaker);
    EXPECT_EQ (shakes.strokes, 32);
    EXPECT_LE (countNamed (a->result, Inst::Shaker), shakes.named + 1);
}
