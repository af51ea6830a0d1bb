#include "analysis/DrumsOverKick.h"

#include "GrooveThroughKit.h"
#include "core/FactoryGrooves.h"
#include "engine/DrumSynthVoice.h"
#include "engine/FactoryPatches.h"
#include "model/InstrumentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>


// The House groove: a kick on every beat, the clap on two and four, open hats and shakers between.
// The clap never sounds alone, so no template holds it, and before the clap was heard over the
// kick each of those beats read as a kick alone (none of the eight claps was found). The kicks
// on one and three gain no clap. A tambourine that a template finds in the shakers over those
// kicks makes room for the clap heard there.
TEST (DrumsOverKick, TheClapsOnTheKicksOfAFourOnTheFloorAreFound)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("House Basic", "Boom Bap Dusty", beatSec, beats);
    ASSERT_EQ (beats, 16);
    int clapsFound = 0, clapsOnKicksAlone = 0;
    for (int b = 0; b < beats; ++b)
        (b % 2 == 1 ? clapsFound : clapsOnKicksAlone) += namedNear (r, Inst::Clap, b * beatSec) ? 1 : 0;
    EXPECT_GE (clapsFound, 6);
    EXPECT_EQ (clapsOnKicksAlone, 0);
}

// The Techno groove: every hat of the beat sounds with the kick, every off-beat one with the
// ride. No hat sounds alone, so none had a template, and all sixteen hats on the beat were lost.
TEST (DrumsOverKick, TheHatsOnTheKicksOfATechnoGrooveAreFound)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("Techno Basic", "Boom Bap Dusty", beatSec, beats);
    ASSERT_EQ (beats, 16);
    int hatsOnKicks = 0;
    for (int b = 0; b < beats; ++b)
        hatsOnKicks += namedNear (r, Inst::HatC, b * beatSec) && namedNear (r, Inst::Kick, b * beatSec) ? 1 : 0;
    EXPECT_GE (hatsOnKicks, 12);
}

// The Afrobeat groove through the Deep House kit: a shaker on every sixteenth, eight of them
// struck with the kick. Above 6 kHz most of those read as shakers; before that counted, none of
// the eight was found beside its kick.
TEST (DrumsOverKick, TheShakersOnTheKicksAreFound)
{
    double beatSec = 0.0;
    int beats = 0;
    const auto r = analyseGrooveThroughKit ("Afrobeat Basic", "Deep House Snap", beatSec, beats);
    ASSERT_EQ (beats, 16);
    const auto groove = findFactoryGroove ("Afrobeat Basic");
    ASSERT_TRUE (groove);
    int shakersOnKicks = 0, found = 0;
    for (const auto& k : groove->hits)
    {
        if (k.inst != Inst::Kick)
            continue;
        if (! grooveStrikesAt (*groove, k.time, [] (int i) { return i == Inst::Shaker; }))
            continue;
        ++shakersOnKicks;
        found += namedNear (r, Inst::Shaker, k.time) && namedNear (r, Inst::Kick, k.time) ? 1 : 0;
    }
    ASSERT_GE (shakersOnKicks, 4);
    EXPECT_GE (found, shakersOnKicks / 2);
}

// Above 6 kHz a closed hat can read as a tambourine; such a vote counts for the hat from a lower
// confidence than a hat vote does, unless the loop holds a shaker (whose strokes over a kick read
// so too); no other vote counts at all.
TEST (DrumsOverKick, AHatOverAKickIsHeardAsAHatOrATambourineAboveSixKilohertz)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int best;
        float confidence;
        bool loopHoldsShaker;
        float expected;
    };
    const Case cases[] = {
        { Inst::HatC, 0.9f, false, 0.9f },
        { Inst::HatC, 0.9f, true, 0.9f },
        { Inst::HatC, minHatOverKickConfidence, false, minHatOverKickConfidence },
        { Inst::HatC, 0.3f, false, 0.0f },
        { Inst::Tamb, 0.3f, false, 0.3f },
        { Inst::Tamb, minTambOverKickConfidence, false, minTambOverKickConfidence },
        { Inst::Tamb, 0.2f, false, 0.0f },
        { Inst::Tamb, 0.9f, true, 0.0f },
        { Inst::Tamb, nan, false, 0.0f },
        { Inst::Shaker, 0.9f, false, 0.0f },
        { Inst::Ride, 0.9f, false, 0.0f },
        { Inst::Kick, 1.0f, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        KnnResult vote;
        vote.best = c.best;
        vote.confidence = c.confidence;
        EXPECT_EQ (hatOverKickConfidence (vote, c.loopHoldsShaker), c.expected)
            << getInstInfo (c.best).key << " " << c.confidence << (c.loopHoldsShaker ? " with a shaker" : "");
    }
}

// A kick's beater clicks above 6 kHz and is gone; a hat struck with it keeps sizzling 15-45 ms
// on. Too little audio after the onset gives NaN, which never counts as a hat.
TEST (DrumsOverKick, AHatOverAKickKeepsSizzlingWhereTheBeatersClickIsGone)
{
    const auto strike = [] (std::vector<float>& x, int inst, int at, float gain) {
        const int length = std::min ((int) x.size() - at, 44100);
        const auto hit = renderPatch (getFactoryPatch (inst), 44100.0, length, 0.9f, 0.0f, 1.0f, 99u);
        for (int i = 0; i < length; ++i)
            x[(size_t) (at + i)] += gain * hit[(size_t) i];
    };
    std::vector<float> kick (22050, 0.0f), kickAndHat (22050, 0.0f);
    strike (kick, Inst::Kick, 4410, 1.0f);
    strike (kickAndHat, Inst::Kick, 4410, 1.0f);
    strike (kickAndHat, Inst::HatC, 4410, 0.5f);
    EXPECT_LT (measureHatSustainDb (kick, 4410), minHatOverKickSustainDb);
    EXPECT_GE (measureHatSustainDb (kickAndHat, 4410), minHatOverKickSustainDb);
    for (const int at : { -1, 22050 - 1000, 30000 })
        EXPECT_TRUE (std::isnan (measureHatSustainDb (kickAndHat, at))) << at;
}
